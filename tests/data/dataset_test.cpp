// The table object on real databases: navigation held in memory and by keyset, editing, keys,
// required columns, master-detail and typed text.
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "data/schemaddl.h"

#include "support/builders.h"
#include "support/printers.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::data;
using namespace brasalis::test;

namespace {

// Builds the invoice view on table nfe, ordered by Nro_entrada and then Fato. With an empty fato
// there is no filter, so every invoice shows. With a value such as "EF", only rows whose Fato
// equals it are held.
DatasetOptions invoiceView(const QString& fato = {}) {
    DatasetOptions o;
    o.name = "NFE";
    o.table = "nfe";
    if (!fato.isEmpty()) {
        o.filterColumn = "Fato";
        o.filterValue = fato;
    }
    o.order = {"Nro_entrada", "Fato"};
    return o;
}

// Every test of this suite runs on each backend, with the rows held in memory and navigated by keyset.
class DatasetModeTest : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
  protected:
    // Each test starts from a database for the backend named by the first parameter and adds the
    // rows it needs.
    TestDatabase t{std::get<0>(GetParam()), Setup::TablesOnly};
    // The second parameter picks between rows held in memory (false) and keyset navigation (true).
    // It is passed to entryView, and the instantiation names it "_held" or "_keyset".
    bool keyset() const { return std::get<1>(GetParam()); }
    QSqlDatabase db() const { return t.db(); }
    // The entry number of the current row. Tests compare it after each move to learn where the
    // table object stands.
    int ticket(Dataset& ds) { return ds.field("NRO_ENTRADA").asInteger(); }
};

// Suite for behaviour that does not depend on the navigation mode, so it is run once per backend
// only.
class DatasetTest : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QSqlDatabase db() const { return t.db(); }
};

// Eight rows go in, but only the five "EF" rows belong to the view. The three "SC" rows, including
// ticket 6, must never show, whatever order they were inserted in.
TEST_P(DatasetModeTest, NavigatesTheRowsOfItsMovementKindInTicketOrder) {
    for (int n : {3, 1, 5, 2, 4})
        insertEntry(db(), n, "EF");
    for (int n : {0, 2, 6})
        insertEntry(db(), n, "SC");

    enum Action { Open, First, Prior, Next, Last, Locate };
    // One scripted move and the state expected after it. arg is used only by Locate; ticket, bof
    // and eof are checked after every step.
    struct Step {
        Action action;
        int arg;
        int ticket;
        bool bof, eof;
    };
    // Trace of the script: Open lands on 1 with bof set, and Prior there stays on 1. Last lands on
    // 5 and already sets eof. A further Next stays there. Prior clears eof, and a Prior past 1
    // sets bof again. Locate 4 moves to 4. Locate 6 fails and leaves the row at 4.
    const Step script[] = {
        {Open, 0, 1, true, false},    {Prior, 0, 1, true, false},  {Next, 0, 2, false, false},
        {Next, 0, 3, false, false},   {Last, 0, 5, false, true},   {Next, 0, 5, false, true},
        {Prior, 0, 4, false, false},  {Prior, 0, 3, false, false}, {Prior, 0, 2, false, false},
        {Prior, 0, 1, false, false},  {Prior, 0, 1, true, false},  {Locate, 4, 4, false, false},
        {Locate, 6, 4, false, false}, // 6 exists only as an exit
        {First, 0, 1, true, false},   {Next, 0, 2, false, false},
    };
    Dataset ds(db(), entryView(keyset()));
    for (const Step& s : script) {
        // The step index comes from pointer arithmetic on the script array, so a failure names the
        // step that broke.
        SCOPED_TRACE(::testing::Message() << "step " << (&s - script));
        switch (s.action) {
        case Open:
            ds.open();
            break;
        case First:
            ds.first();
            break;
        case Prior:
            ds.prior();
            break;
        case Next:
            ds.next();
            break;
        case Last:
            ds.last();
            break;
        case Locate:
            // locate returns whether a row matched. Only 6 is absent from the view, since it
            // exists only as an "SC" row.
            EXPECT_EQ(ds.locate({"NRO_ENTRADA"}, {s.arg}), s.arg != 6);
            break;
        }
        EXPECT_EQ(ticket(ds), s.ticket);
        EXPECT_EQ(ds.bof(), s.bof);
        EXPECT_EQ(ds.eof(), s.eof);
    }
    // Five, not eight: the count covers only rows of the view's movement kind.
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.field("Fato").asString(), "EF");
}

// Three rows share Lote 2, so the order alone does not separate them. Navigation must still visit
// each of them exactly once in either direction.
TEST_P(DatasetModeTest, WalksEveryRowOfANonUniqueOrderBothWays) {
    for (int lote : {2, 1, 2, 3, 2})
        insertRow(db(), "gca", {{"Lote", lote}});
    DatasetOptions o;
    o.table = "gca";
    o.order = {"LOTE"};
    o.keyset = keyset();
    Dataset ds(db(), o);
    ds.open();

    QList<int> lotes;
    for (; !ds.eof(); ds.next()) {
        lotes << ds.field("Lote").asInteger();
        // setValue puts the row into Edit and next() posts it. The rows are therefore stamped 1 to
        // 5 in the order the forward walk met them.
        ds.setValue("Num_ini", int(lotes.size())); // numbers the rows as met; next() posts
    }
    EXPECT_EQ(lotes, QList<int>({1, 2, 2, 2, 3}));
    QList<int> backward;
    // Walking back from the last row and prepending must rebuild 1..5. That holds only if backward
    // navigation meets the three equal Lote rows in the same order as forward navigation, with
    // none skipped or repeated.
    for (ds.last(); !ds.bof(); ds.prior())
        backward.prepend(ds.field("Num_ini").asInteger());
    EXPECT_EQ(backward, QList<int>({1, 2, 3, 4, 5}));
}

// The only row is an "SC" exit, so the "EF" view opens empty. next and prior must not throw, and
// fields read as null.
TEST_P(DatasetModeTest, EmptyViewHasNoCurrentRow) {
    insertEntry(db(), 1, "SC");
    Dataset ds(db(), entryView(keyset()));
    ds.open();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.bof());
    EXPECT_TRUE(ds.eof());
    ds.next();
    ds.prior();
    EXPECT_TRUE(ds.field("NRO_ENTRADA").value().isNull());
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_FALSE(ds.locate({"NRO_ENTRADA"}, {1}));
}

// Between setValue and post, another connection changes NOM_MOTORISTA. After post the database
// still has MARIA, which shows the update wrote only QTD_M3. The field also reads MARIA, so the
// posted row is read back.
TEST_P(DatasetModeTest, PostWritesOnlyTheChangedColumnsAndCancelRestores) {
    insertEntry(db(), 1, "EF", {{"NOM_MOTORISTA", "JOSE"}, {"QTD_M3", 10.0}});
    Dataset ds(db(), entryView(keyset()));
    ds.open();

    ds.setValue("QTD_M3", 12.5);
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    exec(db(), "UPDATE ent_carvao SET NOM_MOTORISTA = 'MARIA'"); // another station, another column
    ds.post();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(scalar(db(), "SELECT QTD_M3 FROM ent_carvao").toDouble(), 12.5);
    EXPECT_EQ(scalar(db(), "SELECT NOM_MOTORISTA FROM ent_carvao").toString(), "MARIA");
    EXPECT_EQ(ds.field("NOM_MOTORISTA").asString(), "MARIA");

    ds.setValue("QTD_M3", 99.0);
    // cancel restores the last posted value, 12.5, not the 10.0 the row was opened with. The
    // database is left untouched.
    ds.cancel();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.field("QTD_M3").asFloat(), 12.5);
    EXPECT_EQ(scalar(db(), "SELECT QTD_M3 FROM ent_carvao").toDouble(), 12.5);
}

// The new row sorts between 5 and 9, so after posting 7, next reaches 9 and two priors reach 5.
// Cancelling the second insert returns to 5 and leaves the count at 3.
TEST_P(DatasetModeTest, InsertedRowTakesItsPlaceInTheOrder) {
    insertEntry(db(), 5, "EF");
    insertEntry(db(), 9, "EF");
    Dataset ds(db(), entryView(keyset()));
    ds.open();

    ds.insert();
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds.field("Fato").asString(), "EF"); // the view's movement kind
    ds.setValue("NRO_ENTRADA", 7);
    ds.post();
    EXPECT_EQ(ticket(ds), 7);
    EXPECT_EQ(countRows(db(), "ent_carvao", "NRO_ENTRADA = 7 AND Fato = 'EF'"), 1);
    ds.next();
    EXPECT_EQ(ticket(ds), 9);
    ds.prior();
    ds.prior();
    EXPECT_EQ(ticket(ds), 5);

    ds.insert();
    ds.setValue("NRO_ENTRADA", 8);
    ds.cancel();
    EXPECT_EQ(ticket(ds), 5);
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(countRows(db(), "ent_carvao"), 3);
}

// The first half shows that moving away from an edited row posts it. The second half shows that
// values set by afterInsert count as defaults: the new row is treated as untouched and dropped on
// first(), and no row 50 appears.
TEST_P(DatasetModeTest, MovingPostsAChangedRowAndDropsAnUntouchedNewOne) {
    insertEntry(db(), 1, "EF");
    insertEntry(db(), 2, "EF");
    Dataset ds(db(), entryView(keyset()));
    ds.open();
    ds.setValue("NOM_MOTORISTA", "ANA");
    ds.next();
    EXPECT_EQ(countRows(db(), "ent_carvao", "NOM_MOTORISTA = 'ANA' AND NRO_ENTRADA = 1"), 1);

    ds.afterInsert = [](Dataset& d) { d.setValue("NRO_ENTRADA", 50); }; // defaults are not a change
    ds.insert();
    ds.first();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(countRows(db(), "ent_carvao"), 2);
}

// With rows 1, 2 and 3, removing 2 moves to 3. Removing 3, now the last, moves back to 1. A row
// being inserted is only abandoned. Removing the final row leaves the view empty, and a further
// remove throws DataError.
TEST_P(DatasetModeTest, RemoveMovesToTheNextRowOrThePriorAfterTheLast) {
    for (int n : {1, 2, 3})
        insertEntry(db(), n, "EF");
    Dataset ds(db(), entryView(keyset()));
    ds.open();

    ds.locate({"NRO_ENTRADA"}, {2});
    // An Abort thrown by beforeDelete propagates out of remove, and neither the row nor the
    // position changes.
    ds.beforeDelete = [](Dataset&) { throw Abort(); };
    EXPECT_THROW(ds.remove(), Abort);
    EXPECT_EQ(ticket(ds), 2);
    EXPECT_EQ(countRows(db(), "ent_carvao"), 3);

    ds.beforeDelete = nullptr;
    ds.remove();
    EXPECT_EQ(ticket(ds), 3);
    ds.remove();
    EXPECT_EQ(ticket(ds), 1);
    ds.insert();
    ds.remove(); // a row being inserted is only abandoned
    EXPECT_EQ(ticket(ds), 1);
    ds.remove();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.bof() && ds.eof());
    EXPECT_EQ(countRows(db(), "ent_carvao"), 0);
    EXPECT_THROW(ds.remove(), DataError);
}

// The key of ent_carvao is (Fato, NRO_ENTRADA), as the message names it. Both a new row and a
// renumbered existing row are refused. The table object keeps its Insert or Edit state so the user
// can correct the number.
TEST_P(DatasetModeTest, DuplicateKeyIsRefusedWithoutASecondRow) {
    insertEntry(db(), 7, "EF");
    insertEntry(db(), 8, "EF");
    const QString message = "Já existe um registro com a mesma chave em ent_carvao (Fato, NRO_ENTRADA).";
    Dataset ds(db(), entryView(keyset()));
    ds.open();

    ds.insert();
    ds.setValue("NRO_ENTRADA", 7);
    try {
        ds.post();
        FAIL() << "posted a duplicate entry";
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(), message);
    }
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(countRows(db(), "ent_carvao", "NRO_ENTRADA = 7"), 1);
    ds.cancel();

    ds.locate({"NRO_ENTRADA"}, {8});
    ds.setValue("NRO_ENTRADA", 7);
    try {
        ds.post();
        FAIL() << "renumbered onto an existing entry";
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(), message);
    }
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(countRows(db(), "ent_carvao", "NRO_ENTRADA = 8"), 1);
}

// Invoice 100 already exists in series "1". The loop posts 100 in series "2" first, which is
// accepted, then tries series "1", which collides. That leaves 2 rows.
TEST_P(DatasetTest, InvoiceNumberIsUniqueWithinItsSeries) {
    insertInvoice(db(), 1, "EF", 100, {{"Serie", "1"}});
    Dataset ds(db(), invoiceView());
    ds.open();
    for (const char* serie : {"2", "1"}) {
        ds.insert();
        ds.setValue("Nro_entrada", 2);
        ds.setValue("Fato", "EF");
        ds.setValue("Nro_nfe", 100);
        ds.setValue("Serie", serie);
        if (QString(serie) == "2") {
            ds.post();
            continue;
        }
        try {
            ds.post();
            FAIL() << "posted a duplicate invoice number";
        } catch (const DataError& e) {
            EXPECT_EQ(e.message(), "Já existe um registro com a mesma chave em nfe (Serie, Nro_nfe).");
        }
    }
    EXPECT_EQ(countRows(db(), "nfe"), 2);
}

// Each case leaves a required column without a value. An empty string counts as no value.
// requiredExtra makes Num_cota required for this view only. preco is refused for VLR_M3 even
// though MAX_FAIXA was given. After each refusal the row stays in Insert and the table remains
// empty.
TEST_P(DatasetTest, RequiredColumnIsRefusedAndTheRowStaysInInsert) {
    struct Case {
        const char* table;
        QStringList requiredExtra;
        QVariantMap values;
        const char* message;
    };
    const Case cases[] = {
        {"classe", {}, {}, "Field 'DES_CLASSE' must have a value"},
        {"classe", {}, {{"DES_CLASSE", ""}}, "Field 'DES_CLASSE' must have a value"},
        {"ent_carvao",
         {"Num_cota"},
         {{"NRO_ENTRADA", 1}, {"Fato", "EF"}},
         "Field 'Num_cota' must have a value"},
        {"preco", {}, {{"MAX_FAIXA", 10}}, "Field 'VLR_M3' must have a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        DatasetOptions o;
        o.table = c.table;
        o.requiredExtra = c.requiredExtra;
        // A fresh table object per case, so a row still in Insert from the previous case cannot
        // leak into the next.
        Dataset ds(db(), o);
        ds.open();
        ds.insert();
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            ds.setValue(it.key(), it.value());
        try {
            ds.post();
            FAIL() << "posted without a required column";
        } catch (const DataError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(ds.state(), DatasetState::Insert);
        EXPECT_EQ(countRows(db(), c.table), 0);
    }
}

// Entry 1 has invoices 101 and 102. Entry 2 has none, since 201 belongs to exit 2 ("SC") and the
// detail is filtered on "EF". Entry 3 has 301. Five invoices exist by the end: four inserted here
// plus 302. The untouched new invoice adds nothing.
TEST_P(DatasetTest, DetailFollowsTheMastersCurrentRow) {
    for (int n : {1, 2, 3})
        insertEntry(db(), n, "EF");
    insertInvoice(db(), 1, "EF", 101);
    insertInvoice(db(), 1, "EF", 102);
    insertInvoice(db(), 2, "SC", 201); // the exit 2, not the entry
    insertInvoice(db(), 3, "EF", 301);
    Dataset entries(db(), entryView(true));
    Dataset invoices(db(), invoiceView("EF"));
    invoices.setMaster(&entries, {"NRO_ENTRADA", "Fato"}, {"Nro_entrada", "Fato"});
    entries.open();
    invoices.open();

    // Reads the detail's held rows by index, so collecting them does not move the detail's current
    // row.
    const auto numbers = [&] {
        QList<int> result;
        for (int r = 0; r < invoices.cachedRowCount(); ++r)
            result << invoices.cachedValue(r, "Nro_nfe").toInt();
        return result;
    };
    EXPECT_EQ(numbers(), QList<int>({101, 102}));
    entries.next();
    EXPECT_EQ(numbers(), QList<int>());
    EXPECT_TRUE(invoices.isEmpty());
    entries.next();
    EXPECT_EQ(numbers(), QList<int>({301}));

    // A new detail row takes its link columns from the master's current row, here entry 3 and
    // "EF".
    invoices.insert();
    EXPECT_EQ(invoices.field("Nro_entrada").asInteger(), 3);
    EXPECT_EQ(invoices.field("Fato").asString(), "EF");
    invoices.setValue("Nro_nfe", 302);
    invoices.post();
    EXPECT_EQ(countRows(db(), "nfe", "Nro_entrada = 3 AND Fato = 'EF'"), 2);

    // The invoice being edited is saved before the entry moves; an untouched new one is dropped.
    invoices.setValue("Obs1", "CONFERIDA");
    entries.prior();
    EXPECT_EQ(countRows(db(), "nfe", "Obs1 = 'CONFERIDA' AND Nro_nfe = 302"), 1);
    EXPECT_EQ(invoices.state(), DatasetState::Browse);
    invoices.insert();
    entries.first();
    EXPECT_EQ(countRows(db(), "nfe"), 5);
    EXPECT_EQ(numbers(), QList<int>({101, 102}));

    // Closing the master leaves the detail with no rows.
    entries.close();
    EXPECT_TRUE(invoices.isEmpty());
}

// Text is parsed with comma decimals and dot thousands. Vlr_m3 shows two decimals, so "1.234,5"
// displays as "1.234,50", while Qtd_m3 keeps "2,5". A blank date mask and an empty string both
// clear the field. Serie keeps only its first three characters. A refused text leaves the previous
// value in place.
TEST_P(DatasetTest, TypedTextIsConvertedOrRefusedWithTheSystemsMessage) {
    struct Case {
        const char* column;
        const char* text;
        const char* shown; // displayText afterwards, or the error message
        bool fails;
    };
    const Case cases[] = {
        {"Nro_nfe", "  42 ", "42", false},
        {"Nro_nfe", "4x", "'4x' is not a valid integer value", true},
        {"Vlr_m3", "1.234,5", "1.234,50", false},
        {"Vlr_m3", "1,2,3", "'1,2,3' is not a valid floating point value", true},
        {"Qtd_m3", "2,5", "2,5", false},
        {"Dat_nfe", "05/03/2024", "05/03/2024", false},
        {"Dat_nfe", "31/02/2024", "'31/02/2024' is not a valid date", true},
        {"Data_Vencto", "05/03/2024 10:20", "05/03/2024 10:20:00", false},
        {"Dat_saida", "  /  /    ", "", false},
        {"Serie", "12345", "123", false},
        {"Obs1", "", "", false},
    };
    Dataset ds(db(), invoiceView());
    ds.open();
    ds.insert();
    // Dat_saida and Obs1 are given values first so the cases can show that blank text really
    // clears them to null.
    ds.setValue("Dat_saida", QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    ds.setValue("Obs1", "X");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Field& f = ds.field(c.column);
        const QVariant before = f.value();
        try {
            f.setAsString(c.text);
            EXPECT_FALSE(c.fails);
            EXPECT_EQ(f.displayText(), c.shown);
        } catch (const DataError& e) {
            EXPECT_TRUE(c.fails);
            EXPECT_EQ(e.message(), c.shown);
            EXPECT_EQ(f.value(), before);
        }
    }
    EXPECT_TRUE(ds.field("Obs1").value().isNull());

    ds.setValue("Nro_entrada", 1);
    ds.setValue("Fato", "EF");
    ds.post();
    Dataset reread(db(), invoiceView());
    reread.open();
    // Reading the row back through a new table object checks that the converted values, not the
    // typed text, were stored.
    EXPECT_EQ(reread.value("Nro_nfe"), QVariant(42));
    EXPECT_EQ(reread.value("Vlr_m3"), QVariant(1234.5));
    EXPECT_EQ(reread.value("Data_Vencto"), QVariant(QDateTime(QDate(2024, 3, 5), QTime(10, 20))));
    EXPECT_EQ(reread.value("Serie"), QVariant(QString("123")));
    EXPECT_TRUE(reread.value("Dat_saida").isNull());
}

// Only three columns are asked for, so Obs1 has no field. The id column is never exposed as a
// field. Lookups ignore case and return the same Field object. Everything here runs on a closed
// table object.
TEST_P(DatasetTest, FieldsAreFoundByNameInAnyCaseAndTheRowIdIsNotOne) {
    DatasetOptions o = invoiceView();
    o.columns = {"Nro_entrada", "Fato", "Nro_nfe"};
    Dataset ds(db(), o);
    EXPECT_EQ(&ds.field("nro_NFE"), &ds.field("Nro_nfe"));
    EXPECT_EQ(ds.findField("id"), nullptr);
    EXPECT_EQ(ds.findField("Obs1"), nullptr);
    EXPECT_THROW(ds.field("Obs1"), DataError);
    EXPECT_EQ(ds.fields().size(), 3);
    EXPECT_TRUE(ds.field("Nro_nfe").value().isNull()); // closed: nothing to show
    EXPECT_THROW(ds.setValue("Nro_nfe", 1), DataError);
}

// Obs7 is not among the view's options, yet opening still fails. Opening checks every column the
// table is defined with, and a failed open leaves the detail closed.
TEST_P(DatasetTest, OpeningChecksThatEveryColumnExists) {
    exec(db(), "ALTER TABLE nfe DROP COLUMN Obs7");
    Dataset entries(db(), entryView(true));
    Dataset invoices(db(), invoiceView("EF"));
    invoices.setMaster(&entries, {"NRO_ENTRADA", "Fato"}, {"Nro_entrada", "Fato"});
    entries.open();
    EXPECT_THROW(invoices.open(), DataError);
    EXPECT_FALSE(invoices.isOpen());
}

// Table lookup ignores case ("lancamentos" finds Lancamentos) but stays inside the given schema.
// Without a schema Lancamentos is unknown, and with schema "outra" ent_carvao is unknown. The
// refusal comes from the constructor.
TEST_P(DatasetTest, TableIsFoundInTheSchemaItIsGiven) {
    ColumnDef code, history;
    code.name = "Codigo";
    code.type = ColumnType::Integer;
    code.required = true;
    history.name = "Historico";
    history.type = ColumnType::String;
    history.length = 30;
    const Schema other{"outra", {TableDef{"Lancamentos", {code, history}, {}}}};
    exec(db(), createTableStatement(other.tables[0], t.dialect()));

    DatasetOptions o;
    o.table = "lancamentos";
    o.schema = &other;
    Dataset entries(db(), o);
    entries.open();
    entries.insert();
    entries.setValue("Codigo", 7);
    entries.setValue("Historico", "ABERTURA");
    entries.post();
    EXPECT_EQ(countRows(db(), "Lancamentos", "Codigo = 7 AND Historico = 'ABERTURA'"), 1);

    // Each schema knows only its own tables.
    for (const auto& [table, schema] :
         {std::pair{"Lancamentos", (const Schema*)nullptr}, {"ent_carvao", &other}}) {
        SCOPED_TRACE(table);
        o.table = table;
        o.schema = schema;
        try {
            Dataset ds(db(), o);
            FAIL() << "found a table of another schema";
        } catch (const DataError& e) {
            EXPECT_EQ(e.message(), QString("Tabela desconhecida: %1").arg(table));
        }
    }
}

// Every change is refused with DataError, and the state stays Browse after each refusal.
TEST_P(DatasetTest, ReadOnlyViewRefusesChanges) {
    insertState(db(), "MG");
    DatasetOptions o;
    o.table = "uf";
    o.readOnly = true;
    Dataset ds(db(), o);
    ds.open();
    EXPECT_THROW(ds.insert(), DataError);
    EXPECT_THROW(ds.setValue("NOM_UF", "X"), DataError);
    EXPECT_THROW(ds.remove(), DataError);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
}

// When the master moves, the detail has already fetched the new invoices before currentChanged
// fires, so the slot reads 22 and then 11. fieldChanged reports the field's own spelling "Obs1",
// not the "obs1" passed to setValue.
TEST_P(DatasetTest, WindowsSharingATableObjectAreToldOfMovesAndEdits) {
    insertEntry(db(), 1, "EF");
    insertEntry(db(), 2, "EF");
    insertInvoice(db(), 1, "EF", 11);
    insertInvoice(db(), 2, "EF", 22);
    Dataset entries(db(), entryView(true));
    Dataset invoices(db(), invoiceView("EF"));
    invoices.setMaster(&entries, {"NRO_ENTRADA", "Fato"}, {"Nro_entrada", "Fato"});
    entries.open();
    invoices.open();

    // An invoice window redraws from its slot and already sees the new entry's invoice.
    int shown = 0;
    QString edited;
    QObject::connect(&invoices, &Dataset::currentChanged,
                     [&] { shown = invoices.field("Nro_nfe").asInteger(); });
    QObject::connect(&invoices, &Dataset::fieldChanged, [&](const QString& name) { edited = name; });
    entries.next();
    EXPECT_EQ(shown, 22);
    invoices.setValue("obs1", "X");
    EXPECT_EQ(edited, "Obs1");
    entries.prior();
    EXPECT_EQ(shown, 11);
}

// Rows sort by DES_CLASSE as ANGICO, EUCALIPTO, PINUS, so row 2 is PINUS. Only the first column
// gets a caption from setColumns; the second shows a label not passed here. Inserting puts the new
// row at the current row 0, pushing ANGICO to row 1.
TEST_P(DatasetTest, GridShowsEditsAndFollowsTheHeldRows) {
    insertRow(db(), "classe", {{"DES_CLASSE", "PINUS"}, {"Vlr_taxa", 0.0}});
    insertRow(db(), "classe", {{"DES_CLASSE", "ANGICO"}, {"Vlr_taxa", 1234.5}});
    insertRow(db(), "classe", {{"DES_CLASSE", "EUCALIPTO"}, {"Vlr_taxa", 2.0}});
    DatasetOptions o;
    o.table = "classe";
    o.order = {"DES_CLASSE"};
    Dataset ds(db(), o);
    ds.open();
    DatasetModel model(ds);
    model.setColumns({"DES_CLASSE", "Vlr_taxa"}, {"Classe"});
    int current = -1;
    QStringList errors;
    QObject::connect(&model, &DatasetModel::currentRowChanged, [&](int row) { current = row; });
    QObject::connect(&model, &DatasetModel::errorOccurred, [&](const QString& m) { errors << m; });

    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Classe");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Valor da taxa florestal");
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "ANGICO");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "1.234,50");
    ds.last();
    EXPECT_EQ(current, 2);

    // Editing a cell of another row moves the table object there; a bad text changes nothing.
    ds.first();
    EXPECT_TRUE(model.setData(model.index(2, 1), "3,5"));
    EXPECT_EQ(ds.currentIndex(), 2);
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "3,50");
    EXPECT_FALSE(model.setData(model.index(2, 1), "abc"));
    EXPECT_EQ(errors, QStringList({"'abc' is not a valid floating point value"}));
    EXPECT_EQ(model.data(model.index(2, 1), Qt::EditRole).toString(), "3,50");

    // Choosing another row in the grid saves the edited one.
    model.setCurrentRow(0);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(scalar(db(), "SELECT Vlr_taxa FROM classe WHERE DES_CLASSE = 'PINUS'").toDouble(), 3.5);

    // A row being inserted shows at the current position until it is abandoned.
    ds.insert();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "ANGICO");
    ds.cancel();
    EXPECT_EQ(model.rowCount(), 3);
}

} // namespace

// DatasetModeTest runs once per available backend and navigation mode. The name suffix tells
// whether the rows were held in memory or navigated by keyset.
INSTANTIATE_TEST_SUITE_P(Backends, DatasetModeTest,
                         ::testing::Combine(::testing::ValuesIn(availableBackends()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param) + (std::get<1>(info.param) ? "_keyset" : "_held");
                         });
// DatasetTest takes only a backend name, so it needs no keyset half in its parameters.
BRASALIS_INSTANTIATE_BACKENDS(DatasetTest);
