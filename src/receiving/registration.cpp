/*
 * Registers the charcoal entry window under "TFcompra". Each window the factory creates has the
 * given parent as its owner and deletes itself when it is closed.
 */
#include "receiving/registration.h"

#include "receiving/tfcompra.h"
#include "shell/windowregistry.h"

namespace brasalis::receiving {

void registerWindows() {
    shell::WindowRegistry::registerWindow("TFcompra",
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              auto* window = new TFcompra(context, parent);
                                              window->setAttribute(Qt::WA_DeleteOnClose);
                                              return window;
                                          });
}

} // namespace brasalis::receiving
