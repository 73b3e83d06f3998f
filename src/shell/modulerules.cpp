/*
 * Keeps a process-wide list of subsystem names with their attach functions, in first-registration
 * order. Registering a name again replaces its function in place and keeps its position. attachAll
 * calls each function on the given module in that order.
 */
#include "shell/modulerules.h"

#include <QList>
#include <QPair>

namespace brasalis::shell {

namespace {

QList<QPair<QString, ModuleRules::Attach>>& registered() {
    static QList<QPair<QString, ModuleRules::Attach>> list;
    return list;
}

} // namespace

void ModuleRules::registerRules(const QString& subsystem, Attach attach) {
    for (auto& [name, rules] : registered())
        if (name == subsystem) {
            rules = std::move(attach);
            return;
        }
    registered().append({subsystem, std::move(attach)});
}

void ModuleRules::attachAll(data::TDm& dm) {
    for (const auto& [name, rules] : registered())
        rules(dm);
}

} // namespace brasalis::shell
