#include "reference/registration.h"

namespace brasalis::reference {

void registerPartyWindows() {}

}  // namespace brasalis::reference
