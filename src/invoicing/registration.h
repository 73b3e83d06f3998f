#pragma once

namespace brasalis::invoicing {

// Registers the invoicing windows (TFNFiscal) by class name.
void registerWindows();

} // namespace brasalis::invoicing
