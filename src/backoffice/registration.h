#pragma once

namespace brasalis::backoffice {

// Registers "TfrmCvPrincipal" (menu "Integração Korda").
void registerWindows();

} // namespace brasalis::backoffice
