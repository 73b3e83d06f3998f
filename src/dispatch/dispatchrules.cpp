/*
 * Registers the dispatch attacher, which gives Sai_Carvao the shared movement rules under fact
 * "SC" plus its own refusal to delete.
 */
#include "dispatch/dispatchrules.h"

#include "receiving/receivingrules.h"
#include "shell/modulerules.h"

namespace brasalis::dispatch {

void attachRules(data::TDm& dm) {
    receiving::attachMovementRules(dm, dm.Sai_Carvao(), QStringLiteral("SC"),
                                   QStringLiteral("Saida não pode ser excluida") + "\n" +
                                       "Exite nota fiscal para entrada");
}

void registerRules() {
    shell::ModuleRules::registerRules(QStringLiteral("dispatch"), attachRules);
}

} // namespace brasalis::dispatch
