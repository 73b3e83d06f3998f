#include "reports/registration.h"

namespace brasalis::reports {

void registerReports() {
    registerSummaryReports();
    registerDailyReports();
    registerQuotaInvoiceReports();
    registerMunicipalityTaxReports();
    registerDispatchReports();
}

} // namespace brasalis::reports
