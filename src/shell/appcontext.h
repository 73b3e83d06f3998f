#pragma once
// What every window of the system is given: the seams, the values chosen at start-up and the data module.
#include "platform/clock.h"
#include "platform/currentprinter.h"
#include "platform/dialogs.h"
#include "platform/processrunner.h"
#include "platform/textprinter.h"

#include <QString>

namespace brasalis::data {
class TDm;
}

namespace brasalis::shell {

struct Services {
    platform::Dialogs& dialogs;
    const platform::Clock& clock;
    platform::TextPrinter& printer;
    platform::ProcessRunner& processes;
    platform::CurrentPrinter& currentPrinter;
};

// Values kept from the company choice until the program ends.
struct Session {
    QString installDir;  // folder of Carvao.INI
    QString companyName; // the [Empresa] value; names the company's own section
    QString dataSource;  // the [DsnEmpresa] value
};

struct AppContext {
    data::TDm& dm;
    Services services;
    Session session;
};

} // namespace brasalis::shell
