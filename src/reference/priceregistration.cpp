#include "reference/registration.h"

namespace brasalis::reference {

void registerPriceWindows() {}

}  // namespace brasalis::reference
