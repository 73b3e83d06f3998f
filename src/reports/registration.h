#pragma once

namespace brasalis::reports {

// Puts every report in the report registry (command line) and its selection window behind its
// menu entry.
void registerReports();

// Each group of reports registers its own.
void registerSummaryReports();         // entries summary
void registerDailyReports();           // daily receiving report
void registerQuotaInvoiceReports();    // entries per quota holder, invoice listings
void registerMunicipalityTaxReports(); // entries by municipality, tax and contribution listings
void registerDispatchReports();        // dispatch report

} // namespace brasalis::reports
