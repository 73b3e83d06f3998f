#pragma once
// The data module on a fresh test database with scripted seams: what a window test drives.
#include "data/tdm.h"
#include "shell/appcontext.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <memory>
#include <string>

namespace brasalis::test {

// Attaches every subsystem's rules, as the company selection does.
void composeModule(data::TDm& dm);

class ModuleFixture {
  public:
    explicit ModuleFixture(const std::string& backend, Setup setup = Setup::TablesOnly) : t(backend, setup) {}

    QSqlDatabase db() const { return t.db(); }
    // Fixture rows are written first: the module reads the small tables when it opens them.
    shell::AppContext& openModule(const data::CompanySettings& settings = {});

    TestDatabase t;
    FakeDialogs dialogs;
    FixedClock clock;
    CapturingTextPrinter printer;
    FakeProcessRunner processes;
    std::unique_ptr<data::TDm> dm;
    std::unique_ptr<shell::AppContext> context;
};

} // namespace brasalis::test
