#pragma once

namespace brasalis::nfe {

// Puts the NFe windows behind their menu entries.
void registerWindows();

} // namespace brasalis::nfe
