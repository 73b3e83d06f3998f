#pragma once
// What the report exporter writes, read back for the report tests.
#include "reports/engine/export.h"
#include "reports/reportframe.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace brasalis::test {

// The report's export in that format as text; empty (and a test failure) when the run printed nothing.
QString exportedText(const reports::ReportRun& run, reports::ExportFormat format, const QString& path);

// The pages of a plain-text export, each as its lines.
QList<QStringList> textPages(const QString& text);

// CSV as the exporter writes it: quoted fields may hold commas and doubled quotes.
enum class CsvCells { AsWritten, Trimmed };

QList<QStringList> parseCsv(const QString& text, CsvCells cells = CsvCells::AsWritten);

} // namespace brasalis::test
