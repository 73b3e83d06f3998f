#include "support/csv.h"

namespace brasalis::test {

// Splits the text into CRLF lines and each line into fields at commas outside quotes.
QList<QStringList> parseCsv(const QString& text, CsvCells cells) {
    QList<QStringList> lines;
    // Empty lines are skipped, so a blank line gives no row.
    for (const QString& raw : text.split("\r\n", Qt::SkipEmptyParts)) {
        QStringList fields;
        QString field;
        const auto finish = [&] {
            // Trimming runs after unquoting, so spaces inside quotes are removed as well.
            fields << (cells == CsvCells::Trimmed ? field.trimmed() : field);
            field.clear();
        };
        bool quoted = false;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw[i];
            if (quoted) {
                // Inside quotes, a doubled quote becomes one quote character.
                if (c == '"' && i + 1 < raw.size() && raw[i + 1] == '"')
                    field += raw[++i];
                else if (c == '"')
                    quoted = false;
                else
                    field += c;
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                finish();
            } else {
                field += c;
            }
        }
        // The last field is always added, so "a," gives two fields, the second empty.
        finish();
        lines << fields;
    }
    return lines;
}

} // namespace brasalis::test
