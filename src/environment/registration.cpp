#include "environment/registration.h"

namespace brasalis::environment {

void registerEnvironment() {
    registerSiamExport();
    registerGuideListings();
}

} // namespace brasalis::environment
