/*
 * Registers the TFCotista and TFEmpreiteiro windows with the shell's window registry under those
 * names. Each factory creates a new window with the context and parent it is given.
 */
#include "reference/registration.h"
#include "reference/tfcotista.h"
#include "reference/tfempreiteiro.h"
#include "shell/windowregistry.h"

namespace brasalis::reference {

void registerPartyWindows() {
    using shell::AppContext;
    shell::WindowRegistry::registerWindow(
        QStringLiteral("TFCotista"),
        [](AppContext& context, QWidget* parent) { return new TFCotista(context, parent); });
    shell::WindowRegistry::registerWindow(
        QStringLiteral("TFEmpreiteiro"),
        [](AppContext& context, QWidget* parent) { return new TFEmpreiteiro(context, parent); });
}

} // namespace brasalis::reference
