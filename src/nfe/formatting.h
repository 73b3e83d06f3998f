#pragma once
// The formatting primitives every field of the interchange records goes through, and the texts derived
// from an invoice (key, nature, observations).
#include "common/record.h"

#include <QDate>
#include <QString>

namespace brasalis::nfe {

// The padding and number primitives of every record field.
using common::FixedDecimal;
using common::PadText;
using common::PadZeroLeft;
using common::PadZeroRight;
using common::RecordDate;

// Accented letters (and "&", "§", "º", "ª") replaced one for one by plain ones.
QString FoldAccents(const QString& s);

// "C", the first letter of the movement kind, the branch, the first character of the series and the
// last six digits of the number; one space appended when shorter than 12, cut to 12.
QString MakeInvoiceKey(const QString& runFato, const QString& filial, const QString& serie, qint64 nroNfe);

// A typed date "dd/mm/yyyy" as "yyyy/mm/dd": "00/00/0000" is the first day of 1900; "99/99/9999" has no
// date (empty result) and means no upper bound. Other texts that are not a date give an empty result.
QString ToSqlDate(const QString& text);
// The same as a date: invalid for "99/99/9999" and for a text that is not a date.
QDate typedDate(const QString& text);

// Trimmed, the first "." removed (taxpayer numbers as the back office keeps them).
QString withoutFirstDot(const QString& text);

// The CFOP as records carry it: trimmed, the first "." removed ("1.101" gives "1101").
QString cfopCode(const QString& cfop);

// The nature of operation of a CFOP code; "NOTA COMPLEMENTAR" for a complementary invoice row.
QString natureText(const QString& cfopCode, bool complementary);

} // namespace brasalis::nfe
