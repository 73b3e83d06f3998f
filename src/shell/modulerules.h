#pragma once
// Each subsystem attaches the rules of the table objects it owns (guards, defaults of new rows, look-up
// columns) to the data module; the company selection composes the module with every one registered.
// The subsystems sit above this library, so they register themselves, as their windows do.
#include <QString>
#include <functional>

namespace brasalis::data {
class TDm;
}

namespace brasalis::shell {

class ModuleRules {
  public:
    using Attach = std::function<void(data::TDm&)>;

    // Registering a subsystem again replaces its rules.
    static void registerRules(const QString& subsystem, Attach attach);
    // Attaches every registered subsystem's rules, in the order registered.
    static void attachAll(data::TDm& dm);
};

} // namespace brasalis::shell
