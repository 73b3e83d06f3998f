#pragma once
// The listings that follow the forest guides themselves: the guides in transit (handed to a driver,
// used on no invoice), as plain text with a heading every 60 lines, and the lots of guides received
// from the agency. No widgets: the windows and `brasalis-cli report` share them.
#include "reports/reportframe.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>

namespace brasalis::environment {

// Lines of a transit listing page, its heading included.
inline constexpr int kTransitPageLines = 60;

inline const QString kNoGuidesInTransit = QStringLiteral("Não existe guias em transito");

// The listing's lines: a heading of 7 lines opens each page of 60; each guide on a line, its
// driver's name only where the driver changes. Empty when no guide is in transit.
// Throws data::DataError.
QStringList transitListing(const QSqlDatabase& db, const QString& companyName, const QDateTime& now);

// The transit listing as a report, one printed page per 60 lines, for the command line's exports.
reports::ReportRun buildRelTransito(const reports::ReportInput& input); // TFRel_transito

// Lots of guides received in the period. Options: "uf" (empty: every state), "de" and "ate" (bounds
// of a lot's first guide number; empty: none).
reports::ReportRun buildRelLote(const reports::ReportInput& input); // TFRel_lote_rep

} // namespace brasalis::environment
