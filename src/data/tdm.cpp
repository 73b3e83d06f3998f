#include "data/tdm.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <utility>

namespace brasalis::data {

namespace {

const QString kEntryGuard =
    QStringLiteral("Entrada não pode ser excluida") + "\n" + "Exite nota fiscal para entrada";
const QString kExitGuard =
    QStringLiteral("Saida não pode ser excluida") + "\n" + "Exite nota fiscal para entrada";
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

// COD_MUNICIPIO of the municipality of that state and name: an entry shows the codes of its own
// municipalities whatever state the state table stands on.
QVariant municipalityCode(const QSqlDatabase& db, const QVariant& state, const QVariant& name) {
    if (state.isNull() || name.isNull()) return {};
    QSqlQuery q = exec(db, "SELECT COD_MUNICIPIO FROM municipio WHERE COD_UF = ? AND NOM_MUNICIPIO = ?",
                       {state.toString(), name.toString()});
    return q.next() ? q.value(0) : QVariant();
}

} // namespace

// The module as a table: derived from it are the names, the data sources, the opening order and the
// master links.
const std::vector<TableObjectDecl>& TDm::declaration() {
    static const std::vector<TableObjectDecl> rows = [] {
        const QStringList entryLink{"NRO_ENTRADA", "Fato"};
        const QStringList detailLink{"Nro_entrada", "Fato"};
        std::vector<TableObjectDecl> r;
        const auto add = [&r](TableObjectDecl decl) { r.push_back(std::move(decl)); };
        add({.component = "Classe", .table = "classe", .order = {"DES_CLASSE"}, .sources = {"Ds_classe"}});
        add({.component = "Parametro", .table = "parametro", .sources = {"Ds_parametr"}});
        add({.component = "Vigencia_preco",
             .table = "vigencia_preco",
             .order = {"DAT_INICIO_VIG"},
             .sources = {"Ds_vigencia_preco"}});
        add({.component = "Preco",
             .table = "preco",
             .order = {"DAT_INICIO_VIG"},
             .sources = {"Ds_preco"},
             .master = "Vigencia_preco",
             .masterColumns = {"DAT_INICIO_VIG"},
             .detailColumns = {"DAT_INICIO_VIG"}});
        add({.component = "UF", .table = "uf", .order = {"COD_UF"}, .sources = {"Ds_UF"}});
        add({.component = "Municipio",
             .table = "municipio",
             .order = {"COD_UF", "NOM_MUNICIPIO"},
             .sources = {"Ds_municipios"},
             .master = "UF",
             .masterColumns = {"COD_UF"},
             .detailColumns = {"COD_UF"}});
        add({.component = "Ent_carvao",
             .table = "ent_carvao",
             .order = entryLink,
             .filterColumn = "Fato",
             .filterValue = "EF",
             .keyset = true,
             .requiredExtra = {"DES_CLASSE", "Num_cota", "Cod_uf_produtor", "Nom_munic_produtor"},
             .sources = {"Ds_ent_carvao"}});
        add({.component = "Deposito", .table = "deposito", .sources = {"Ds_deposito"}});
        add({.component = "Guia",
             .table = "guia",
             .order = {"COD_UF", "NRO_GUIA"},
             .keyset = true,
             .sources = {"Ds_Guia"}});
        add({.component = "Cotista", .table = "cotista", .sources = {"Ds_cotista"}});
        add({.component = "Irenda", .table = "irenda", .sources = {"Ds_Irenda"}});
        add({.component = "IRenda_faixa",
             .table = "irenda_faixa",
             .order = {"Dat_referencia"},
             .sources = {"Ds_Irenda_faixa"},
             .master = "Irenda",
             .masterColumns = {"Dat_referencia"},
             .detailColumns = {"Dat_referencia"}});
        add({.component = "RPA",
             .table = "rpa",
             .order = detailLink,
             .sources = {"Ds_RPA"},
             .master = "Ent_carvao",
             .masterColumns = entryLink,
             .detailColumns = detailLink});
        add({.component = "NFE",
             .table = "nfe",
             .order = detailLink,
             .filterColumn = "Fato",
             .filterValue = "EF",
             .requiredExtra = {"Nro_selo", "Nro_guia", "Qtd_m3", "Vlr_m3"},
             .sources = {"Ds_NFE"},
             .master = "Ent_carvao",
             .masterColumns = entryLink,
             .detailColumns = detailLink});
        add({.component = "Recibo",
             .table = "recibo",
             .order = detailLink,
             .sources = {"Ds_recibo"},
             .master = "Ent_carvao",
             .masterColumns = entryLink,
             .detailColumns = detailLink});
        add({.component = "GCA", .table = "gca", .order = {"LOTE"}, .keyset = true, .sources = {"Ds_GCA"}});
        add({.component = "Tbest", .table = "uf", .order = {"COD_UF"}, .sources = {"dsest"}});
        add({.component = "TbMunic",
             .table = "municipio",
             .order = {"COD_UF", "NOM_MUNICIPIO"},
             .readOnly = true,
             .sources = {"DS_munic"},
             .master = "Tbest",
             .masterColumns = {"COD_UF"},
             .detailColumns = {"COD_UF"}});
        add({.component = "tblempresa",
             .table = "parametro",
             .columns = {"NOM_EMPRESA"},
             .sources = {"DS_empresa"}});
        // Navigated in ticket order, like the entries.
        add({.component = "Sai_Carvao",
             .table = "ent_carvao",
             .order = entryLink,
             .filterColumn = "Fato",
             .filterValue = "SC",
             .keyset = true,
             .requiredExtra = {"NRO_ENTRADA"},
             .sources = {"Ds_Sai_carvao"}});
        add({.component = "NFS",
             .table = "nfe",
             .order = detailLink,
             .filterColumn = "Fato",
             .filterValue = "SC",
             .sources = {"Ds_NFS"},
             .master = "Sai_Carvao",
             .masterColumns = entryLink,
             .detailColumns = detailLink});
        add({.component = "Romaneio",
             .table = "romaneio",
             .order = detailLink,
             .sources = {"Ds_Romaneio"},
             .master = "Sai_Carvao",
             .masterColumns = entryLink,
             .detailColumns = detailLink});
        add({.component = "TEmpreiteiros", .table = "empreteiros", .sources = {"Ds_Empreiteiros"}});
        add({.component = "TCarvoaria",
             .table = "carvoarias",
             .order = {"Empreteiro"},
             .sources = {"Ds_carvoaria"},
             .master = "TEmpreiteiros",
             .masterColumns = {"Codigo"},
             .detailColumns = {"Empreteiro"}});
        add({.component = "TNatureza",
             .table = "Naturezas",
             .order = {"Codigo"},
             .sources = {"Ds_Natureza"}});
        add({.component = "Produto", .table = "produto", .order = {"Codigo"}, .sources = {"Ds_Produto"}});
        // The natures search window opens its own list.
        add({.component = "qryNaturezaPesq",
             .table = "Naturezas",
             .order = {"Nome"},
             .readOnly = true,
             .sources = {"dsNaturezaPesq"},
             .atStartup = false});
        return r;
    }();
    return rows;
}

DatasetOptions TableObjectDecl::options() const {
    DatasetOptions o;
    o.name = component;
    o.table = table;
    o.filterColumn = filterColumn;
    o.filterValue = filterValue;
    o.order = order;
    o.columns = columns;
    o.keyset = keyset;
    o.readOnly = readOnly;
    o.requiredExtra = requiredExtra;
    return o;
}

struct TDm::Private {
    QSqlDatabase db;
    CompanySettings settings;
    platform::Dialogs* dialogs;
    const platform::Clock* clock;
    std::vector<std::unique_ptr<Dataset>> tables; // declared order
    QHash<QString, Dataset*> byName;              // lower-case component names
    QHash<QString, Dataset*> sources;             // lower-case data source names
    QHash<const Dataset*, int> leases;            // leases held, per table object
    std::vector<TableLease> moduleLeases;         // the objects opened at start-up
    bool closing = false;

    Dataset& get(const char* name) { return *byName.value(QString(name).toLower()); }
};

const QStringList& TDm::tableObjectNames() {
    static const QStringList names = [] {
        QStringList r;
        for (const TableObjectDecl& decl : declaration())
            if (decl.atStartup) r << decl.component;
        return r;
    }();
    return names;
}

TDm::TDm(QSqlDatabase db, CompanySettings settings, platform::Dialogs& dialogs, const platform::Clock& clock,
         QObject* parent)
    : QObject(parent), d(new Private) {
    d->db = db;
    d->settings = std::move(settings);
    d->dialogs = &dialogs;
    d->clock = &clock;

    for (const TableObjectDecl& decl : declaration()) {
        Dataset& table = *d->tables.emplace_back(std::make_unique<Dataset>(db, decl.options()));
        d->byName.insert(decl.component.toLower(), &table);
        for (const QString& source : decl.sources)
            d->sources.insert(source.toLower(), &table);
        if (!decl.master.isEmpty())
            table.setMaster(d->byName.value(decl.master.toLower()), decl.masterColumns, decl.detailColumns);
    }

    // New rows and their defaults.
    const auto newMovement = [this](const char* fato) {
        return [this, fato](Dataset& t) {
            t.setValue("Fato", fato);
            t.setValue("Dat_nf_avulsa", d->clock->today().startOfDay());
            t.setValue("QTD_M3_AVULSA", 0.0);
            t.setValue("Cod_aut_desmate", "0");
            t.setValue("Nom_cotista", " ");
            for (const char* c : {"Vlr_Ree_tx_florestal", "VLR_Ree_ICMS", "Vlr_carga", "QTD_KG_CARGA",
                                  "Qtd_kg_m3", "VLR_M3", "Vlr_cota"})
                t.setValue(c, 0.0);
            t.setValue("DES_CLASSE", "EUCALIPTO");
            t.setValue("NRO_PLACA", "   -");
            t.setValue("NRO_NF_AVULSA", "0");
            for (const char* c : {"VLR_NF_AVULSA", "VLR_ICMS_AVULSA", "QTD_KG_BRUTO", "QTD_M3", "PER_UMIDADE",
                                  "QTD_KG_TARA", "VLR_BONUS"})
                t.setValue(c, 0.0);
            t.setValue("DES_DEPOSITO", "GERAL");
            t.setValue("END_PAIS_MOTORISTA", "BRASIL");
            t.setValue("END_PAIS_COD_MOTORISTA", "1058");
            t.setValue("END_PAIS_PRODUTOR", "BRASIL");
            t.setValue("END_PAIS_COD_PRODUTOR", "1058");
        };
    };
    Ent_carvao().afterInsert = newMovement("EF");
    Sai_Carvao().afterInsert = newMovement("SC");

    // Every window sees the stored values.
    Ent_carvao().afterPost = [](Dataset& t) { t.refresh(); };
    Sai_Carvao().afterPost = [](Dataset& t) { t.refresh(); };

    const auto invoiceGuard = [this](QString message) {
        return [this, message](Dataset& t) {
            QSqlQuery q = exec(d->db, "SELECT 1 FROM nfe WHERE Nro_entrada = ? AND Fato = ? LIMIT 1",
                               {t.value("NRO_ENTRADA"), t.value("Fato")});
            if (!q.next()) return;
            d->dialogs->warning(message);
            throw Abort();
        };
    };
    Ent_carvao().beforeDelete = invoiceGuard(kEntryGuard);
    Sai_Carvao().beforeDelete = invoiceGuard(kExitGuard);

    // Both state views look at the municipalities of the state on which UF stands.
    const auto stateGuard = [this](Dataset&) {
        if (Municipio().isEmpty()) return;
        d->dialogs->warning(kStateGuard);
        throw Abort();
    };
    UF().beforeDelete = stateGuard;
    Tbest().beforeDelete = stateGuard;

    TEmpreiteiros().beforeDelete = [this](Dataset&) {
        if (TCarvoaria().isEmpty()) return;
        d->dialogs->warning(kContractorGuard);
        throw Abort();
    };

    const auto newMunicipality = [this](Dataset& t) { t.setValue("COD_UF", UF().value("COD_UF")); };
    Municipio().afterInsert = newMunicipality;
    TbMunic().afterInsert = newMunicipality;

    // Only a new municipality is checked: an existing one may be renamed to a duplicate.
    Municipio().beforePost = [this](Dataset& t) {
        if (t.state() != DatasetState::Insert) return;
        if (!qevemunicipio(t.field("COD_UF").asString(), t.field("NOM_MUNICIPIO").asString())) return;
        d->dialogs->warning(kDuplicateMunicipality);
        t.cancel();
        throw Abort();
    };

    Preco().afterInsert = [this](Dataset& t) {
        t.setValue("DAT_INICIO_VIG", Vigencia_preco().value("DAT_INICIO_VIG"));
    };
    Vigencia_preco().afterInsert = [this](Dataset& t) { t.setValue("DAT_INICIO_VIG", d->clock->now()); };
    Irenda().afterInsert = [](Dataset& t) { t.setValue("Per_seg_social_jur", 0.0); };

    Recibo().afterInsert = [this](Dataset& t) {
        Dataset& entry = Ent_carvao();
        t.setValue("Nro_entrada", entry.value("NRO_ENTRADA"));
        t.setValue("Data", d->clock->now());
        t.setValue("Cpf", entry.value("CGCCPF_MOTORISTA"));
        t.setValue("Nome", entry.value("NOM_MOTORISTA"));
        t.setValue("Endereco", entry.value("END_MOTORISTA"));
        t.setValue("Cidade", entry.value("NUN_MOTORISTA"));
        t.setValue("Uf", entry.value("UF_MOTORISTA"));
    };

    RPA().afterInsert = [this](Dataset& t) {
        Dataset& entry = Ent_carvao();
        t.setValue("Nro_entrada", entry.value("NRO_ENTRADA"));
        t.setValue("Dat_rpa", d->clock->now());
        t.setValue("Cpf_rpa", entry.value("CGCCPF_MOTORISTA"));
        t.setValue("Nom_rpa", entry.value("NOM_MOTORISTA"));
        t.setValue("End_rpa", entry.value("END_MOTORISTA"));
        t.setValue("Cidade_rpa", entry.value("NUN_MOTORISTA"));
        t.setValue("Est_rpa", entry.value("UF_MOTORISTA"));
        t.setValue("Num_cota", entry.value("Num_cota"));
        t.setValue("Qtd_dependentes", 0);
        t.setValue("Vlr_rpa", 0.0);
        t.setValue("Vlr_ir", 0.0);
        t.setValue("Qtd_m3", entry.value("QTD_M3"));
        t.setValue("Unidade", "M3");
        t.setValue("Vlr_unit", 0.0);
        t.setValue("Descricao", "FRETE DE CARVAO VEGETAL ");
        t.setValue("Perc_ir", 0.0);
        t.setValue("Abastecimento", 0.0);
        t.setValue("Adiantamento", 0.0);
        t.setValue("Vlr_outros", 0.0);
    };

    // Look-ups in the municipality list of the state on which UF stands.
    Parametro().addLookupField("CodMun", 10, [this](Dataset& t) {
        return municipalityCode(Municipio(), t.value("END_EMPRESA_nom_MUNIC"));
    });
    for (Dataset* movement : {&Ent_carvao(), &Sai_Carvao()}) {
        movement->addLookupField("CodMunProd", 7, [](Dataset& t) {
            return municipalityCode(t.database(), t.value("Cod_uf_produtor"), t.value("Nom_munic_produtor"));
        });
        movement->addLookupField("CodMunMot", 7, [](Dataset& t) {
            return municipalityCode(t.database(), t.value("UF_MOTORISTA"), t.value("NUN_MOTORISTA"));
        });
    }
}

TDm::~TDm() {
    // The table objects go with the module; nothing is closed one by one.
    d->closing = true;
    d->moduleLeases.clear();
}

void TDm::openAll(const std::function<void(const QString&)>& progress) {
    for (const QString& name : tableObjectNames()) {
        if (progress) progress(name);
        Dataset& t = table(name);
        const bool held = std::any_of(d->moduleLeases.begin(), d->moduleLeases.end(),
                                      [&t](const TableLease& l) { return &l.table() == &t; });
        if (held)
            t.open();
        else
            d->moduleLeases.push_back(lease(t));
    }
}

TableLease TDm::lease(const QString& componentName) {
    return lease(table(componentName));
}

TableLease TDm::lease(Dataset& table) {
    table.open();
    ++d->leases[&table];
    return TableLease(this, &table);
}

int TDm::leaseCount(const Dataset& table) const {
    return d->leases.value(&table);
}

void TDm::release(Dataset* table) {
    if (d->closing) return;
    auto it = d->leases.find(table);
    if (it == d->leases.end()) return;
    if (--it.value() > 0) return;
    d->leases.erase(it);
    table->close();
}

TableLease::TableLease(TableLease&& other) noexcept
    : m_dm(std::exchange(other.m_dm, nullptr)), m_table(std::exchange(other.m_table, nullptr)) {}

TableLease& TableLease::operator=(TableLease&& other) noexcept {
    if (this != &other) {
        release();
        m_dm = std::exchange(other.m_dm, nullptr);
        m_table = std::exchange(other.m_table, nullptr);
    }
    return *this;
}

TableLease::~TableLease() {
    release();
}

void TableLease::release() {
    Dataset* table = std::exchange(m_table, nullptr);
    if (TDm* dm = m_dm.data(); dm && table) dm->release(table);
    m_dm = nullptr;
}

void TableLease::refresh() {
    if (!m_table || m_table->isEditing()) return;
    m_table->refresh();
}

bool TableLease::isShared() const {
    TDm* dm = m_dm.data();
    if (!dm || !m_table) return false;
    const bool moduleHolds = std::any_of(dm->d->moduleLeases.begin(), dm->d->moduleLeases.end(),
                                         [this](const TableLease& l) { return l.m_table == m_table; });
    return dm->leaseCount(*m_table) - (moduleHolds ? 1 : 0) > 1;
}

Dataset& TDm::table(const QString& componentName) {
    if (Dataset* t = d->byName.value(componentName.toLower())) return *t;
    throw DataError(QString("Tabela desconhecida no módulo de dados: %1").arg(componentName));
}

Dataset& TDm::Classe() {
    return d->get("Classe");
}
Dataset& TDm::Parametro() {
    return d->get("Parametro");
}
Dataset& TDm::Vigencia_preco() {
    return d->get("Vigencia_preco");
}
Dataset& TDm::Preco() {
    return d->get("Preco");
}
Dataset& TDm::UF() {
    return d->get("UF");
}
Dataset& TDm::Municipio() {
    return d->get("Municipio");
}
Dataset& TDm::Ent_carvao() {
    return d->get("Ent_carvao");
}
Dataset& TDm::Deposito() {
    return d->get("Deposito");
}
Dataset& TDm::Guia() {
    return d->get("Guia");
}
Dataset& TDm::Cotista() {
    return d->get("Cotista");
}
Dataset& TDm::Irenda() {
    return d->get("Irenda");
}
Dataset& TDm::IRenda_faixa() {
    return d->get("IRenda_faixa");
}
Dataset& TDm::RPA() {
    return d->get("RPA");
}
Dataset& TDm::NFE() {
    return d->get("NFE");
}
Dataset& TDm::Recibo() {
    return d->get("Recibo");
}
Dataset& TDm::GCA() {
    return d->get("GCA");
}
Dataset& TDm::Tbest() {
    return d->get("Tbest");
}
Dataset& TDm::TbMunic() {
    return d->get("TbMunic");
}
Dataset& TDm::tblempresa() {
    return d->get("tblempresa");
}
Dataset& TDm::Sai_Carvao() {
    return d->get("Sai_Carvao");
}
Dataset& TDm::NFS() {
    return d->get("NFS");
}
Dataset& TDm::Romaneio() {
    return d->get("Romaneio");
}
Dataset& TDm::TEmpreiteiros() {
    return d->get("TEmpreiteiros");
}
Dataset& TDm::TCarvoaria() {
    return d->get("TCarvoaria");
}
Dataset& TDm::TNatureza() {
    return d->get("TNatureza");
}
Dataset& TDm::Produto() {
    return d->get("Produto");
}

Dataset* TDm::dataSource(const QString& name) {
    return d->sources.value(name.toLower());
}

int TDm::qenumlote() {
    QSqlQuery q = exec(d->db, "select max(lote) as numlote from gca");
    return q.next() ? q.value(0).toInt() : 0;
}

bool TDm::qevemunicipio(const QString& coduf, const QString& nommunicipio) {
    QSqlQuery q =
        exec(d->db, "SELECT COD_UF, NOM_MUNICIPIO FROM municipio where COD_UF = ? and NOM_MUNICIPIO = ?",
             {coduf, nommunicipio});
    return q.next();
}

QList<QPair<QString, QString>> TDm::qryNaturezaPesq() {
    QList<QPair<QString, QString>> result;
    QSqlQuery q = exec(d->db, "SELECT Codigo, Nome FROM NATUREZAS ORDER BY NOME");
    while (q.next())
        result << qMakePair(q.value(0).toString(), q.value(1).toString());
    return result;
}

QSqlDatabase TDm::database() const {
    return d->db;
}
const CompanySettings& TDm::settings() const {
    return d->settings;
}
platform::Dialogs& TDm::dialogs() {
    return *d->dialogs;
}
const platform::Clock& TDm::clock() const {
    return *d->clock;
}

} // namespace brasalis::data
