#pragma once
// Rules every invoice window shares: the social-security withholding of a producer or buyer who is a
// person, and the refusal of an invoice without a total.
#include "common/currency.h"

#include <QString>

namespace brasalis::common {

// rate (percent, taken to four decimals) of the amount, rounded to cents with halves away from zero: the
// rounding of the "0.00" mask through which the invoices round amounts to cents.
Currency socialSecurityWithholding(Currency amount, double ratePercent);

// An invoice whose total is empty or zero is not issued; %1 is the caption of the total's field.
inline const QString kEmptyTotal =
    QStringLiteral("A nota não foi emitida: o campo \"%1\" está vazio ou zerado.");

} // namespace brasalis::common
