#pragma once
// Strict conversions of typed texts, failing with the messages the users know from the old system.
#include "common/error.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <stdexcept>

namespace brasalis::common {

class ConversionError : public Error {
  public:
    explicit ConversionError(const QString& message) : Error(message) {}
};

// Surrounding blanks are ignored; an optional sign; 32-bit range.
// Fails with "'%s' is not a valid integer value".
int toInteger(const QString& text);

// Brazilian notation: "1.234,56", "1234,56", "-0,5", "1,5E3"; "." only between groups of three digits.
// Fails with "'%s' is not a valid floating point value".
double toFloat(const QString& text);

// dd/mm/yyyy or dd/mm/yy (one-digit day and month accepted); two-digit years 00-49 are 20xx, 50-99 19xx.
// Fails with "'%s' is not a valid date".
QDate toDate(const QString& text);

// A date as toDate, optionally followed by hh:mm or hh:mm:ss; fails with "'%s' is not a valid date".
QDateTime toDateTime(const QString& text);

// dd/mm/yyyy
QString formatDate(const QDate& date);

} // namespace brasalis::common
