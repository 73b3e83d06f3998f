#pragma once
// The IEF acquisition form by guide control: every guide of the state, used or not, with the
// invoice that used it; a guide not used shows its status at the limit date.
#include "environment/rel_ief.h"

namespace brasalis::environment {

// Options "uf" (default: the state table's first), "lote" (one lot's guides; empty: every guide) and
// "data-limite" (dd/mm/yyyy; default: the end of the period). The period itself is not used.
reports::ReportRun buildRelIef3(const reports::ReportInput& input); // TFRel_ief3_rep

// The status of a guide not used on an invoice: "Em Trânsito", or its stored status when it has a
// cancellation date not later than the limit (a limit that is no date fails with the conversion
// error, as soon as a guide needs it).
QString guideStatus(const QVariant& cancelled, const QString& storedStatus, const std::optional<QDate>& limit,
                    const QString& limitText);

// One line of the lot list: lot, receipt date, first and last guide numbers in fixed columns.
QString lotLine(int lot, const QDate& entrega, qint64 first, qint64 last);

} // namespace brasalis::environment
