#pragma once
// Entries summary by classification ("Resumo das Entradas de Carvão"): its selection window and the
// report built from its three queries.
#include "reports/reportframe.h"

namespace brasalis::reports {

// The queries as the system has always run them; :p1 and :p2 are the period's limits.
extern const QString kResumoTotalsSql;   // Sql_tots
extern const QString kResumoAveragesSql; // sql_total2
extern const QString kResumoClassesSql;  // sql_classes (one line per class)

inline const QString kResumoNoData = QStringLiteral("Não exite entradas para o período");

// The layout TFResumo_rep, or the "no data" message when the period has no invoice.
ReportRun buildResumo(const ReportInput& input);

} // namespace brasalis::reports
