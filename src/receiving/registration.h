#pragma once

namespace brasalis::receiving {

// Puts the charcoal entry window behind its menu entry.
void registerWindows();

} // namespace brasalis::receiving
