#include "reference/naturezafilter.h"

#include <QRegularExpression>

namespace brasalis::reference {

namespace {

// The pattern "%TEXT%" of a LIKE over upper-cased values, as a regular expression.
QRegularExpression containsPattern(const QString& text) {
    QString pattern = QStringLiteral(".*");
    for (const QChar c : text.toUpper()) {
        if (c == QLatin1Char('%'))
            pattern += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            pattern += QLatin1Char('.');
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    pattern += QStringLiteral(".*");
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

QList<Natureza> filterNaturezas(const QList<QPair<QString, QString>>& rows, const QString& text,
                                NaturezaFilter by) {
    QList<Natureza> result;
    // Upper-cased here rather than in SQL: SQLite's UPPER leaves accented letters as they are.
    const QRegularExpression pattern = containsPattern(text);
    for (const auto& [codigo, nome] : rows) {
        const QString& value = by == NaturezaFilter::Nome ? nome : codigo;
        if (text.isEmpty() || pattern.match(value.toUpper()).hasMatch()) result.append({codigo, nome});
    }
    return result;
}

} // namespace brasalis::reference
