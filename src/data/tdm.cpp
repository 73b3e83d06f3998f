#include "data/tdm.h"

#include <QHash>
#include <QSqlQuery>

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

const QStringList kEntryLink{"NRO_ENTRADA", "Fato"};
const QStringList kDetailLink{"Nro_entrada", "Fato"};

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

struct TDm::Private {
    QSqlDatabase db;
    CompanySettings settings;
    platform::Dialogs* dialogs;
    const platform::Clock* clock;
    std::vector<std::unique_ptr<Dataset>> tables; // declared order
    QHash<QString, Dataset*> byName;              // lower-case component names
    QHash<QString, Dataset*> sources;             // lower-case data source names
    std::unique_ptr<Dataset> naturezaPesq;

    Dataset& add(DatasetOptions options) {
        tables.push_back(std::make_unique<Dataset>(db, std::move(options)));
        Dataset& table = *tables.back();
        byName.insert(table.name().toLower(), &table);
        return table;
    }
    Dataset& get(const char* name) { return *byName.value(QString(name).toLower()); }
};

const QStringList& TDm::tableObjectNames() {
    static const QStringList names{"Classe",    "Parametro", "Vigencia_preco", "Preco",
                                   "UF",        "Municipio", "Ent_carvao",     "Deposito",
                                   "Guia",      "Cotista",   "Irenda",         "IRenda_faixa",
                                   "RPA",       "NFE",       "Recibo",         "GCA",
                                   "Tbest",     "TbMunic",   "tblempresa",     "Sai_Carvao",
                                   "NFS",       "Romaneio",  "TEmpreiteiros",  "TCarvoaria",
                                   "TNatureza", "Produto"};
    return names;
}

TDm::TDm(QSqlDatabase db, CompanySettings settings, platform::Dialogs& dialogs, const platform::Clock& clock,
         QObject* parent)
    : QObject(parent), d(new Private) {
    d->db = db;
    d->settings = std::move(settings);
    d->dialogs = &dialogs;
    d->clock = &clock;

    const auto opts = [](const char* name, const char* table, QStringList order = {}) {
        DatasetOptions o;
        o.name = name;
        o.table = table;
        o.order = std::move(order);
        return o;
    };

    d->add(opts("Classe", "classe", {"DES_CLASSE"}));
    d->add(opts("Parametro", "parametro"));
    d->add(opts("Vigencia_preco", "vigencia_preco", {"DAT_INICIO_VIG"}));
    d->add(opts("Preco", "preco", {"DAT_INICIO_VIG"}));
    d->add(opts("UF", "uf", {"COD_UF"}));
    d->add(opts("Municipio", "municipio", {"COD_UF", "NOM_MUNICIPIO"}));
    {
        DatasetOptions o = opts("Ent_carvao", "ent_carvao", kEntryLink);
        o.filterColumn = "Fato";
        o.filterValue = "EF";
        o.keyset = true;
        o.requiredExtra = {"DES_CLASSE", "Num_cota", "Cod_uf_produtor", "Nom_munic_produtor"};
        d->add(o);
    }
    d->add(opts("Deposito", "deposito"));
    {
        DatasetOptions o = opts("Guia", "guia", {"COD_UF", "NRO_GUIA"});
        o.keyset = true;
        d->add(o);
    }
    d->add(opts("Cotista", "cotista"));
    d->add(opts("Irenda", "irenda"));
    d->add(opts("IRenda_faixa", "irenda_faixa", {"Dat_referencia"}));
    d->add(opts("RPA", "rpa", kDetailLink));
    {
        DatasetOptions o = opts("NFE", "nfe", kDetailLink);
        o.filterColumn = "Fato";
        o.filterValue = "EF";
        o.requiredExtra = {"Nro_selo", "Nro_guia", "Qtd_m3", "Vlr_m3"};
        d->add(o);
    }
    d->add(opts("Recibo", "recibo", kDetailLink));
    {
        DatasetOptions o = opts("GCA", "gca", {"LOTE"});
        o.keyset = true;
        d->add(o);
    }
    d->add(opts("Tbest", "uf", {"COD_UF"}));
    {
        DatasetOptions o = opts("TbMunic", "municipio", {"COD_UF", "NOM_MUNICIPIO"});
        o.readOnly = true;
        d->add(o);
    }
    {
        DatasetOptions o = opts("tblempresa", "parametro");
        o.columns = {"NOM_EMPRESA"};
        d->add(o);
    }
    {
        // Navigated in ticket order, like the entries.
        DatasetOptions o = opts("Sai_Carvao", "ent_carvao", kEntryLink);
        o.filterColumn = "Fato";
        o.filterValue = "SC";
        o.keyset = true;
        o.requiredExtra = {"NRO_ENTRADA"};
        d->add(o);
    }
    {
        DatasetOptions o = opts("NFS", "nfe", kDetailLink);
        o.filterColumn = "Fato";
        o.filterValue = "SC";
        d->add(o);
    }
    d->add(opts("Romaneio", "romaneio", kDetailLink));
    d->add(opts("TEmpreiteiros", "empreteiros"));
    d->add(opts("TCarvoaria", "carvoarias", {"Empreteiro"}));
    d->add(opts("TNatureza", "Naturezas", {"Codigo"}));
    d->add(opts("Produto", "produto", {"Codigo"}));
    {
        DatasetOptions o = opts("qryNaturezaPesq", "Naturezas", {"Nome"});
        o.readOnly = true;
        d->naturezaPesq = std::make_unique<Dataset>(db, o);
    }

    Preco().setMaster(&Vigencia_preco(), {"DAT_INICIO_VIG"}, {"DAT_INICIO_VIG"});
    Municipio().setMaster(&UF(), {"COD_UF"}, {"COD_UF"});
    IRenda_faixa().setMaster(&Irenda(), {"Dat_referencia"}, {"Dat_referencia"});
    RPA().setMaster(&Ent_carvao(), kEntryLink, kDetailLink);
    NFE().setMaster(&Ent_carvao(), kEntryLink, kDetailLink);
    Recibo().setMaster(&Ent_carvao(), kEntryLink, kDetailLink);
    TbMunic().setMaster(&Tbest(), {"COD_UF"}, {"COD_UF"});
    NFS().setMaster(&Sai_Carvao(), kEntryLink, kDetailLink);
    Romaneio().setMaster(&Sai_Carvao(), kEntryLink, kDetailLink);
    TCarvoaria().setMaster(&TEmpreiteiros(), {"Codigo"}, {"Empreteiro"});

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

    static const std::pair<const char*, const char*> sources[] = {
        {"Ds_classe", "Classe"},
        {"Ds_parametr", "Parametro"},
        {"Ds_vigencia_preco", "Vigencia_preco"},
        {"Ds_preco", "Preco"},
        {"Ds_UF", "UF"},
        {"Ds_municipios", "Municipio"},
        {"Ds_ent_carvao", "Ent_carvao"},
        {"Ds_deposito", "Deposito"},
        {"Ds_Guia", "Guia"},
        {"Ds_cotista", "Cotista"},
        {"Ds_Irenda", "Irenda"},
        {"Ds_Irenda_faixa", "IRenda_faixa"},
        {"Ds_RPA", "RPA"},
        {"Ds_NFE", "NFE"},
        {"Ds_recibo", "Recibo"},
        {"Ds_GCA", "GCA"},
        {"dsest", "Tbest"},
        {"DS_munic", "TbMunic"},
        {"DS_empresa", "tblempresa"},
        {"Ds_Sai_carvao", "Sai_Carvao"},
        {"Ds_NFS", "NFS"},
        {"Ds_Romaneio", "Romaneio"},
        {"Ds_Empreiteiros", "TEmpreiteiros"},
        {"Ds_carvoaria", "TCarvoaria"},
        {"Ds_Natureza", "TNatureza"},
        {"Ds_Produto", "Produto"},
    };
    for (const auto& [source, table] : sources)
        d->sources.insert(QString(source).toLower(), &d->get(table));
    d->sources.insert("dsnaturezapesq", d->naturezaPesq.get());
}

TDm::~TDm() = default;

void TDm::openAll(const std::function<void(const QString&)>& progress) {
    for (const QString& name : tableObjectNames()) {
        if (progress) progress(name);
        table(name).open();
    }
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
