#pragma once
// Small helpers shared by the files of the posting: texts fitted to the back office's columns, dates
// as its statements write them, and look-ups.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace brasalis::backoffice {

// Control characters become blanks and the text is cut to `length` characters (code points, as the
// columns count them) at a character boundary, so no accent or symbol is split.
QString fitText(const QString& text, qsizetype length);
QString ymd(const QDate& date);
// The first "." of a text removed, trailing blanks cut ("2.101" gives "2101").
QString withoutFirstDot(QString text);
QString trimRight(QString text);
// Fitted to `length`, then without quotes and ampersands.
QString cleaned(const QString& text, int length);
// Null for a blank text, else the text trimmed.
QVariant nullIfBlank(const QString& text);
bool hasRow(const QSqlDatabase& db, const QString& sql, const QVariantList& values);
// A unique key violated, in the words of the back office's engine or of the stand-ins.
bool isKeyViolation(const QString& message);

} // namespace brasalis::backoffice
