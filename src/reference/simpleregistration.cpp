#include "reference/registration.h"

namespace brasalis::reference {

void registerSimpleWindows() {}

}  // namespace brasalis::reference
