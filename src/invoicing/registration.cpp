/*
 * Makes the TFNFiscal window openable by its class name: the registry keeps a factory that builds
 * one from the application context and parent.
 */
#include "invoicing/registration.h"

#include "invoicing/tfnfiscal.h"
#include "shell/windowregistry.h"

namespace brasalis::invoicing {

void registerWindows() {
    shell::WindowRegistry::registerWindow("TFNFiscal",
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              return new TFNFiscal(context, parent);
                                          });
}

} // namespace brasalis::invoicing
