/*
 * Registers every reference window by calling each group's registration in turn.
 */
#include "reference/registration.h"

namespace brasalis::reference {

void registerWindows() {
    registerSimpleWindows();
    registerPriceWindows();
    registerPartyWindows();
}

} // namespace brasalis::reference
