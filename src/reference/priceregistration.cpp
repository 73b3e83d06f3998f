/*
 * Registers the TFPreco, TFIrenda and TFParametro windows with the shell's WindowRegistry under
 * those names. Each factory lambda creates a fresh window from the context and parent it is given,
 * so every request gets a new window.
 */
#include "reference/registration.h"
#include "reference/tfirenda.h"
#include "reference/tfparametro.h"
#include "reference/tfpreco.h"
#include "shell/windowregistry.h"

namespace brasalis::reference {

void registerPriceWindows() {
    using shell::AppContext;
    using shell::WindowRegistry;
    WindowRegistry::registerWindow(QStringLiteral("TFPreco"), [](AppContext& context, QWidget* parent) {
        return new TFPreco(context, parent);
    });
    WindowRegistry::registerWindow(QStringLiteral("TFIrenda"), [](AppContext& context, QWidget* parent) {
        return new TFIrenda(context, parent);
    });
    WindowRegistry::registerWindow(QStringLiteral("TFParametro"), [](AppContext& context, QWidget* parent) {
        return new TFParametro(context, parent);
    });
}

} // namespace brasalis::reference
