#include "receiving/registration.h"

namespace brasalis::receiving {

void registerWindows() {}

}  // namespace brasalis::receiving
