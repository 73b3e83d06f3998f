/*
 * Registers a factory under "TfrmCvPrincipal" that builds that window with the given context and
 * parent.
 */
#include "backoffice/registration.h"

#include "backoffice/tfrmcvprincipal.h"
#include "shell/windowregistry.h"

namespace brasalis::backoffice {

void registerWindows() {
    shell::WindowRegistry::registerWindow("TfrmCvPrincipal", [](shell::AppContext& context, QWidget* parent) {
        return new TfrmCvPrincipal(context, parent);
    });
}

} // namespace brasalis::backoffice
