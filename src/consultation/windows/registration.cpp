/*
 * Puts the consultation and invoice export windows behind their names in the shell's window
 * registry. Each factory builds a new top-level window over the shared context and the given
 * parent. Each window is marked to be deleted when closed, so closing it frees it and the next
 * request builds a fresh one.
 */
#include "consultation/windows/registration.h"

#include "consultation/windows/tfconsulta.h"
#include "consultation/windows/tfexportnfe.h"
#include "shell/windowregistry.h"

namespace brasalis::consultation {

void registerWindows() {
    shell::WindowRegistry::registerWindow("TFexportnfe",
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              auto* window = new TFexportnfe(context, parent);
                                              window->setAttribute(Qt::WA_DeleteOnClose);
                                              return window;
                                          });
    shell::WindowRegistry::registerWindow("TFConsulta",
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              auto* window = new TFConsulta(context, parent);
                                              window->setAttribute(Qt::WA_DeleteOnClose);
                                              return window;
                                          });
}

} // namespace brasalis::consultation
