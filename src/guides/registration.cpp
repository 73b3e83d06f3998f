/*
 * Registers a factory for each of the three guide windows under its class name, so the shell's
 * window registry can build one by name.
 */
#include "guides/registration.h"

#include "guides/tfgca.h"
#include "guides/tfguia.h"
#include "guides/tfguia_ctrl.h"
#include "shell/windowregistry.h"

namespace brasalis::guides {

namespace {

template <typename Window> void add(const QString& className) {
    shell::WindowRegistry::registerWindow(className,
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              auto* window = new Window(context, parent);
                                              // Each window built this way deletes itself when it
                                              // closes.
                                              window->setAttribute(Qt::WA_DeleteOnClose);
                                              return window;
                                          });
}

} // namespace

void registerWindows() {
    add<TFGca>(QStringLiteral("TFGca"));
    add<TFGuia>(QStringLiteral("TFGuia"));
    add<TFGuia_ctrl>(QStringLiteral("TFGuia_ctrl"));
}

} // namespace brasalis::guides
