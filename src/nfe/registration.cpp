/*
 * Registers the invoice-file window under its menu name, so the shell builds it with the
 * application context.
 */
#include "nfe/registration.h"

#include "nfe/tfgeratxtnfe.h"
#include "shell/windowregistry.h"

namespace brasalis::nfe {

void registerWindows() {
    shell::WindowRegistry::registerWindow("TFGeraTxtNFe", [](shell::AppContext& context, QWidget* parent) {
        return new TFGeraTxtNFe(context, parent);
    });
}

} // namespace brasalis::nfe
