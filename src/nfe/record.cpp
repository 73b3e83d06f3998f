/*
 * Turns one field value into its record text by the field's kind: padded text, zero-padded codes,
 * a fixed-point decimal or a record date.
 */
#include "nfe/record.h"

#include "common/textencoding.h"

namespace brasalis::nfe {

// Text kinds blank control characters before padding, and a kind outside the switch gives blanks
// of the field's width.
QString formatField(Prim prim, int width, int intDigits, int decDigits, const QVariant& value) {
    switch (prim) {
    case Prim::Text:
        return PadText(common::blankControls(value.toString()), width);
    case Prim::ZeroLeft:
        return PadZeroLeft(common::blankControls(value.toString()), width);
    case Prim::ZeroRight:
        return PadZeroRight(common::blankControls(value.toString()), width);
    case Prim::Decimal:
        return FixedDecimal(value.toDouble(), intDigits, decDigits);
    case Prim::Date:
        return RecordDate(value.toDate());
    }
    return PadText({}, width);
}

} // namespace brasalis::nfe
