/*
 * Registers the SIAM export window under the class name TFExportSiam, so the registry can create
 * it from a context and parent.
 */
#include "environment/registration.h"
#include "environment/tfexportsiam.h"
#include "shell/windowregistry.h"

namespace brasalis::environment {

void registerSiamExport() {
    shell::WindowRegistry::registerWindow("TFExportSiam", [](shell::AppContext& context, QWidget* parent) {
        return new TFExportSiam(context, parent);
    });
}

} // namespace brasalis::environment
