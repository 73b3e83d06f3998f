#pragma once
// The invoice export file NFEEXP.TXT, read by another program: for every invoice of a number range a
// line of its entry's producer (type 1) and a line of the invoice (type 2), fixed width, cp1252, CR LF.
// Nothing in the database changes.
#include "common/error.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace brasalis::consultation {

inline const QString kExportFileName = QStringLiteral("NFEEXP.TXT");
inline const QString kExportDoneMessage = QStringLiteral("Arquivo gerado com sucesso!");
// No invoice at or above the first number: the file is written empty and the user told so.
inline const QString kNothingToExportMessage =
    QStringLiteral("Não há nota fiscal a partir da nota inicial: o arquivo NFEEXP.TXT foi gerado vazio.");

struct ExportOutcome {
    QString path;     // the file written
    int invoices = 0; // two lines each
};

// Called after each invoice written: how many so far, and how many the range holds.
using ExportProgress = std::function<void(int done, int total)>;

// Writes folder/NFEEXP.TXT with the invoices numbered from `first` up to `last` in number order; the
// first invoice at or above `first` is written even when its number is beyond `last`. The file is
// replaced only once complete: a value that does not fit its field, a missing folder or a failed
// write throws common::Error (Portuguese) and leaves whatever the name held before.
ExportOutcome exportInvoices(const QSqlDatabase& db, int first, int last, const QString& folder,
                             const ExportProgress& progress = {});

// dd/mm/yy; the years 2000 to 2050 by their last two digits, any other year as "99"; empty for no date.
QString exportDate(const QDateTime& date);

} // namespace brasalis::consultation
