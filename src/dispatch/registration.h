#pragma once

namespace brasalis::dispatch {

// Puts the sale window behind its menu entry and the exit invoice and packing list behind its buttons.
void registerWindows();

} // namespace brasalis::dispatch
