#pragma once
// The display-mask language of numeric columns and printed values ("###,##0.00 Kg/m3"), always with
// Brazilian separators whatever the machine's locale: "." between thousands, "," before decimals.
#include <QString>

namespace brasalis::common {

// Formats like Delphi's FormatFloat:
//   0  digit, always shown        #  digit, shown when significant
//   .  decimal point (shown ",")  ,  anywhere in a section: group thousands with "."
//   'text' "text"  literal text   E+00 E-00  scientific notation
//   other characters are copied; up to three sections "positive;negative;zero".
// The value is taken to 15 significant digits and then rounded half away from zero at the number of
// decimal places of the mask, so 1.005 with "0.00" gives "1,01". A value that rounds to zero never shows a
// minus sign. An empty mask gives formatFloat(value).
QString formatDisplayMask(const QString& mask, double value);

// General format: up to 15 significant digits, decimal comma, no grouping; scientific ("1,5E20", "1E-5")
// for values of 10^15 or more and below 0,00001.
QString formatFloat(double value);

} // namespace brasalis::common
