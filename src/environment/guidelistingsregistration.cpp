#include "environment/registration.h"

namespace brasalis::environment {

void registerGuideListings() {}

} // namespace brasalis::environment
