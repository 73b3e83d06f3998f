#include "common/invoicerules.h"

namespace brasalis::common {

Currency socialSecurityWithholding(Currency amount, double ratePercent) {
    // Exact until the cents: ten-thousandths times ten-thousandths, over 100 percent, is 10^8 per cent.
    const __int128 product =
        static_cast<__int128>(Currency::fromDouble(ratePercent, Rounding::HalfEven).raw()) * amount.raw();
    constexpr __int128 perCent = 100000000;
    const __int128 magnitude = product < 0 ? -product : product;
    __int128 cents = (magnitude + perCent / 2) / perCent;
    if (product < 0) cents = -cents;
    return Currency::fromRaw(static_cast<qint64>(cents) * 100);
}

} // namespace brasalis::common
