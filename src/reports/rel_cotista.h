#pragma once
// Entries per quota holder: the invoices received under each holder's quota in a period, with the
// holder's commission, totals per holder and for the period.
#include "reports/reportframe.h"

namespace brasalis::reports {

// How a line's commission is paid.
enum class QuotaCommission {
    Percentage,    // vlr_total × cotista.Per_comissao / 100
    PerCubicMetre, // R$ 1,00 per m3
};

// Option "cotista": a short name; empty lists every holder, matched by quota number.
ReportRun buildQuotaHolderReport(const ReportInput& input, QuotaCommission commission);
ReportRun buildRelCotista(const ReportInput& input); // TFRel_cotista_rep

// The quota holders' short names in the order of the quota-holder table.
QStringList quotaHolderShortNames(const QSqlDatabase& db);

} // namespace brasalis::reports
