#pragma once
// The amounts of a posting as the back office's statements write them: exact fractions taken to cents,
// half away from zero.
#include "common/currency.h"

#include <QVariant>

namespace brasalis::backoffice {

// A stored number as the decimal it shows (15 significant digits), kept to four decimals.
common::Currency exact(const QVariant& value);
// A stored number taken to two decimals from the digits it shows (1.005 gives 1.01).
common::Currency cents(const QVariant& value);
common::Currency cents(common::Currency value);
// a x b, a x b / 100 and a x 100 / b, each to cents.
common::Currency product(common::Currency a, common::Currency b);
common::Currency percentOf(common::Currency rate, common::Currency base);
common::Currency rateOf(common::Currency part, common::Currency whole);
// The value bound for a number column: the two-decimal amount itself.
QVariant amount(common::Currency value);

} // namespace brasalis::backoffice
