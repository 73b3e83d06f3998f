#pragma once
// Invoices by supplier and municipality: the entry invoices with a volume, grouped by the producer's
// state and municipality and by producer, optionally filtered by state, class initial and the
// beginning of the municipality's name.
#include "reports/reportframe.h"

namespace brasalis::reports {

// Options "uf" (a state code), "classe" (a class; its first letter filters, case aside) and
// "municipio" (the beginning of a municipality name, case and accents aside, "%" and "_" as typed);
// each may be empty.
ReportRun buildRelNfeForn(const ReportInput& input); // TFRel_Nfe_Forn_rep

QStringList stateCodes(const QSqlDatabase& db);
QStringList classNames(const QSqlDatabase& db);
QStringList municipalityNames(const QSqlDatabase& db, const QString& codUf);

} // namespace brasalis::reports
