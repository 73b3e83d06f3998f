#pragma once
// Reads back what the report exporter writes as CSV: quoted fields may hold commas and doubled quotes.
#include <QList>
#include <QString>
#include <QStringList>

namespace brasalis::test {

enum class CsvCells { AsWritten, Trimmed };

QList<QStringList> parseCsv(const QString& text, CsvCells cells = CsvCells::AsWritten);

} // namespace brasalis::test
