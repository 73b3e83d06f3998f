#include "guides/guiderules.h"

#include "shell/modulerules.h"

namespace brasalis::guides {

using data::Dataset;

void attachRules(data::TDm& dm) {
    dm.GCA().afterInsert = [](Dataset& lot) {
        lot.setValue("Tipo_Autorizacao", QStringLiteral(" "));
        lot.setValue("Serie_GCA_GC", QStringLiteral("C"));
    };
    // Numbered inside the write that saves it, so a lot saved by moving away is numbered as one saved
    // by registering a guide.
    dm.GCA().beforePost = [&dm](Dataset& lot) {
        if (lot.state() == data::DatasetState::Insert && lot.field("Lote").isNull())
            lot.setValue("Lote", dm.qenumlote() + 1);
    };
}

void registerRules() {
    shell::ModuleRules::registerRules(QStringLiteral("guides"), attachRules);
}

} // namespace brasalis::guides
