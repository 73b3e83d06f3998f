#pragma once

namespace brasalis::guides {

// Puts the guide receipt, handover and control windows behind their menu entries; the invoice windows
// open the receipt window through the same registry.
void registerWindows();

} // namespace brasalis::guides
