#pragma once

namespace brasalis::consultation {

// Puts the invoice export and the consultation behind their menu entries.
void registerWindows();

} // namespace brasalis::consultation
