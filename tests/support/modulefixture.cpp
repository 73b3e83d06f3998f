/*
 * Builds the data module on the fixture's test database with the fake seams and all four
 * subsystems' rules attached, opens its tables, then wraps it in an application context that
 * shares the same fakes.
 */
#include "support/modulefixture.h"

#include "dispatch/dispatchrules.h"
#include "guides/guiderules.h"
#include "receiving/receivingrules.h"
#include "reference/referencerules.h"

namespace brasalis::test {

void composeModule(data::TDm& dm) {
    reference::attachRules(dm);
    receiving::attachRules(dm);
    dispatch::attachRules(dm);
    guides::attachRules(dm);
}

shell::AppContext& ModuleFixture::openModule(const data::CompanySettings& settings) {
    dm = std::make_unique<data::TDm>(db(), settings, dialogs, clock);
    composeModule(*dm);
    // The rules are attached before openAll, so they are in place when the tables open.
    dm->openAll();
    context = std::make_unique<shell::AppContext>(shell::AppContext{
        *dm, shell::Services{dialogs, clock, printer, processes, platform::CurrentPrinter::instance()},
        shell::Session{}});
    return *context;
}

} // namespace brasalis::test
