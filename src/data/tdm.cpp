/*
 * Declares the data module's table objects in one static list, builds a Dataset for each, wires
 * master-detail links and lends the Datasets out through counted leases. The constructor walks
 * declaration() in order and registers each Dataset under its lower-cased component name and each
 * lower-cased data source name. It links a detail to its master only if the master was registered
 * earlier in that walk. lease opens a table and counts one more holder, and a TableLease gives its
 * count back when released, moved over or destroyed. The last holder's release closes the table.
 * openAll keeps one module-held lease per start-up object, and a few direct queries serve look-ups
 * outside the Datasets.
 */
#include "data/tdm.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <utility>

namespace brasalis::data {

namespace {

// The masks a column has in one view.
ColumnDef shownAs(const QString& column, const QString& displayMask, const QString& editMask = {}) {
    // Value-initialised, so every field other than the name and the two masks keeps its default.
    ColumnDef def{};
    def.name = column;
    def.displayMask = displayMask;
    def.editMask = editMask;
    return def;
}

} // namespace

// The module as a table: derived from it are the names, the data sources, the opening order and the
// master links.
const std::vector<TableObjectDecl>& TDm::declaration() {
    // Built once, on the first call; later calls return the same list.
    static const std::vector<TableObjectDecl> rows = [] {
        // The ticket link is spelled NRO_ENTRADA on the entry table and Nro_entrada on its
        // details. The two lists pair by position, NRO_ENTRADA with Nro_entrada and Fato with
        // Fato, and each also serves as the order of its side.
        const QStringList entryLink{"NRO_ENTRADA", "Fato"};
        const QStringList detailLink{"Nro_entrada", "Fato"};
        std::vector<TableObjectDecl> r;
        const auto add = [&r](TableObjectDecl decl) { r.push_back(std::move(decl)); };
        // Order matters: each master must be added before its details, since the constructor looks
        // the master up among objects already registered.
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
        // Reads only ent_carvao rows whose Fato is "EF"; Sai_Carvao below reads the same table
        // filtered on "SC".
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
        // Tbest and TbMunic are Datasets of their own over uf and municipio, separate from UF and
        // Municipio, with their own position and links.
        add({.component = "Tbest", .table = "uf", .order = {"COD_UF"}, .sources = {"dsest"}});
        add({.component = "TbMunic",
             .table = "municipio",
             .order = {"COD_UF", "NOM_MUNICIPIO"},
             .readOnly = true,
             .sources = {"DS_munic"},
             .master = "Tbest",
             .masterColumns = {"COD_UF"},
             .detailColumns = {"COD_UF"}});
        // Opens parametro with only the NOM_EMPRESA column.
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
        // Reads the nfe rows whose Fato is "SC", detail of Sai_Carvao. It overrides the edit masks
        // of Dat_saida and Hora_saida and the display masks of Qtd_m3 and Vlr_frete.
        add({.component = "NFS",
             .table = "nfe",
             .order = detailLink,
             .filterColumn = "Fato",
             .filterValue = "SC",
             .formats = {shownAs("Dat_saida", {}, "!99/99/0099;1;_"), shownAs("Hora_saida", {}, "!90:00;1;_"),
                         shownAs("Qtd_m3", "0.00"), shownAs("Vlr_frete", "0.00")},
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
        // Links by different column names: the master's Codigo matches the detail's Empreteiro.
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

// Copies everything the Dataset needs. Sources, the master link and atStartup are not copied; the
// module handles them itself.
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
    o.formats = formats;
    return o;
}

struct TDm::Private {
    QSqlDatabase db;
    CompanySettings settings;
    platform::Dialogs* dialogs;
    const platform::Clock* clock;
    // Owns the Datasets; byName, sources and leases point into these objects, which keep their
    // addresses as the vector grows.
    std::vector<std::unique_ptr<Dataset>> tables; // declared order
    QHash<QString, Dataset*> byName;              // lower-case component names
    QHash<QString, Dataset*> sources;             // lower-case data source names
    // How many open leases each table has; a table with no entry counts as 0.
    QHash<const Dataset*, int> leases;            // leases held, per table object
    // One lease per start-up object, held by the module itself until its destructor.
    std::vector<TableLease> moduleLeases;         // the objects opened at start-up
    // Set by the destructor so that releases during teardown close nothing.
    bool closing = false;
    int nroUltimaGuia = 0;

    // Dereferences the lookup directly, so only declared component names may be passed, as every
    // accessor below does.
    Dataset& get(const char* name) { return *byName.value(QString(name).toLower()); }
};

const QStringList& TDm::tableObjectNames() {
    // The start-up objects in declared order, computed once.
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
        // When the master is not yet registered, the lookup yields nullptr, so the master's entry
        // must come earlier in declaration().
        if (!decl.master.isEmpty())
            table.setMaster(d->byName.value(decl.master.toLower()), decl.masterColumns, decl.detailColumns);
    }

    // Every window sees the stored values.
    Ent_carvao().afterPost = [](Dataset& t) { t.refresh(); };
    Sai_Carvao().afterPost = [](Dataset& t) { t.refresh(); };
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
        // If the module already holds a lease (openAll called again), the table is only opened
        // again, so the module keeps one lease per object and the counts do not grow.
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

// Opens on every call and adds one holder; the returned lease gives that holder back.
TableLease TDm::lease(Dataset& table) {
    table.open();
    ++d->leases[&table];
    return TableLease(this, &table);
}

int TDm::leaseCount(const Dataset& table) const {
    return d->leases.value(&table);
}

// For example, two windows leasing Guia bring its count to 2; the first release leaves 1 and Guia
// open, and the second removes the entry and closes it.
void TDm::release(Dataset* table) {
    if (d->closing) return;
    auto it = d->leases.find(table);
    // A table with no entry in the lease map is ignored.
    if (it == d->leases.end()) return;
    if (--it.value() > 0) return;
    d->leases.erase(it);
    table->close();
}

// The moved-from lease is left empty, so its destructor gives nothing back.
TableLease::TableLease(TableLease&& other) noexcept
    : m_dm(std::exchange(other.m_dm, nullptr)), m_table(std::exchange(other.m_table, nullptr)) {}

TableLease& TableLease::operator=(TableLease&& other) noexcept {
    // Moving onto itself does nothing; otherwise the lease held so far is given back before the
    // new one is taken over.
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
    // The pointer is cleared before calling back, so a second release does nothing; nothing is
    // given back when either pointer is null.
    Dataset* table = std::exchange(m_table, nullptr);
    if (TDm* dm = m_dm.data(); dm && table) dm->release(table);
    m_dm = nullptr;
}

void TableLease::refresh() {
    // A table in edit is left as it is; refresh runs only when it is not editing.
    if (!m_table || m_table->isEditing()) return;
    m_table->refresh();
}

bool TableLease::isShared() const {
    TDm* dm = m_dm.data();
    if (!dm || !m_table) return false;
    const bool moduleHolds = std::any_of(dm->d->moduleLeases.begin(), dm->d->moduleLeases.end(),
                                         [this](const TableLease& l) { return l.m_table == m_table; });
    // The module's own start-up lease is not counted. With the module and this window holding
    // Guia, the count is 2 - 1 = 1, not shared; when a second window also holds it, the count is 3
    // - 1 = 2, shared.
    return dm->leaseCount(*m_table) - (moduleHolds ? 1 : 0) > 1;
}

// Looked up without regard to case; throws DataError naming the component when it is not declared.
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

// Looked up without regard to case; gives nullptr when unknown, unlike table(), which throws.
Dataset* TDm::dataSource(const QString& name) {
    return d->sources.value(name.toLower());
}

int TDm::qenumlote() {
    // On an empty gca the maximum is NULL, and toInt turns it into 0, so numbering starts from 0.
    QSqlQuery q = exec(d->db, "select max(lote) as numlote from gca");
    return q.next() ? q.value(0).toInt() : 0;
}

// Kept only in memory for the module's life; starts at 0 and is never read from or written to the
// database.
int TDm::nroUltimaGuia() const {
    return d->nroUltimaGuia;
}

void TDm::setNroUltimaGuia(int number) {
    d->nroUltimaGuia = number;
}

bool TDm::qevemunicipio(const QString& coduf, const QString& nommunicipio) {
    // True when at least one municipio row matches both the state code and the exact name.
    QSqlQuery q =
        exec(d->db, "SELECT COD_UF, NOM_MUNICIPIO FROM municipio where COD_UF = ? and NOM_MUNICIPIO = ?",
             {coduf, nommunicipio});
    return q.next();
}

QList<QPair<QString, QString>> TDm::qryNaturezaPesq() {
    QList<QPair<QString, QString>> result;
    // Runs a fresh query on each call and gives (Codigo, Nome) pairs ordered by name, apart from
    // the qryNaturezaPesq Dataset declared above.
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
