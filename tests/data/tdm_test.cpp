// The shared data module on real databases: its table objects, links, defaults, guards and look-ups.
#include "data/schemaddl.h"
#include "data/tdm.h"

#include "support/builders.h"
#include "support/fakes.h"
#include "support/modulefixture.h"
#include "support/printers.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::data;
using namespace brasalis::test;

namespace {

// The fake clock always reports this instant. Date defaults below equal it, or its midnight where
// only the day is kept.
const QDateTime kNow(QDate(2026, 6, 1), QTime(14, 5, 9));

// Each test gets a database with tables but no rows, dialogs that record their messages instead of
// showing them, and the fixed clock. `dm` is built by `open()` or directly by tests that need an
// unopened module.
class TDmTest : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    FakeDialogs dialogs;
    FixedClock clock{kNow};
    std::unique_ptr<TDm> dm;

    // Returns the fixture's test database connection.
    QSqlDatabase db() const { return t.db(); }
    // Rows are written first: the module reads the small tables when it opens them.
    TDm& open() {
        // Each call replaces the module with one using default company settings.
        dm = std::make_unique<TDm>(db(), CompanySettings{}, dialogs, clock);
        composeModule(*dm); // the subsystems' rules, as the program composes the module
        dm->openAll();
        return *dm;
    }
    // Posts, expecting the refusal of a required column.
    static QString postError(Dataset& ds) {
        // Returns the `DataError` message, or an empty string when the post succeeds; any other
        // exception type propagates to the test.
        try {
            ds.post();
        } catch (const DataError& e) {
            return e.message();
        }
        return {};
    }
};

TEST_P(TDmTest, OpensEveryTableObjectInTheDeclaredOrder) {
    // The module is built but not composed or opened here, so only `openAll` with a callback opens
    // the tables.
    dm = std::make_unique<TDm>(db(), CompanySettings{}, dialogs, clock);
    QStringList opened;
    // The callback receives each component name as it is opened, which records the opening order.
    dm->openAll([&](const QString& name) { opened << name; });
    const QStringList expected{"Classe",    "Parametro", "Vigencia_preco", "Preco",
                               "UF",        "Municipio", "Ent_carvao",     "Deposito",
                               "Guia",      "Cotista",   "Irenda",         "IRenda_faixa",
                               "RPA",       "NFE",       "Recibo",         "GCA",
                               "Tbest",     "TbMunic",   "tblempresa",     "Sai_Carvao",
                               "NFS",       "Romaneio",  "TEmpreiteiros",  "TCarvoaria",
                               "TNatureza", "Produto"};
    // The order is compared exactly, not as a set.
    EXPECT_EQ(opened, expected);
    for (const QString& name : expected)
        EXPECT_TRUE(dm->table(name).isOpen()) << name.toStdString();
    // An unknown component name throws, whereas an unknown data source name gives `nullptr`.
    EXPECT_THROW(dm->table("Inexistente"), DataError);

    // Each data source name maps to a table object of a different name; the pointer must be the
    // very object `table()` returns.
    const std::pair<const char*, const char*> sources[] = {
        {"Ds_municipios", "Municipio"},
        {"dsest", "Tbest"},
        {"DS_munic", "TbMunic"},
        {"DS_empresa", "tblempresa"},
        {"Ds_NFS", "NFS"},
        {"Ds_Empreiteiros", "TEmpreiteiros"},
        {"Ds_carvoaria", "TCarvoaria"},
        {"Ds_Natureza", "TNatureza"},
        {"Ds_ent_carvao", "Ent_carvao"},
    };
    for (const auto& [source, table] : sources)
        EXPECT_EQ(dm->dataSource(source), &dm->table(table)) << source;
    // `dsNaturezaPesq` exists as a data source but is not among the table objects listed above.
    EXPECT_NE(dm->dataSource("dsNaturezaPesq"), nullptr);
    // `tblempresa` exposes a single field, `NOM_EMPRESA`.
    EXPECT_EQ(dm->tblempresa().fields().size(), 1);
    EXPECT_EQ(dm->tblempresa().fields().first()->name(), "NOM_EMPRESA");
}

// Names, data sources and master links all come from the one declaration.
TEST_P(TDmTest, TheDeclarationGivesEveryObjectItsSourcesAndMaster) {
    // The module is composed and opened before the declaration is walked.
    open();
    QStringList atStartup;
    // The test walks the declaration itself, so adding an entry is checked with no change to the
    // test.
    for (const TableObjectDecl& decl : TDm::declaration()) {
        SCOPED_TRACE(decl.component.toStdString());
        Dataset& t = dm->table(decl.component);
        EXPECT_EQ(t.name(), decl.component);
        // After `open()`, only the entries marked `atStartup` are open.
        EXPECT_EQ(t.isOpen(), decl.atStartup);
        EXPECT_FALSE(decl.sources.isEmpty());
        for (const QString& source : decl.sources)
            EXPECT_EQ(dm->dataSource(source), &t) << source.toStdString();
        // An empty `master` in the declaration means the object has no master and reports
        // `nullptr`.
        EXPECT_EQ(t.master(), decl.master.isEmpty() ? nullptr : &dm->table(decl.master));
        if (decl.atStartup) atStartup << decl.component;
    }
    // `tableObjectNames` lists the start-up components in declaration order.
    EXPECT_EQ(TDm::tableObjectNames(), atStartup);
    EXPECT_EQ(dm->dataSource("Ds_inexistente"), nullptr);
}

// Each case removes one column or one table. `openAll` then throws, and its callback has already
// reported the failing object, so the last name seen is that component.
TEST_P(TDmTest, AnOutdatedDatabaseFailsAtTheTableThatLacksAColumn) {
    const std::pair<const char*, const char*> cases[] = {
        {"ALTER TABLE classe DROP COLUMN Vlr_taxa", "Classe"},
        {"ALTER TABLE ent_carvao DROP COLUMN Vlr_frete", "Ent_carvao"},
        {"ALTER TABLE nfe DROP COLUMN Obs7", "NFE"}, // a detail, whose rows are read later
        {"DROP TABLE produto", "Produto"},
    };
    for (const auto& [change, component] : cases) {
        SCOPED_TRACE(change);
        // A fresh database per case, so earlier removals do not pile up.
        TestDatabase outdated(GetParam(), Setup::TablesOnly);
        exec(outdated.db(), change);
        // The module is not composed here; opening alone must detect the missing column.
        TDm module(outdated.db(), CompanySettings{}, dialogs, clock);
        QString last;
        EXPECT_THROW(module.openAll([&](const QString& name) { last = name; }), DataError);
        EXPECT_EQ(last, component);
    }
}

// Each component sets its own `Fato`: "EF" for `Ent_carvao`, "SC" for `Sai_Carvao`.
TEST_P(TDmTest, NewEntriesAndExitsCarryTheirDefaults) {
    open();
    for (const auto& [component, fato] : {std::pair{"Ent_carvao", "EF"}, std::pair{"Sai_Carvao", "SC"}}) {
        SCOPED_TRACE(component);
        Dataset& ds = dm->table(component);
        // Inserting fills the defaults; nothing is set by hand.
        ds.insert();
        const std::pair<const char*, QVariant> defaults[] = {
            {"Fato", fato},
            {"Dat_nf_avulsa", QDateTime(QDate(2026, 6, 1), QTime(0, 0))},
            {"Cod_aut_desmate", "0"},
            {"Nom_cotista", " "},
            {"DES_CLASSE", "EUCALIPTO"},
            {"NRO_PLACA", "   -"},
            {"NRO_NF_AVULSA", "0"},
            {"DES_DEPOSITO", "GERAL"},
            {"END_PAIS_MOTORISTA", "BRASIL"},
            {"END_PAIS_COD_MOTORISTA", "1058"},
            {"END_PAIS_PRODUTOR", "BRASIL"},
            {"END_PAIS_COD_PRODUTOR", "1058"},
        };
        for (const auto& [column, value] : defaults)
            EXPECT_EQ(ds.value(column), value) << column;
        // These numeric columns default to the double 0.0, not the integer 0.
        for (const char* zero :
             {"QTD_M3_AVULSA", "Vlr_Ree_tx_florestal", "VLR_Ree_ICMS", "Vlr_carga", "QTD_KG_CARGA",
              "Qtd_kg_m3", "VLR_M3", "Vlr_cota", "VLR_NF_AVULSA", "VLR_ICMS_AVULSA", "QTD_KG_BRUTO", "QTD_M3",
              "PER_UMIDADE", "QTD_KG_TARA", "VLR_BONUS"})
            EXPECT_EQ(ds.value(zero), QVariant(0.0)) << zero;
        // The driver name gets no default and stays null.
        EXPECT_TRUE(ds.value("NOM_MOTORISTA").isNull());
        EXPECT_FALSE(ds.isModified()); // an untouched new row is dropped when the window moves on
        // Cancelling leaves no row in the table.
        ds.cancel();
    }
}

TEST_P(TDmTest, EachMovementViewRequiresItsOwnColumns) {
    // Ticket 1 is stored beforehand; the steps post ticket 10.
    insertEntry(db(), 1, "EF");
    open();
    struct Step {
        const char* component;
        const char* column;
        QVariant value;
        const char* refusal; // nullptr: the post succeeds
    };
    // Each refusal names the next missing required column in a fixed order, so each step fills one
    // gap. Clearing `DES_CLASSE` is reported before `Nom_munic_produtor`, so `DES_CLASSE` is
    // checked earlier.
    const Step steps[] = {
        {"Ent_carvao", "NRO_ENTRADA", 10, "Field 'Num_cota' must have a value"},
        {"Ent_carvao", "Num_cota", 3, "Field 'Cod_uf_produtor' must have a value"},
        {"Ent_carvao", "Cod_uf_produtor", "MG", "Field 'Nom_munic_produtor' must have a value"},
        {"Ent_carvao", "DES_CLASSE", QVariant(), "Field 'DES_CLASSE' must have a value"},
        {"Ent_carvao", "DES_CLASSE", "EUCALIPTO", "Field 'Nom_munic_produtor' must have a value"},
        {"Ent_carvao", "Nom_munic_produtor", "BETIM", nullptr},
        {"Sai_Carvao", "Nom_cotista", "X", "Field 'NRO_ENTRADA' must have a value"},
        {"Sai_Carvao", "NRO_ENTRADA", 10, nullptr}, // the same ticket as an exit is another truckload
        {"NFE", "Nro_nfe", 1, "Field 'Nro_selo' must have a value"},
        {"NFE", "Nro_selo", 5, "Field 'Nro_guia' must have a value"},
        {"NFE", "Nro_guia", 6, "Field 'Qtd_m3' must have a value"},
        {"NFE", "Qtd_m3", 20.0, "Field 'Vlr_m3' must have a value"},
        {"NFE", "Vlr_m3", 80.0, nullptr},
        {"NFS", "Nro_nfe", 2, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.component << "." << s.column);
        Dataset& ds = dm->table(s.component);
        // A refused post leaves the row in editing, so the next step continues it; after a success
        // the next step inserts a new row.
        if (!ds.isEditing()) ds.insert();
        ds.setValue(s.column, s.value);
        EXPECT_EQ(postError(ds), s.refusal ? QString(s.refusal) : QString());
        // The dataset is still editing exactly when the post was refused.
        EXPECT_EQ(ds.isEditing(), s.refusal != nullptr);
    }
    // Ticket 10 is now stored twice in `ent_carvao`: once as an entry and once as an exit.
    EXPECT_EQ(countRows(db(), "ent_carvao", "NRO_ENTRADA = 10"), 2);
    // Each invoice took the ticket and `Fato` of its master: `NFE` got "EF" and `NFS` got "SC".
    EXPECT_EQ(countRows(db(), "nfe", "Nro_entrada = 10 AND Fato = 'EF'"), 1);
    EXPECT_EQ(countRows(db(), "nfe", "Nro_entrada = 10 AND Fato = 'SC'"), 1);
}

// The second attempt repeats `Fato` and `NRO_ENTRADA`. The database's key violation comes back as
// a message naming the table and key columns.
TEST_P(TDmTest, PostedEntryIsRereadAndADuplicateTicketRefused) {
    open();
    Dataset& entries = dm->Ent_carvao();
    for (int attempt = 0; attempt < 2; ++attempt) {
        entries.insert();
        entries.setValue("NRO_ENTRADA", 10);
        entries.setValue("Num_cota", 3);
        entries.setValue("Cod_uf_produtor", "MG");
        entries.setValue("Nom_munic_produtor", "BETIM");
        if (attempt == 0) {
            entries.post();
            // After a post the dataset is back in `Browse`, with the stored row reread.
            EXPECT_EQ(entries.state(), DatasetState::Browse);
            EXPECT_EQ(entries.field("NRO_ENTRADA").asInteger(), 10);
            // The `Nom_cotista` default of one space, set at insert, survives the reread.
            EXPECT_EQ(entries.value("Nom_cotista"), QVariant(" "));
        } else {
            EXPECT_EQ(postError(entries),
                      "Já existe um registro com a mesma chave em ent_carvao (Fato, NRO_ENTRADA).");
            // The refused row stays in `Insert` with its values, so the user can correct it.
            EXPECT_EQ(entries.state(), DatasetState::Insert);
        }
    }
    // Only the first attempt reached the table.
    EXPECT_EQ(countRows(db(), "ent_carvao"), 1);
}

// An entry or exit cannot be deleted while an invoice of its own `Fato` and ticket exists; an
// invoice of the other kind does not block the delete. A refusal shows a warning and throws
// `Abort`.
TEST_P(TDmTest, MovementWithAnInvoiceOfItsKindCannotBeDeleted) {
    const QString entryRefusal = "Entrada não pode ser excluida\nExite nota fiscal para entrada";
    const QString exitRefusal = "Saida não pode ser excluida\nExite nota fiscal para entrada";
    struct Case {
        const char* component;
        int ticket;
        const char* invoiceFato; // nullptr: no invoice
        QString refusal;         // empty: deleted
    };
    const Case cases[] = {
        {"Ent_carvao", 1, nullptr, {}},       {"Ent_carvao", 2, "EF", entryRefusal},
        {"Ent_carvao", 3, "SC", {}}, // the exit 3 has the invoice
        {"Sai_Carvao", 4, "SC", exitRefusal}, {"Sai_Carvao", 5, "EF", {}},
    };
    for (const Case& c : cases) {
        // Each ticket is stored with the `Fato` of its component and a driver name, used to check
        // that a refused row stays intact.
        insertEntry(db(), c.ticket, QString(c.component) == "Ent_carvao" ? "EF" : "SC",
                    {{"NOM_MOTORISTA", "JOSE"}});
        // The invoice number is 100 plus the ticket, for example 102 for ticket 2.
        if (c.invoiceFato) insertInvoice(db(), c.ticket, c.invoiceFato, 100 + c.ticket);
    }
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticket);
        // Messages are cleared per case, so each case sees only its own warning.
        dialogs.clear();
        Dataset& ds = dm->table(c.component);
        ASSERT_TRUE(ds.locate({"NRO_ENTRADA"}, {c.ticket}));
        if (c.refusal.isEmpty()) {
            ds.remove();
            EXPECT_TRUE(dialogs.messages.isEmpty());
            // After the delete the current row is another one, not the deleted ticket.
            EXPECT_NE(ds.value("NRO_ENTRADA"), QVariant(c.ticket));
        } else {
            EXPECT_THROW(ds.remove(), Abort);
            EXPECT_EQ(dialogs.messages, QList<Message>({{MessageKind::Warning, c.refusal}}));
            EXPECT_EQ(ds.field("NRO_ENTRADA").asInteger(), c.ticket);
            EXPECT_EQ(ds.field("NOM_MOTORISTA").asString(), "JOSE");
        }
        // Refused cases leave their one row stored; deleted ones leave none.
        EXPECT_EQ(countRows(db(), "ent_carvao", "NRO_ENTRADA = ?", {c.ticket}), c.refusal.isEmpty() ? 0 : 1);
    }
}

// A state with municipalities, or a contractor with kilns, cannot be deleted, whether through
// `UF`, `Tbest` or `TEmpreiteiros`. An empty state or contractor is removed without any message.
TEST_P(TDmTest, StateWithMunicipalitiesAndContractorWithKilnsAreKept) {
    insertState(db(), "MG");
    insertState(db(), "SP");
    insertMunicipality(db(), "MG", "BETIM");
    insertContractor(db(), "C1");
    insertContractor(db(), "C2");
    insertKiln(db(), "C1", "K1");
    open();
    const QString stateRefusal =
        " Não é possível excluir estado que tem municipio cadastrado. Exclua primeiro os municipios.";
    const QString contractorRefusal =
        " Não é possível excluir Empreiteiro que tem Carvoaria cadastrado. Exclua primeiro as Carvoarias.";
    struct Case {
        const char* component;
        const char* column;
        const char* key;
        QString refusal;
    };
    const Case cases[] = {
        {"UF", "COD_UF", "MG", stateRefusal},
        {"Tbest", "COD_UF", "MG", stateRefusal},
        {"TEmpreiteiros", "Codigo", "C1", contractorRefusal},
        {"TEmpreiteiros", "Codigo", "C2", {}},
        {"UF", "COD_UF", "SP", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.component << " " << c.key);
        dialogs.clear();
        Dataset& ds = dm->table(c.component);
        ASSERT_TRUE(ds.locate({c.column}, {c.key}));
        // For the `Tbest` case, `UF` is moved to the same state before the removal is tried.
        if (QString(c.component) == "Tbest") dm->UF().locate({"COD_UF"}, {c.key});
        if (c.refusal.isEmpty()) {
            ds.remove();
            EXPECT_TRUE(dialogs.messages.isEmpty());
        } else {
            EXPECT_THROW(ds.remove(), Abort);
            EXPECT_EQ(dialogs.messages, QList<Message>({{MessageKind::Warning, c.refusal}}));
            EXPECT_EQ(ds.field(c.column).asString(), c.key);
        }
    }
    // Of MG and SP only MG remains; of C1 and C2 only C1.
    EXPECT_EQ(countRows(db(), "uf"), 1);
    EXPECT_EQ(countRows(db(), "empreteiros"), 1);
}

TEST_P(TDmTest, NewMunicipalityNameMustBeFreeInItsState) {
    insertState(db(), "MG");
    insertState(db(), "SP");
    insertMunicipality(db(), "MG", "BETIM");
    open();
    Dataset& municipalities = dm->Municipio();
    // `add` positions `UF` first; a new municipality takes `COD_UF` from the state `UF` stands on.
    const auto add = [&](const char* uf, const char* name) {
        dm->UF().locate({"COD_UF"}, {uf});
        municipalities.insert();
        EXPECT_EQ(municipalities.field("COD_UF").asString(), uf);
        municipalities.setValue("NOM_MUNICIPIO", name);
        municipalities.post();
    };

    // The refusal throws `Abort` with one message and drops the new row, so the list keeps only
    // BETIM.
    EXPECT_THROW(add("MG", "BETIM"), Abort);
    EXPECT_EQ(dialogs.texts(), QStringList({"Já existe municipio com este nome"}));
    EXPECT_EQ(municipalities.state(), DatasetState::Browse);
    EXPECT_EQ(municipalities.cachedRowCount(), 1); // the list without the refused row
    add("MG", "CONTAGEM");
    // The same name is accepted in another state.
    add("SP", "BETIM");
    // The one stored row plus two accepted inserts gives three.
    EXPECT_EQ(countRows(db(), "municipio"), 3);

    // Renaming a stored municipality to a taken name is not checked.
    dm->UF().locate({"COD_UF"}, {"MG"});
    ASSERT_TRUE(municipalities.locate({"NOM_MUNICIPIO"}, {"CONTAGEM"}));
    municipalities.setValue("NOM_MUNICIPIO", "BETIM");
    municipalities.post();
    // The rename goes through, leaving two BETIMs in MG.
    EXPECT_EQ(countRows(db(), "municipio", "COD_UF = 'MG' AND NOM_MUNICIPIO = 'BETIM'"), 2);
    // The rename adds no message.
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_P(TDmTest, NewPricePeriodBandAndTaxTableDefaults) {
    open();
    dm->Vigencia_preco().insert();
    // A new period starts at the clock's full instant, time of day included.
    EXPECT_EQ(dm->Vigencia_preco().value("DAT_INICIO_VIG"), QVariant(kNow));
    dm->Vigencia_preco().post();

    dm->Preco().insert();
    // A new band starts at the same instant.
    EXPECT_EQ(dm->Preco().value("DAT_INICIO_VIG"), QVariant(kNow));
    dm->Preco().setValue("MAX_FAIXA", 1000);
    dm->Preco().setValue("VLR_M3", 85.0);
    dm->Preco().post();

    // The time of day is stored with the period and still links its bands.
    dm->Vigencia_preco().close();
    // Closing and reopening reread the period from the database.
    dm->Vigencia_preco().open();
    EXPECT_EQ(dm->Vigencia_preco().value("DAT_INICIO_VIG"), QVariant(kNow));
    // The band is still linked to the reread period.
    EXPECT_EQ(dm->Preco().cachedRowCount(), 1);

    dm->Irenda().insert();
    // The tax table's social security percentage defaults to 0.0.
    EXPECT_EQ(dm->Irenda().value("Per_seg_social_jur"), QVariant(0.0));
}

TEST_P(TDmTest, NewReceiptAndFreightPaymentComeFromTheCurrentEntry) {
    // Ticket 1 carries driver data and quantities; ticket 2 carries none.
    insertEntry(db(), 1, "EF",
                {{"CGCCPF_MOTORISTA", "12345678909"},
                 {"NOM_MOTORISTA", "JOAO DA SILVA"},
                 {"END_MOTORISTA", "RUA DAS FLORES 10"},
                 {"NUN_MOTORISTA", "SETE LAGOAS"},
                 {"UF_MOTORISTA", "MG"},
                 {"Num_cota", 12.0},
                 {"QTD_M3", 45.5}});
    insertEntry(db(), 2, "EF");
    open();

    Dataset& receipt = dm->Recibo();
    // A new receipt copies the key and the payee from the entry that `Ent_carvao` stands on; its
    // date comes from the clock.
    receipt.insert();
    const std::pair<const char*, QVariant> receiptValues[] = {
        {"Nro_entrada", 1},
        {"Fato", "EF"},
        {"Data", kNow},
        {"Cpf", "12345678909"},
        {"Nome", "JOAO DA SILVA"},
        {"Endereco", "RUA DAS FLORES 10"},
        {"Cidade", "SETE LAGOAS"},
        {"Uf", "MG"},
    };
    for (const auto& [column, value] : receiptValues)
        EXPECT_EQ(receipt.value(column), value) << column;
    receipt.setValue("Vlr_bruto", 500.0);
    // The posted receipt keeps the copied key and name in the database.
    receipt.post();
    EXPECT_EQ(countRows(db(), "recibo", "Nro_entrada = 1 AND Fato = 'EF' AND Nome = 'JOAO DA SILVA'"), 1);

    Dataset& rpa = dm->RPA();
    // A new freight payment copies the same payee plus the quota and volume, and fills the fixed
    // unit and description.
    rpa.insert();
    const std::pair<const char*, QVariant> rpaValues[] = {
        {"Nro_entrada", 1},
        {"Fato", "EF"},
        {"Dat_rpa", kNow},
        {"Cpf_rpa", "12345678909"},
        {"Nom_rpa", "JOAO DA SILVA"},
        {"End_rpa", "RUA DAS FLORES 10"},
        {"Cidade_rpa", "SETE LAGOAS"},
        {"Est_rpa", "MG"},
        {"Num_cota", 12.0},
        {"Qtd_dependentes", 0},
        {"Vlr_rpa", 0.0},
        {"Vlr_ir", 0.0},
        {"Qtd_m3", 45.5},
        {"Unidade", "M3"},
        {"Vlr_unit", 0.0},
        {"Descricao", "FRETE DE CARVAO VEGETAL "},
        {"Perc_ir", 0.0},
        {"Abastecimento", 0.0},
        {"Adiantamento", 0.0},
        {"Vlr_outros", 0.0},
    };
    for (const auto& [column, value] : rpaValues)
        EXPECT_EQ(rpa.value(column), value) << column;
    // The freight payment is cancelled, so no row is stored.
    rpa.cancel();

    // `next` moves `Ent_carvao` from ticket 1 to ticket 2.
    dm->Ent_carvao().next();
    receipt.insert();
    EXPECT_EQ(receipt.value("Nro_entrada"), QVariant(2));
    // The payee columns are null, not carried over from the previous receipt.
    for (const char* payee : {"Cpf", "Nome", "Endereco", "Cidade", "Uf"})
        EXPECT_TRUE(receipt.value(payee).isNull()) << payee;
}

// The company's code follows the state table; an entry's codes follow the entry's own states, so a
// stored entry shows them whatever state the lists stand on.
TEST_P(TDmTest, MunicipalityCodesOfTheCompanyAndOfTheEntries) {
    insertState(db(), "MG");
    insertState(db(), "SP");
    insertMunicipality(db(), "MG", "SANTA RITA", "3100001");
    insertMunicipality(db(), "MG", "BETIM", "3100002");
    insertMunicipality(db(), "SP", "SANTA RITA", "3500001");
    // The company's municipality is stored by name only, and SANTA RITA exists in both states.
    exec(db(), "UPDATE parametro SET END_EMPRESA_nom_MUNIC = 'SANTA RITA'");
    insertEntry(db(), 1, "EF",
                {{"Cod_uf_produtor", "SP"},
                 {"Nom_munic_produtor", "SANTA RITA"},
                 {"UF_MOTORISTA", "MG"},
                 {"NUN_MOTORISTA", "BETIM"}});
    // The exit reuses ticket 1 with its own producer state and municipality.
    insertEntry(db(), 1, "SC", {{"Cod_uf_produtor", "MG"}, {"Nom_munic_produtor", "BETIM"}});
    insertEntry(db(), 2, "EF", {{"Nom_munic_produtor", "BETIM"}}); // no state: no code
    open();
    struct Case {
        const char* uf;
        const char* component;
        int ticket;
        const char* lookup;
        QVariant code;
    };
    // `Parametro` follows `UF`: MG gives 3100001 and SP gives 3500001. The entry codes do not
    // change with `UF`. Ticket 2 has no producer state, so its code is null.
    const Case cases[] = {
        {"MG", "Parametro", 0, "CodMun", "3100001"},      {"SP", "Parametro", 0, "CodMun", "3500001"},
        {"MG", "Ent_carvao", 1, "CodMunProd", "3500001"}, {"SP", "Ent_carvao", 1, "CodMunProd", "3500001"},
        {"MG", "Ent_carvao", 1, "CodMunMot", "3100002"},  {"SP", "Ent_carvao", 1, "CodMunMot", "3100002"},
        {"SP", "Sai_Carvao", 1, "CodMunProd", "3100002"}, {"MG", "Ent_carvao", 2, "CodMunProd", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.uf << " " << c.component << " " << c.ticket << " " << c.lookup);
        ASSERT_TRUE(dm->UF().locate({"COD_UF"}, {c.uf}));
        Dataset& table = dm->table(c.component);
        // `Parametro` has no ticket (0), so no row is located for it.
        if (c.ticket) ASSERT_TRUE(table.locate({"NRO_ENTRADA"}, {c.ticket}));
        Field& f = table.field(c.lookup);
        EXPECT_TRUE(f.isLookup());
        // Both sides are compared as strings, so a null code must come out as an empty string.
        EXPECT_EQ(f.value().toString(), c.code.toString());
    }
}

TEST_P(TDmTest, DetailsFollowTheirMasters) {
    insertState(db(), "MG");
    insertState(db(), "SP");
    insertMunicipality(db(), "MG", "BETIM");
    insertMunicipality(db(), "SP", "SANTOS");
    insertContractor(db(), "C1");
    insertContractor(db(), "C2");
    insertKiln(db(), "C2", "K9");
    insertEntry(db(), 4, "EF");
    insertEntry(db(), 4, "SC");
    insertInvoice(db(), 4, "EF", 40);
    insertInvoice(db(), 4, "SC", 41);
    open();

    // `TbMunic` follows `Tbest`, so SP shows SANTOS.
    ASSERT_TRUE(dm->Tbest().locate({"COD_UF"}, {"SP"}));
    EXPECT_EQ(dm->TbMunic().value("NOM_MUNICIPIO"), QVariant("SANTOS"));
    EXPECT_THROW(dm->TbMunic().insert(), DataError); // read-only view

    // The first contractor, C1, has no kilns; `next` moves to C2, whose kiln is K9.
    EXPECT_TRUE(dm->TCarvoaria().isEmpty());
    dm->TEmpreiteiros().next();
    EXPECT_EQ(dm->TCarvoaria().value("Carvoaria"), QVariant("K9"));
    dm->TCarvoaria().insert();
    // A new kiln takes its contractor from the master's current row.
    EXPECT_EQ(dm->TCarvoaria().value("Empreteiro"), QVariant("C2"));
    dm->TCarvoaria().cancel();

    // Ticket 4 exists as both entry and exit. Each invoice view shows the invoice of its master's
    // `Fato`: 40 for "EF", 41 for "SC".
    EXPECT_EQ(dm->NFE().value("Nro_nfe"), QVariant(40));
    EXPECT_EQ(dm->NFS().value("Nro_nfe"), QVariant(41));
    // `NFS` holds one row, so the "EF" invoice is not listed under the exit.
    EXPECT_EQ(dm->NFS().recordCount(), 1);
}

// Two windows share a table object: the first to go leaves the object open with the row the other one
// stands on, even an edited row not yet saved; the last one closes it.
TEST_P(TDmTest, ATableObjectClosesWithItsLastLease) {
    insertRow(db(), "classe", {{"DES_CLASSE", "ACACIA"}, {"Vlr_taxa", 1.0}});
    insertRow(db(), "classe", {{"DES_CLASSE", "EUCALIPTO"}, {"Vlr_taxa", 2.0}});
    // The module is not opened here, so `Classe` starts closed and only leases open it.
    dm = std::make_unique<TDm>(db(), CompanySettings{}, dialogs, clock);
    Dataset& classes = dm->Classe();
    EXPECT_FALSE(classes.isOpen());
    // Leasing by name opens the object; leasing the dataset itself adds a second holder.
    TableLease first = dm->lease("Classe");
    EXPECT_TRUE(classes.isOpen());
    TableLease second = dm->lease(classes);
    // A lease is shared while another lease holds the same object.
    EXPECT_TRUE(first.isShared());
    ASSERT_TRUE(classes.locate({"DES_CLASSE"}, {"EUCALIPTO"}));
    // The edit is not posted.
    classes.setValue("Vlr_taxa", 9.0);

    // Releasing the same lease twice counts once, leaving the second lease's count of 1.
    first.release();
    first.release(); // a released lease counts no more
    EXPECT_EQ(dm->leaseCount(classes), 1);
    EXPECT_FALSE(second.isShared());
    ASSERT_TRUE(classes.isOpen());
    EXPECT_EQ(classes.state(), DatasetState::Edit);
    EXPECT_EQ(classes.value("DES_CLASSE"), QVariant("EUCALIPTO"));
    EXPECT_EQ(classes.value("Vlr_taxa"), QVariant(9.0));
    // `refresh` leaves the unposted edit in place.
    second.refresh(); // the row being edited is not written or dropped by a reread
    EXPECT_EQ(classes.state(), DatasetState::Edit);
    EXPECT_EQ(classes.value("Vlr_taxa"), QVariant(9.0));

    {
        // The moved-from lease holds nothing; the lease destroyed at the end of the block is the
        // last one and closes the object.
        TableLease moved = std::move(second);
        EXPECT_FALSE(bool(second));
        EXPECT_TRUE(classes.isOpen());
    }
    EXPECT_FALSE(classes.isOpen());
    // The database still has 2.0: closing dropped the edited 9.0 without saving it.
    EXPECT_EQ(scalar(db(), "SELECT Vlr_taxa FROM classe WHERE DES_CLASSE = 'EUCALIPTO'").toDouble(), 2.0);
}

// What the module opened at start-up stays open whatever the windows release; a window's reread shows
// what others saved and keeps its row.
TEST_P(TDmTest, TheModulesOwnLeaseKeepsItsObjectsOpen) {
    for (const char* name : {"ACACIA", "EUCALIPTO", "PINUS"})
        insertRow(db(), "classe", {{"DES_CLASSE", name}});
    // `open()` takes the module's own lease on each start-up object.
    open();
    Dataset& classes = dm->Classe();
    EXPECT_EQ(dm->leaseCount(classes), 1);
    TableLease window = dm->lease("Classe");
    EXPECT_FALSE(window.isShared()); // the module is no window
    ASSERT_TRUE(classes.locate({"DES_CLASSE"}, {"EUCALIPTO"}));
    // A row is inserted behind the module's back; `refresh` then shows four rows and stays on
    // EUCALIPTO.
    insertRow(db(), "classe", {{"DES_CLASSE", "ANGICO"}});
    window.refresh();
    EXPECT_EQ(classes.value("DES_CLASSE"), QVariant("EUCALIPTO"));
    EXPECT_EQ(classes.cachedRowCount(), 4);
    window.release();
    // The module's lease keeps the object open with its current row after the window's lease is
    // gone.
    EXPECT_TRUE(classes.isOpen());
    EXPECT_EQ(classes.value("DES_CLASSE"), QVariant("EUCALIPTO"));

    dm->openAll(); // again: no second lease of the module
    EXPECT_EQ(dm->leaseCount(classes), 1);
    // Leasing an unknown name throws.
    EXPECT_THROW(dm->lease("Inexistente"), DataError);
}

TEST_P(TDmTest, ModuleQueries) {
    insertRow(db(), "Naturezas", {{"Codigo", "5101"}, {"Nome", "VENDA"}});
    insertRow(db(), "Naturezas", {{"Codigo", "1101"}, {"Nome", "COMPRA"}});
    open();
    // With no `gca` rows the lot query gives 0. It reads the database on each call, so no reopen
    // is needed.
    EXPECT_EQ(dm->qenumlote(), 0);
    insertRow(db(), "gca", {{"Lote", 7}});
    insertRow(db(), "gca", {{"Lote", 3}});
    // The query returns the greatest lot, 7, not the last one inserted, 3.
    EXPECT_EQ(dm->qenumlote(), 7);

    const QList<QPair<QString, QString>> natures{{"1101", "COMPRA"}, {"5101", "VENDA"}};
    // The natures come back ordered by `Codigo`, so 1101 precedes 5101 although it was inserted
    // second.
    EXPECT_EQ(dm->qryNaturezaPesq(), natures);
    Dataset& search = *dm->dataSource("dsNaturezaPesq");
    search.open();
    EXPECT_EQ(search.value("Codigo"), QVariant("1101"));
    // The search data source is read-only, so `insert` throws.
    EXPECT_THROW(search.insert(), DataError);

    // The check looks up the state and name in the database on each call: false before the insert,
    // true after it.
    EXPECT_FALSE(dm->qevemunicipio("MG", "BETIM"));
    insertMunicipality(db(), "MG", "BETIM");
    EXPECT_TRUE(dm->qevemunicipio("MG", "BETIM"));
}

} // namespace

BRASALIS_INSTANTIATE_BACKENDS(TDmTest);
