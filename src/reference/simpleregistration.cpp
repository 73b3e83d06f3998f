/*
 * Registers five list windows with the window registry, each under its own class name as a string.
 */
#include "reference/registration.h"
#include "reference/tfclassif.h"
#include "reference/tfdeposito.h"
#include "reference/tfnatureza.h"
#include "reference/tfproduto.h"
#include "reference/tfuf.h"
#include "shell/windowregistry.h"

namespace brasalis::reference {

namespace {

// The lambda captures nothing and builds a Window from the context and parent the registry hands
// it, so every type passed here needs that constructor.
template <typename Window> void add(const QString& className) {
    shell::WindowRegistry::registerWindow(
        className, [](shell::AppContext& context, QWidget* parent) { return new Window(context, parent); });
}

} // namespace

void registerSimpleWindows() {
    add<TFClassif>(QStringLiteral("TFClassif"));
    add<TFdeposito>(QStringLiteral("TFdeposito"));
    add<TFNatureza>(QStringLiteral("TFNatureza"));
    add<TFProduto>(QStringLiteral("TFProduto"));
    add<TFUF>(QStringLiteral("TFUF"));
}

} // namespace brasalis::reference
