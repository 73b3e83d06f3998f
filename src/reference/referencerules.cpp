#include "reference/referencerules.h"
#include "shell/modulerules.h"

namespace brasalis::reference {

using data::Abort;
using data::Dataset;
using data::DatasetState;

namespace {

const QString kStateGuard = QStringLiteral(
    " Não é possível excluir estado que tem municipio cadastrado. Exclua primeiro os municipios.");
const QString kContractorGuard = QStringLiteral(
    " Não é possível excluir Empreiteiro que tem Carvoaria cadastrado. Exclua primeiro as Carvoarias.");
const QString kDuplicateMunicipality = QStringLiteral("Já existe municipio com este nome");

// COD_MUNICIPIO of the first municipality of that name in the list the state table shows.
QVariant municipalityCode(Dataset& municipalities, const QVariant& name) {
    if (name.isNull()) return {};
    const QString wanted = name.toString();
    for (int row = 0; row < municipalities.cachedRowCount(); ++row)
        if (municipalities.cachedValue(row, "NOM_MUNICIPIO").toString() == wanted)
            return municipalities.cachedValue(row, "COD_MUNICIPIO");
    return {};
}

} // namespace

void attachRules(data::TDm& dm) {
    // Both state views look at the municipalities of the state on which UF stands.
    const auto stateGuard = [&dm](Dataset&) {
        if (dm.Municipio().isEmpty()) return;
        dm.dialogs().warning(kStateGuard);
        throw Abort();
    };
    dm.UF().beforeDelete = stateGuard;
    dm.Tbest().beforeDelete = stateGuard;

    dm.TEmpreiteiros().beforeDelete = [&dm](Dataset&) {
        if (dm.TCarvoaria().isEmpty()) return;
        dm.dialogs().warning(kContractorGuard);
        throw Abort();
    };

    const auto newMunicipality = [&dm](Dataset& t) { t.setValue("COD_UF", dm.UF().value("COD_UF")); };
    dm.Municipio().afterInsert = newMunicipality;
    dm.TbMunic().afterInsert = newMunicipality;

    // Only a new municipality is checked: an existing one may be renamed to a duplicate.
    dm.Municipio().beforePost = [&dm](Dataset& t) {
        if (t.state() != DatasetState::Insert) return;
        if (!dm.qevemunicipio(t.field("COD_UF").asString(), t.field("NOM_MUNICIPIO").asString())) return;
        dm.dialogs().warning(kDuplicateMunicipality);
        t.cancel();
        throw Abort();
    };

    dm.Preco().afterInsert = [&dm](Dataset& t) {
        t.setValue("DAT_INICIO_VIG", dm.Vigencia_preco().value("DAT_INICIO_VIG"));
    };
    dm.Vigencia_preco().afterInsert = [&dm](Dataset& t) { t.setValue("DAT_INICIO_VIG", dm.clock().now()); };
    dm.Irenda().afterInsert = [](Dataset& t) { t.setValue("Per_seg_social_jur", 0.0); };

    // Looked up in the municipality list of the state on which UF stands.
    dm.Parametro().addLookupField("CodMun", 10, [&dm](Dataset& t) {
        return municipalityCode(dm.Municipio(), t.value("END_EMPRESA_nom_MUNIC"));
    });
}

void registerRules() {
    shell::ModuleRules::registerRules(QStringLiteral("reference"), attachRules);
}

} // namespace brasalis::reference
