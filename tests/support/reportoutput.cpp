/*
 * Reads report exports back for assertions. The report is exported to a file and reread as UTF-8,
 * and plain-text exports are split into pages and lines. CSV is parsed by a small state machine
 * that tracks whether the cursor is inside quotes.
 */
#include "support/reportoutput.h"

#include <QFile>
#include <gtest/gtest.h>

namespace brasalis::test {

QString exportedText(const reports::ReportRun& run, reports::ExportFormat format, const QString& path) {
    EXPECT_TRUE(run.report.has_value()) << run.noDataMessage.toStdString();
    // With no report the test has already failed, and the caller gets an empty string.
    if (!run.report) return {};
    reports::exportReport(*run.report, format, path);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

QList<QStringList> textPages(const QString& text) {
    QList<QStringList> pages;
    // Pages are separated by a form feed and newline, and blank lines are dropped: "a\n\nb\f\nc\n"
    // gives [[a, b], [c]].
    for (const QString& page : text.split("\f\n", Qt::SkipEmptyParts))
        pages << page.split('\n', Qt::SkipEmptyParts);
    return pages;
}

QList<QStringList> parseCsv(const QString& text, CsvCells cells) {
    QList<QStringList> lines;
    // Records end at CRLF and empty records are skipped; a quoted field cannot span records here.
    for (const QString& raw : text.split("\r\n", Qt::SkipEmptyParts)) {
        QStringList fields;
        QString field;
        const auto finish = [&] {
            fields << (cells == CsvCells::Trimmed ? field.trimmed() : field);
            field.clear();
        };
        bool quoted = false;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw[i];
            if (quoted) {
                // Inside quotes, a doubled quote adds one quote and skips the second: "a""b"
                // becomes a"b.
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
        // Closes the last field, so "a,b," yields three fields, the last empty.
        finish();
        lines << fields;
    }
    return lines;
}

} // namespace brasalis::test
