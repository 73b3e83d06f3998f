#include "documents/registration.h"

#include "documents/tfnfc.h"
#include "documents/tfnps.h"
#include "documents/tfrecibo.h"
#include "shell/windowregistry.h"

namespace brasalis::documents {

namespace {
template <typename Window> shell::WindowRegistry::Factory factory() {
    // The entry window shows each modally and deletes it once closed.
    return
        [](shell::AppContext& context, QWidget* parent) -> QWidget* { return new Window(context, parent); };
}
} // namespace

void registerWindows() {
    shell::WindowRegistry::registerWindow("TFNFC", factory<TFNFC>());
    shell::WindowRegistry::registerWindow("TFNPS", factory<TFNPS>());
    shell::WindowRegistry::registerWindow("TFrecibo", factory<TFrecibo>());
}

} // namespace brasalis::documents
