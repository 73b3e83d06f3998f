#include "environment/registration.h"

namespace brasalis::environment {

void registerEnvironment() {
    registerSiamExport();
    registerGuideListings();
    registerIefReports();
}

} // namespace brasalis::environment
