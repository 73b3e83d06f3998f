#include "forms/guard.h"

#include "common/error.h"
#include "data/database.h"
#include "platform/printchooser.h"

namespace brasalis::forms {

namespace {
// The text shown for a failure that carries no message of ours.
const QString kUnexpectedFailure = QStringLiteral("A operação não pôde ser concluída:\n%1");
} // namespace

bool guard(platform::Dialogs& dialogs, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const data::Abort&) {
    } catch (const platform::PrintCancelled&) {
    } catch (const common::Error& e) {
        dialogs.error(e.message());
    } catch (const std::exception& e) {
        dialogs.error(kUnexpectedFailure.arg(QString::fromLocal8Bit(e.what())));
    }
    return false;
}

} // namespace brasalis::forms
