#include "environment/registration.h"

namespace brasalis::environment {

void registerSiamExport() {}

} // namespace brasalis::environment
