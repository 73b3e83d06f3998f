#include "support/modulefixture.h"

namespace brasalis::test {

shell::AppContext& ModuleFixture::openModule(const data::CompanySettings& settings) {
    dm = std::make_unique<data::TDm>(db(), settings, dialogs, clock);
    dm->openAll();
    context = std::make_unique<shell::AppContext>(shell::AppContext{
        *dm, shell::Services{dialogs, clock, printer, processes, platform::CurrentPrinter::instance()},
        shell::Session{}});
    return *context;
}

} // namespace brasalis::test
