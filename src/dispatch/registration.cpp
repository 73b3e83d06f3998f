/*
 * Registers the three dispatch windows by name with the window registry. Each factory builds its
 * window over the application context, with the given parent.
 */
#include "dispatch/registration.h"

#include "dispatch/tfnfiscalsaida.h"
#include "dispatch/tfromaneio.h"
#include "dispatch/tfvenda.h"
#include "shell/windowregistry.h"

namespace brasalis::dispatch {

void registerWindows() {
    shell::WindowRegistry::registerWindow(QStringLiteral("TFVenda"),
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              auto* window = new TFVenda(context, parent);
                                              // The top-level sale window frees itself when it is
                                              // closed.
                                              window->setAttribute(Qt::WA_DeleteOnClose);
                                              return window;
                                          });
    // The sale window opens these modally on its current exit and destroys them afterwards.
    shell::WindowRegistry::registerWindow(QStringLiteral("TFNFiscalSaida"),
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              // There is no delete-on-close here, so the window
                                              // object outlives close() until its opener deletes
                                              // it.
                                              return new TFNFiscalSaida(context, parent);
                                          });
    shell::WindowRegistry::registerWindow(QStringLiteral("TFRomaneio"),
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              return new TFRomaneio(context, parent);
                                          });
}

} // namespace brasalis::dispatch
