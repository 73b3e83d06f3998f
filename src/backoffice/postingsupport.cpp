/*
 * Stateless helpers used by the posting steps; each works only on its arguments. Trimming removes
 * only spaces, not other whitespace. hasRow passes the statement to data::exec and reports only
 * whether a first row came back.
 */
#include "backoffice/postingsupport.h"

#include "backoffice/tdtmcvprincipal.h"
#include "common/textencoding.h"
#include "data/database.h"

#include <QSqlQuery>
#include <QTextBoundaryFinder>

namespace brasalis::backoffice {

QString fitText(const QString& text, qsizetype length) {
    const QString result = common::blankControls(text);
    if (length < 0) return result;
    if (result.toUcs4().size() <= length) return result;
    // Walks the grapheme boundaries and keeps the last one whose prefix still fits: "a" followed
    // by "e" plus a combining accent is three code points, so at length 2 the boundaries 1 and 3
    // give "a".
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, result);
    qsizetype end = 0;
    for (qsizetype next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
        if (QStringView(result).left(next).toUcs4().size() > length) break;
        end = next;
    }
    return result.left(end);
}

QString ymd(const QDate& date) {
    return date.isValid() ? date.toString("yyyy/MM/dd") : QString();
}

QString withoutFirstDot(QString text) {
    const qsizetype dot = text.indexOf('.');
    if (dot >= 0) text.remove(dot, 1);
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

QString trimRight(QString text) {
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

QString cleaned(const QString& text, int length) {
    return LimpaTexto(fitText(text, length));
}

QVariant nullIfBlank(const QString& text) {
    return text.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text.trimmed());
}

bool hasRow(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery q = data::exec(db, sql, values);
    return q.next();
}

bool isKeyViolation(const QString& message) {
    // A case-insensitive substring match on any sign decides; 23505 is PostgreSQL's SQLSTATE for a
    // unique violation.
    for (const char* sign : {"violation of PRIMARY or UNIQUE KEY", "duplicate key", "UNIQUE constraint",
                             "23505", "unique", "not unique"})
        if (message.contains(QLatin1String(sign), Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace brasalis::backoffice
