/*
 * Drives the exit invoice window on a real database, then checks the plain helpers it relies on:
 * the CFOP rule, the printed form's lines and raw printing. Each window test sets the parameters
 * and an exit through the fixture, then calls open() so the sale dataset sits on that exit before
 * the window is built. It then types, clicks and reads the stored nfe row. The printer dialog is
 * replaced by a picker that hands out the destinations list in order, so a test chooses where a
 * print goes before it clicks; dialog answers are queued and the messages shown are compared
 * through dialogs.
 */
#include "dispatch/tfnfiscalsaida.h"

#include "data/database.h"
#include "dispatch/exitinvoice.h"
#include "dispatch/exitinvoiceform.h"
#include "dispatch/rawprinter.h"
#include "dispatch_fixture.h"
#include "shell/windowregistry.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <unistd.h>

using namespace brasalis;
using brasalis::test::Message;
using brasalis::test::MessageKind;

namespace {

// The window is held by the fixture so that each open() can destroy the previous one before
// building the next.
class TFNFiscalSaidaTest : public test::DispatchFixture {
  protected:
    std::unique_ptr<dispatch::TFNFiscalSaida> window;
    QTemporaryDir out;
    // Each picker call takes the first entry. Once the list is empty the picker returns no target,
    // as a cancelled dialog would.
    QStringList destinations{"/dev/null"}; // where the printer dialog answers go, in order

    // Only the company name and the invoice model are set; the model is what the CFOP rule checks
    // together with the buyer's state.
    void parameters(const QString& modelo) {
        setParameters(t.db(), {{"NOM_EMPRESA", "CARVOARIA DEMO LTDA"}, {"Modelo_NF", modelo}});
    }
    // The sale window's current exit, then the invoice window on it.
    void open(int exitNumber, bool shown = true) {
        // The old window is destroyed before the dataset cursor moves, so it never acts on the new
        // exit.
        window.reset();
        // The module is opened only on the first call, so a reopen works on the same datasets and
        // sees what the last window saved.
        if (!dm) openModule(settings());
        // The invoice window takes the exit under the sale dataset's cursor, so locating must
        // succeed before construction.
        ASSERT_TRUE(dm->Sai_Carvao().locate({"NRO_ENTRADA"}, {exitNumber}));
        window = std::make_unique<dispatch::TFNFiscalSaida>(*context);
        window->setPrinterPicker([this](QWidget*) -> std::optional<platform::PrintTarget> {
            if (destinations.isEmpty()) return std::nullopt;
            return platform::PrintTarget{platform::PrintTarget::Kind::Path, destinations.takeFirst()};
        });
        // With shown false the caller shows the window itself, to observe what happens at show
        // time.
        if (shown) showWindow(window.get());
    }
    data::Dataset& invoices() { return dm->NFS(); }
    // The column name is pasted into the SQL text. Only exit invoices (Fato 'SC') are read, so an
    // entry invoice with the same number never answers.
    QVariant storedInvoice(int number, const QString& column) {
        return test::scalar(t.db(), "SELECT " + column + " FROM nfe WHERE Nro_nfe = ? AND Fato = 'SC'",
                            {number});
    }
};

// A new invoice opens in insert mode with its number equal to the exit number, series 1 and values
// taken from the exit. Leaving with Sair stores it without any message.
TEST_P(TFNFiscalSaidaTest, NewInvoiceIsPreparedFromTheExitAndKeptOnLeaving) {
    parameters("NFe");
    insertExit(532);
    open(532);
    EXPECT_EQ(window->windowTitle(), "Emissão da NFE Saída");
    ASSERT_EQ(invoices().state(), data::DatasetState::Insert);
    EXPECT_EQ(widget("Nro_nfe")->text(), "532");
    EXPECT_EQ(widget("Serie")->text(), "1");
    EXPECT_EQ(widget("Dat_nfe")->text(), "01/06/2026");
    EXPECT_EQ(widget("Hora_saida")->text(), "08:30");
    EXPECT_EQ(widget("CFOP")->text(), "5.101");
    EXPECT_DOUBLE_EQ(invoices().field("Vlr_total").asFloat(), 4500.0);
    EXPECT_DOUBLE_EQ(invoices().field("Vlr_frete").asFloat(), 360.0);
    EXPECT_EQ(widget("Obs1")->text(), "No. ONU 1361 - CLASSE E SUBCLASSE DE RISCO 4.2.");
    EXPECT_TRUE(widget("Nro_guia")->isEnabled());

    type("Obs2", "CARGA LONA");
    click("Sair");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(storedInvoice(532, "Obs2").toString(), "CARGA LONA");
    EXPECT_DOUBLE_EQ(storedInvoice(532, "Vlr_frete").toDouble(), 360.0);
    EXPECT_EQ(dialogs.messages, QList<Message>{});

    // Reopened: the stored invoice, its number, dates, guide, seal, quantity and price locked.
    data::exec(t.db(), "UPDATE nfe SET CFOP = NULL WHERE Nro_nfe = 532");
    // CFOP was cleared in the table, so the 5.101 shown on reopening is filled in again by the
    // window, not read back.
    open(532);
    // A stored invoice reopens in edit mode, with the fields that identify it locked and the
    // amounts still editable.
    EXPECT_EQ(invoices().state(), data::DatasetState::Edit);
    EXPECT_EQ(widget("CFOP")->text(), "5.101");
    for (const char* locked : {"Nro_nfe", "Dat_nfe", "Nro_guia", "Nro_selo", "Qtd_m3", "Vlr_m3"})
        EXPECT_FALSE(widget(locked)->isEnabled()) << locked;
    for (const char* open :
         {"Serie", "Dat_saida", "CFOP", "Vlr_total", "Vlr_icms", "Vlr_frete", "Data_Vencto"})
        EXPECT_TRUE(widget(open)->isEnabled()) << open;
}

// Departure date and time are typed through their masks; quantity and freight show two decimals.
TEST_P(TFNFiscalSaidaTest, DepartureQuantityAndFreightFollowTheirMasks) {
    parameters("NFe");
    // With 30.5 m³ the freight shows 366,00 against 360,00 for the default 30 m³, both 12 per m³.
    insertExit(532, "MG", {{"QTD_M3", 30.5}});
    open(532);
    const struct {
        const char* field;
        QString inputMask, shown, typed;
        QVariant stored;
    } cases[] = {
        {"Dat_saida", "00/00/9900;_", "01/06/2026", "02072026", QDateTime(QDate(2026, 7, 2), QTime())},
        {"Hora_saida", "09:99;_", "08:30", "1745", "17:45"},
        {"Qtd_m3", "", "30,50", "31,5", 31.5},
        {"Vlr_frete", "", "366,00", "400", 400.0},
    };
    // Stored values are checked only after leaving and reopening, so they come from the table: the
    // date has no time part and the hour stays text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(widget(c.field)->inputMask(), c.inputMask);
        EXPECT_EQ(widget(c.field)->text(), c.shown);
        type(c.field, c.typed);
    }
    click("Sair");
    open(532);
    for (const auto& c : cases)
        EXPECT_EQ(invoices().field(c.field).value(), c.stored) << c.field;
    // Values typed with fewer decimals come back with two: 31,5 as 31,50 and 400 as 400,00.
    EXPECT_EQ(widget("Qtd_m3")->text(), "31,50");
    EXPECT_EQ(widget("Vlr_frete")->text(), "400,00");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
}

// Number 532 in series 1 is already held by an entry's invoice (Fato EF), and that still blocks
// the exit invoice.
TEST_P(TFNFiscalSaidaTest, ANumberTakenInTheSeriesCreatesNothing) {
    parameters("NFe");
    insertExit(532);
    test::insertEntry(t.db(), 77, "EF", {{"DES_CLASSE", "EUCALIPTO"}});
    test::insertInvoice(t.db(), 77, "EF", 532, {{"Serie", "1"}});
    open(532, false);
    window->show();
    // The check runs once the window is shown; the short wait lets it and the close it causes take
    // place.
    QTest::qWait(50);
    EXPECT_EQ(dialogs.messages,
              (QList<Message>{{MessageKind::Error, "Já existe a nota fiscal 532 na série 1"}}));
    EXPECT_FALSE(window->isVisible());
    // Only the entry's invoice row remains, so nothing was inserted for the exit.
    EXPECT_EQ(test::countRows(t.db(), "nfe"), 1);
}

// Guide 9002 is registered and already given to another invoice, 9001 is registered and free, and
// 1234 is not registered at all.
TEST_P(TFNFiscalSaidaTest, AMessageLeavesTheNewInvoiceAsTyped) {
    parameters("NFe");
    insertExit(532);
    test::insertRow(t.db(), "guia", {{"COD_UF", "MG"}, {"NRO_GUIA", 9001}});
    test::insertRow(t.db(), "guia", {{"COD_UF", "MG"}, {"NRO_GUIA", 9002}});
    test::insertEntry(t.db(), 5, "EF", {{"DES_CLASSE", "EUCALIPTO"}});
    test::insertInvoice(t.db(), 5, "EF", 5, {{"Nro_guia", 9002}});
    open(532);
    type("Obs2", "TEXTO DIGITADO");
    struct Case {
        QString guide, message;
        int kept;
    } cases[] = {{"1234", "Guia nao cadastrada", 0}, {"9002", "Guia já utilizada", 0}, {"9001", "", 9001}};
    // A refused guide resets the field to 0 and puts the focus back on it. In every case the
    // invoice stays in insert mode and the other typed text is kept.
    for (const Case& c : cases) {
        dialogs.clear();
        type("Nro_guia", c.guide);
        EXPECT_EQ(dialogs.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(invoices().field("Nro_guia").asInteger(), c.kept) << c.guide.toStdString();
        if (!c.message.isEmpty()) EXPECT_EQ(QApplication::focusWidget(), widget<QWidget>("Nro_guia"));
        EXPECT_EQ(invoices().state(), data::DatasetState::Insert);
        EXPECT_EQ(widget("Obs2")->text(), "TEXTO DIGITADO");
    }
}

// The guide receipt window opened from "Inclui guia" registers a guide; unlike the entry invoice,
// the exit invoice does not take it over: its guide stays as typed.
TEST_P(TFNFiscalSaidaTest, IncludedGuideLeavesTheInvoiceGuideAsTyped) {
    parameters("NFe");
    insertExit(532);
    test::insertRow(t.db(), "guia", {{"COD_UF", "MG"}, {"NRO_GUIA", 9005}});
    bool opened = false;
    // A fake guide receipt window records that it was opened and reports 9005 as the last guide.
    // It then closes itself on the next event-loop turn.
    shell::WindowRegistry::registerWindow("TFGca", [&opened](shell::AppContext& c, QWidget* parent) {
        opened = true;
        c.dm.setNroUltimaGuia(9005);
        auto* w = new QWidget(parent, Qt::Window);
        QTimer::singleShot(0, w, &QWidget::close);
        return w;
    });
    open(532);
    click("IncluiGuia");
    EXPECT_TRUE(opened);
    // Even with a last guide reported, the invoice's guide stays 0.
    EXPECT_EQ(invoices().field("Nro_guia").asInteger(), 0);
    EXPECT_TRUE(dialogs.texts().isEmpty());
    // Removed so that the fake does not reach the next tests.
    shell::WindowRegistry::unregisterWindow("TFGca");
}

// Entering each field recalculates it in turn: the withholding from the table's rate for an
// individual producer, then the total net of it, then the ICMS base and value from the exit's
// separate invoice amounts.
TEST_P(TFNFiscalSaidaTest, WithholdingTotalAndIcmsOnEnteringTheirFields) {
    parameters("NFe");
    // Only the individual rate is non-zero, so the withholding is 4500 × 2.3 / 100 = 103.5.
    test::insertRow(t.db(), "irenda",
                    {{"Vlr_desc_dep", 0.0},
                     {"Per_base_frete", 0.0},
                     {"Per_seg_social_fis", 2.3},
                     {"Per_seg_social_jur", 0.0},
                     {"Dat_referencia", QDateTime(QDate(2026, 1, 1), QTime())}});
    insertExit(600, "SP",
               {{"TIPO_PESS_PRODUTOR", "F"},
                {"CIC_PRODUTOR", test::kValidCpf},
                {"VLR_NF_AVULSA", 4000.0},
                {"VLR_ICMS_AVULSA", 480.0}});
    open(600);
    // A buyer in SP gets 6.101 as the default code.
    EXPECT_EQ(widget("CFOP")->text(), "6.101");
    enter("Vlr_frete");
    EXPECT_DOUBLE_EQ(invoices().field("Vlr_inss").asFloat(), 4500.0 * 2.3 / 100);
    enter("Vlr_total");
    // 4500 − 103.5 = 4396.5.
    EXPECT_DOUBLE_EQ(invoices().field("Vlr_total").asFloat(), 4500.0 - 103.5);
    enter("Vlr_icms");
    EXPECT_DOUBLE_EQ(invoices().field("Vr_base_iocms").asFloat(), 4000.0);
    EXPECT_DOUBLE_EQ(invoices().field("Vlr_icms").asFloat(), 480.0);
}

// Only the listed combinations are checked: under NFe, 5.101 for MG and 6.101 for SP. Under
// Quintaro, 6.151 for TO; 6.151 is refused under Orvel or for SP, and 1.101 is refused.
TEST(ExitCfop, ByBuyerStateAndModel) {
    struct Case {
        const char *cfop, *uf, *modelo;
        bool allowed;
    } cases[] = {{"5.101", "MG", "NFe", true},       {"6.101", "SP", "NFe", true},
                 {"5.101", "SP", "NFe", false},      {"6.101", "MG", "NFe", false},
                 {"6.151", "TO", "Quintaro", true},  {"6.151", "TO", "Orvel", false},
                 {"6.151", "SP", "Quintaro", false}, {"1.101", "MG", "NFe", false}};
    for (const Case& c : cases)
        EXPECT_EQ(dispatch::exitCfopAllowed(c.cfop, c.uf, c.modelo), c.allowed)
            << c.cfop << " " << c.uf << " " << c.modelo;
    // The default follows the same split as the rule: MG gets 5.101, SP 6.101.
    EXPECT_EQ(dispatch::defaultExitCfop("MG"), "5.101");
    EXPECT_EQ(dispatch::defaultExitCfop("SP"), "6.101");
}

// The CFOP is checked only after the confirmation is accepted. Declining leaves the window open
// with no check; accepting an invalid code warns, focuses the CFOP field and stores nothing.
TEST_P(TFNFiscalSaidaTest, IssuingChecksTheCfopThenPostsAndPrints) {
    parameters("Quintaro");
    insertExit(700, "TO", {{"Nom_munic_produtor", "PALMAS"}});
    // The print goes to a file in the temporary folder, which the test then reads back.
    destinations = {out.filePath("nf.prn")};
    open(700);
    type("CFOP", "5.101");
    dialogs.answers << false; // not yet
    click("EmitirNFE");
    EXPECT_TRUE(window->isVisible());
    dialogs.answers << true;
    click("EmitirNFE");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Question, "Confirma Emissão da Nota Fiscal?"},
                                                {MessageKind::Question, "Confirma Emissão da Nota Fiscal?"},
                                                {MessageKind::Warning, "CFOP Invalido"}}));
    EXPECT_EQ(QApplication::focusWidget(), widget<QWidget>("CFOP"));
    EXPECT_EQ(test::countRows(t.db(), "nfe"), 0);

    dialogs.clear();
    // 6.151 is allowed for TO under this model, so the invoice is stored, the window closes and
    // the form is printed.
    type("CFOP", "6.151");
    click("EmitirNFE");
    EXPECT_EQ(dialogs.texts(), QStringList{"Confirma Emissão da Nota Fiscal?"});
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(storedInvoice(700, "CFOP").toString(), "6.151");
    EXPECT_DOUBLE_EQ(storedInvoice(700, "Vlr_tx_florestal").toDouble(), 75.0); // 30 m3 x 2,50
    QFile printed(out.filePath("nf.prn"));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = printed.readAll().split('\n');
    // Splitting on LF leaves an empty element after the last CR LF, hence 78 elements.
    ASSERT_EQ(lines.size(), 78); // 77 lines, each ended by CR LF
    // The exit number is printed as six digits with leading zeros, after the mark.
    EXPECT_EQ(lines[2], QByteArray(51, ' ') + "X" + QByteArray(18, ' ') + "  000700\r");
    // The text printed beside the code changes with it, as VENDA does for 5.101.
    EXPECT_EQ(lines[8], "  Transferencia           6.151\r");
}

// The first cancellation is declined and changes nothing; the second deletes the stored row and
// closes the window.
TEST_P(TFNFiscalSaidaTest, CancellingDeletesTheStoredInvoice) {
    parameters("NFe");
    insertExit(800);
    test::insertInvoice(t.db(), 800, "SC", 800, {{"Serie", "1"}});
    open(800);
    dialogs.answers << false << true;
    click("CancelarNFE");
    EXPECT_TRUE(window->isVisible());
    click("CancelarNFE");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(test::countRows(t.db(), "nfe"), 0);
    EXPECT_EQ(dialogs.texts(), QStringList(2, "Confirma cancelamento da nota"));
}

// The form's lines of a buyer in Minas Gerais and of one elsewhere.
TEST(ExitInvoiceForm, LinesByBuyerState) {
    // The print values are filled by hand, with no window or database involved.
    dispatch::ExitInvoicePrint v;
    v.nroNfe = 1234567;
    v.cfop = "5.101";
    v.ufProdutor = "MG";
    v.buyerStateKnown = true;
    v.nomProduto = "CARVAO VEGETAL - PLANTADA";
    v.qtdM3 = 30;
    v.vlrM3 = 150;
    v.vlrFrete = 350;
    v.freteCF = "F";
    v.nomMotorista = "JOAO";
    v.placa = "ABC1234";
    v.nomEmpresa = "CARVOARIA DEMO";
    v.datNfe = QDate(2026, 6, 1);
    v.nroGuia = 42;
    QStringList l = dispatch::exitInvoiceLines(v);
    ASSERT_EQ(l.size(), 77);
    // Only the last six digits of the number are printed: 1234567 gives 234567.
    EXPECT_EQ(l[2].right(8), "  234567");
    EXPECT_EQ(l[8], "  VENDA                   5.101");
    // The freight of 350 is written as 350,00 inside this note line.
    EXPECT_EQ(l[47], "   16 INSISO III DO  DEC. 43.080/2002 R$ 350,00.");
    // The item line carries quantity, unit price and their product in Brazilian number format: 30
    // × 150 = 4.500,00.
    EXPECT_TRUE(l[19].endsWith("05 MDC 30,00   150,00   4.500,00     ")) << l[19].toStdString();
    EXPECT_EQ(l[32].mid(2 + 46, 3), "2  ");
    EXPECT_EQ(l[53], "   ICMS DIFERIDO CONF. ART. 148 DO ANEXO IX DO RICMS/2002.");
    EXPECT_EQ(l[58], "    CARVOARIA DEMO");
    EXPECT_EQ(l[66].trimmed(), "No. GCA: 42");
    EXPECT_EQ(l[73], QString(68, ' ') + "  234567");

    // For a buyer outside MG with no freight, the item line's leading and trailing columns change
    // and the MG note lines become blank.
    v.ufProdutor = "SP";
    v.cfop = "6.101";
    v.vlrFrete = 0;
    l = dispatch::exitInvoiceLines(v);
    EXPECT_TRUE(l[19].endsWith("00 MDC 30,00   150,00   4.500,00  12")) << l[19].toStdString();
    EXPECT_EQ(l[45], "   ");
    EXPECT_EQ(l[46], "   ");
    for (int line : {48, 50, 51, 52})
        EXPECT_EQ(l[line - 1], "  ") << line;
    // With the buyer's state unknown, the item line's trailing column and one more note line are
    // left blank.
    v.buyerStateKnown = false;
    l = dispatch::exitInvoiceLines(v);
    EXPECT_TRUE(l[19].endsWith("4.500,00  ")) << l[19].toStdString();
    EXPECT_EQ(l[45], "  ");
}

// Whatever the stored texts hold, the printer gets the form's 77 lines, each as long as with a plain
// text of the same length: a line break, form feed or printer command (ESC) in a name is a blank.
TEST(RawPrinting, ControlCharactersInStoredTextsBecomeBlanks) {
    // Each control character (CR, LF, form feed, ESC, NUL, tab and the C1 characters 0x85 and
    // 0x9B) is printed as one blank, so CR LF becomes two.
    const struct {
        QString stored;
        QByteArray printed;
    } cases[] = {
        {"JOAO\r\nSILVA", "JOAO  SILVA"},
        {"ZE\x1b"
         "E\x0c",
         "ZE E "},
        {QString("A") + QChar(0) + "B\tC", "A B C"},
        {QString("D") + QChar(0x85) + QChar(0x9b) + "E", "D  E"},
    };
    const auto form = [](const QString& text) {
        dispatch::ExitInvoicePrint v;
        v.nroNfe = 12;
        v.nomProdutor = text;
        v.ufProdutor = text; // written as it is, not padded
        v.cgcCpfMotorista = text;
        v.desClasse = text;
        return dispatch::rawBytes(dispatch::exitInvoiceLines(v));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed.toStdString());
        const QByteArray bytes = form(c.stored);
        // CR and LF appear only in the 77 line endings, so none came through from the texts.
        EXPECT_EQ(bytes.count("\r\n"), 77);
        EXPECT_EQ(bytes.count('\n'), 77);
        EXPECT_EQ(bytes.count('\r'), 77);
        for (const char forbidden : {'\0', '\x1b', '\t', '\x0c'})
            EXPECT_FALSE(bytes.contains(forbidden)) << int(forbidden);
        const QList<QByteArray> lines = bytes.split('\n');
        // A plain text of the same length gives the reference widths, so no replacement shortened
        // or lengthened any line.
        const QList<QByteArray> plain = form(QString(c.stored.size(), 'x')).split('\n');
        ASSERT_EQ(lines.size(), plain.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), plain[i].size()) << i;
        EXPECT_TRUE(lines[11].startsWith("  " + c.printed)) << lines[11].toStdString();
    }
}

TEST(RawPrinting, QueuesPathsAndTheirFailures) {
    // Each character is encoded as one byte, Ç as 0xC7, and every line, the empty and the last
    // ones included, ends in CR LF.
    const QStringList lines{"LINHA Ç", "", "FIM"};
    EXPECT_EQ(dispatch::rawBytes(lines), QByteArray("LINHA \xC7\r\n\r\nFIM\r\n"));
    QTemporaryDir dir;
    test::FakeProcessRunner runner;
    // A path destination is written directly as a file, and no program is run.
    dispatch::sendRaw(dir.filePath("saida.prn"), lines, runner);
    QFile file(dir.filePath("saida.prn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), dispatch::rawBytes(lines));
    EXPECT_TRUE(runner.calls.isEmpty());

    QByteArray queued;
    // The fake reads the job file, the last argument of lp, while the call runs, to capture the
    // bytes sent.
    runner.onRun = [&](const test::FakeProcessRunner::Call& call) {
        if (call.program == "lp") {
            QFile job(call.args.last());
            if (job.open(QIODevice::ReadOnly)) queued = job.readAll();
        }
        return 0;
    };
    // A queue name runs lpstat first, then lp with the queue and the raw option.
    dispatch::sendRaw("MATRICIAL", lines, runner);
    ASSERT_EQ(runner.calls.size(), 2);
    EXPECT_EQ(runner.calls[0].program, "lpstat");
    EXPECT_EQ(runner.calls[1].args.mid(0, 4), (QStringList{"-d", "MATRICIAL", "-o", "raw"}));
    EXPECT_EQ(queued, dispatch::rawBytes(lines));

    // A typed path follows the rule of every file written: the installation's files refused under
    // any name, the reason after the printer's message.
    const QString database = dir.filePath("empresa1.db");
    {
        // The database gets its own connection name so that it can be queried and removed at the
        // end.
        QSqlDatabase db = data::createSqliteDatabase(database, "raw-printing");
        data::exec(db, "CREATE TABLE t (n INTEGER)");
    }
    const QString linked = dir.filePath("impressora.prn");
    // A hard link gives the database a second name, so the refusal must recognise the file itself
    // and not its path.
    ASSERT_EQ(::link(QFile::encodeName(database).constData(), QFile::encodeName(linked).constData()), 0);
    const QString ini = dir.filePath("Carvao.INI");
    // An empty file carrying the installation's configuration name.
    ASSERT_TRUE(QFile(ini).open(QIODevice::WriteOnly));

    // An empty destination or a failing lpstat gives the unreachable message, and a failing lp
    // gives the refused one. For a file that cannot or must not be written, the reason follows the
    // refused message.
    struct Case {
        QString destination;
        int lpstat, lp;
        QString message;
    } failures[] = {{"", 0, 0, dispatch::kPrinterUnreachable},
                    {"SUMIDA", 1, 0, dispatch::kPrinterUnreachable},
                    {"OCUPADA", 0, 1, dispatch::kPrinterRefused},
                    {dir.filePath("nao/existe/saida.prn"), 0, 0,
                     dispatch::kPrinterRefused + "\nNão foi possível gravar o arquivo " +
                         dir.filePath("nao/existe/saida.prn") + ": a pasta não existe"},
                    {linked, 0, 0,
                     dispatch::kPrinterRefused + "\nO arquivo " + linked +
                         " é um banco de dados e não pode ser substituído"},
                    {ini, 0, 0,
                     dispatch::kPrinterRefused + "\nO arquivo " + ini +
                         " é a configuração da instalação (Carvao.INI) e não pode ser substituída"}};
    for (const Case& c : failures) {
        // The fake returns this case's exit codes: lp's for lp, lpstat's for any other program.
        runner.onRun = [&](const test::FakeProcessRunner::Call& call) {
            return call.program == "lp" ? c.lp : c.lpstat;
        };
        try {
            // Every case must throw; getting past sendRaw fails the test.
            dispatch::sendRaw(c.destination, lines, runner);
            ADD_FAILURE() << c.destination.toStdString();
        } catch (const platform::PrintError& e) {
            EXPECT_EQ(e.message(), c.message) << c.destination.toStdString();
        }
    }

    // A queue name that lpstat or lp would read as one of their options never reaches them.
    runner.calls.clear();
    runner.onRun = [](const test::FakeProcessRunner::Call&) { return 0; };
    // A name beginning with a dash, even after a space, is refused as unreachable before any
    // program is run.
    for (const QString& destination : {QString("-dOUTRA"), QString(" --help")}) {
        try {
            dispatch::sendRaw(destination, lines, runner);
            ADD_FAILURE() << destination.toStdString();
        } catch (const platform::PrintError& e) {
            EXPECT_EQ(e.message(), dispatch::kPrinterUnreachable);
        }
    }
    EXPECT_TRUE(runner.calls.isEmpty());
    {
        // The database is whole, and still this process's.
        QSqlQuery q = data::exec(QSqlDatabase::database("raw-printing"), "SELECT COUNT(*) FROM t");
        // The linked database still opens with its table empty, so the refused write left it as it
        // was.
        EXPECT_TRUE(q.next() && q.value(0).toInt() == 0);
    }
    QSqlDatabase::database("raw-printing").close();
    QSqlDatabase::removeDatabase("raw-printing");
}

// Instantiates the fixture's parameterised tests.
BRASALIS_INSTANTIATE_BACKENDS(TFNFiscalSaidaTest);

} // namespace
