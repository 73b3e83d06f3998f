// The payment receipt: the voucher computations, the masks, the three printed layouts read back from
// the laid-out pages, and the window as the clerk fills it in.
#include "common/funcoes.h"
#include "documentfixture.h"
#include "documents/receipt.h"
#include "documents/reportoutput.h"
#include "documents/tfrecibo.h"
#include "reports/engine/export.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// Checks the pure receipt helpers, then lays out the three printed receipt forms from rows in the
// test database and reads their texts and positions back, then drives the TFrecibo window the way
// a clerk would. The layout tests insert `recibo` rows through `addReceipt`, build pages with
// `fillInReceipt` or `plainPaperReceipt` plus `layOutPages`, and search the page items with
// `printed`, `find` and `count`. The window tests replace the window's preview and print hooks so
// pages are captured in `previews` and `prints` instead of being shown. They then check what the
// dataset and the `recibo` table hold after typing, clicking and closing.
TEST(ReceiptRules, VoucherReferenceVolumeNetMonthsAndMasks) {
    struct Case {
        double volume;
        int voucher;
        double density, humidity;
        QString plate;
        QString reference;
    };
    const QList<Case> cases = {
        {12.5, 7, 0, 0, "", "PAGTO DE 12,50 M3 DE CARVAO, VRC No. 7."},
        {12.5, 7, 0, 0, "   ", "PAGTO DE 12,50 M3 DE CARVAO, VRC No. 7."},
        {1234.5, 12, 245.3, 8, " HMX1234 ",
         "PAGTO DE 1.234,50 M3 DE CARVAO, VRC No. 12 - DENSIDADE: 245,30 - UMIDADE: 8,00 - PLACA : HMX1234."},
        {30, 8, 0, 5.5, "", "PAGTO DE 30,00 M3 DE CARVAO, VRC No. 8 - UMIDADE: 5,50."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(documents::voucherReference(c.volume, c.voucher, c.density, c.humidity, c.plate),
                  c.reference);

    // The volume is the two quantities added, 10 + 2.5 = 12.5, and a null on either side gives no
    // volume at all rather than a partial sum.
    EXPECT_EQ(documents::voucherVolume(10.0, 2.5), 12.5);
    EXPECT_EQ(documents::voucherVolume(10.0, QVariant()), std::nullopt);
    EXPECT_EQ(documents::voucherVolume(QVariant(), 2.5), std::nullopt);
    // The net is the gross less both deductions: 1000 - 100 - 50 = 850.
    EXPECT_DOUBLE_EQ(documents::receiptNet(1000, 100, 50), 850);

    EXPECT_EQ(documents::monthName(3), "MARÇO");
    EXPECT_EQ(documents::monthName(12), "DEZEMBRO");
    // The mask is chosen by the number of digits after trimming. Eleven digits get the CPF pattern
    // and fourteen get the CNPJ pattern, so the padded input on the next line still takes the CNPJ
    // mask.
    EXPECT_EQ(documents::maskedTaxpayer("11144477735"), "111.444.777-35");
    EXPECT_EQ(documents::maskedTaxpayer(" 11222333000181 "), "11.222.333/0001-81");
    EXPECT_EQ(documents::maskedCnpj("11222333000181"), "11.222.333/0001-81");
    // The type is trimmed before it is compared, so " VRC " counts as a voucher.
    EXPECT_TRUE(documents::isVoucherType(" VRC "));
    EXPECT_FALSE(documents::isVoucherType("Padrão"));
}

// The texts of a laid-out page, each with its cell's left edge in millimetres from the page's corner.
struct Printed {
    // The exact string of the item, compared whole by `find` and `count`.
    QString text;
    // The item's rectangle; the layout tests read its x, y, width and bottom.
    QRectF rect;
};
// Keeps only the items that carry text, skipping rules and empty cells, in the page's own order.
QList<Printed> printed(const reports::Page& page) {
    QList<Printed> out;
    for (const reports::PageItem& item : page.items)
        if (!item.rule && !item.text.isEmpty()) out << Printed{item.text, item.rect};
    return out;
}
// Returns the rectangle of the first item whose text equals `text` exactly, or nothing when no
// item matches. When a text appears twice, only the first copy is measured.
std::optional<QRectF> find(const QList<Printed>& texts, const QString& text) {
    for (const Printed& p : texts)
        if (p.text == text) return p.rect;
    return std::nullopt;
}
// Counts exact matches, so it shows how many copies of a field a layout prints.
int count(const QList<Printed>& texts, const QString& text) {
    int n = 0;
    for (const Printed& p : texts)
        n += p.text == text;
    return n;
}

class ReceiptLayoutTest : public DocumentTest {
  protected:
    // The net of every receipt inserted below written in words, built by the same function the
    // layouts use, so the expected text follows any change there.
    const QString words = common::ValorPorExtenso(850);

    // Inserts one `recibo` row for the entry `ticket` with fact "EF", gross 1000, deductions 100
    // and 50 and net 850, and returns the row id from `insertRow`. Keys in `extra` replace or add
    // columns before the insert.
    qint64 addReceipt(int ticket, const QString& name, const QString& cpf, const QVariantMap& extra = {}) {
        QVariantMap values{{"Nro_entrada", ticket},
                           {"Fato", "EF"},
                           {"Cpf", cpf},
                           {"Nome", name},
                           {"Endereco", "RUA A 10"},
                           {"Cidade", "CURVELO"},
                           {"Uf", "MG"},
                           {"Data", QDateTime(QDate(2026, 6, 1), QTime(14, 5, 9))},
                           {"Vlr_bruto", 1000.0},
                           {"Desc_outros1", "ADIANTAMENTO"},
                           {"Vlr_outros1", 100.0},
                           {"Desc_outros2", "COMBUSTIVEL"},
                           {"Vrl_outros2", 50.0},
                           {"Vlr_Liq", 850.0},
                           {"Referencia", "PAGTO DE 12,50 M3 DE CARVAO, VRC No. 7."},
                           {"Cheque", "000123"},
                           {"Banco", "BANCO DO BRASIL"}};
        // Overrides are applied key by key, so a caller can change one column and keep every other
        // default.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            values[it.key()] = it.value();
        return insertRow(db(), "recibo", values);
    }
};

TEST_P(ReceiptLayoutTest, FillInFormsPutTheFieldsAtTheirPositions) {
    // The other texts are searched for exactly, so this test needs a single receipt for entry 77.
    addReceipt(77, "JOSE PRODUTOR", "11144477735");
    struct Case {
        documents::FillInForm form;
        QPointF net, name, day;
        QString month;
        bool netBeforeWords;
        QPageSize::PageSizeId paper;
        QByteArray mediaBox; // points
    };
    // Positions on the page: the band's offsets plus the left and top margins.
    const QList<Case> cases = {
        {documents::FillInForm::Default,
         {175.4 + 5, 37.6 + 5},
         {40.7 + 5, 21.2 + 5},
         {136.0 + 5, 93 + 5},
         "JUNHO",
         true,
         QPageSize::A4,
         "/MediaBox [0 0 595.000000 842.000000]"},
        {documents::FillInForm::Montelavra,
         {183.9 + 10, 63.5 + 5},
         {30.2 + 10, 127.5 + 5},
         {120.7 + 10, 145.3 + 5},
         "6",
         false,
         QPageSize::Quarto,
         "/MediaBox [0 0 610.000000 780.000000]"},
    };
    for (const Case& c : cases) {
        // Tags every failure with the form being checked, since both forms share the same
        // assertions.
        SCOPED_TRACE(int(c.form));
        const QList<reports::Page> pages =
            documents::layOutPages(documents::fillInReceipt(db(), 77, "EF", c.form));
        ASSERT_EQ(pages.size(), 1);
        // The paper goes with the pages to the printer and into a PDF.
        EXPECT_EQ(pages[0].sizeMm, QPageSize(c.paper).size(QPageSize::Millimeter));
        EXPECT_EQ(reports::printLayout(pages[0].sizeMm).pageSize().id(), c.paper);
        // The PDF is written into a temporary directory that is removed at the end of each case.
        QTemporaryDir dir;
        reports::exportPages(pages, reports::ExportFormat::Pdf, dir.filePath("recibo.pdf"));
        QFile pdf(dir.filePath("recibo.pdf"));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.readAll().contains(c.mediaBox));
        const QList<Printed> texts = printed(pages[0]);
        // The default form prints the net twice and Montelavra prints it once. `find` below
        // measures the first copy.
        EXPECT_EQ(count(texts, "850,00"), c.netBeforeWords ? 2 : 1);
        const auto net = find(texts, "850,00");
        ASSERT_TRUE(net);
        EXPECT_NEAR(net->x(), c.net.x(), 0.01);
        EXPECT_NEAR(net->y(), c.net.y(), 0.01);
        EXPECT_NEAR(net->width(), 23.8, 0.01);
        const auto name = find(texts, "JOSE PRODUTOR");
        ASSERT_TRUE(name);
        EXPECT_NEAR(name->x(), c.name.x(), 0.01);
        EXPECT_NEAR(name->y(), c.name.y(), 0.01);
        // The day of 1 June 2026 is printed without a leading zero.
        const auto day = find(texts, "1");
        ASSERT_TRUE(day);
        EXPECT_NEAR(day->x(), c.day.x(), 0.01);
        EXPECT_NEAR(day->y(), c.day.y(), 0.01);
        EXPECT_TRUE(find(texts, c.month));
        EXPECT_TRUE(find(texts, "2026"));
        EXPECT_TRUE(find(texts, words)) << "the net amount in words";
        EXPECT_TRUE(find(texts, "1.000,00"));
        // Only the default form prints the cheque number "000123".
        EXPECT_EQ(find(texts, "000123").has_value(), c.netBeforeWords)
            << "only the default form has the cheque";
    }
}

// No receipt is inserted here, yet the fill-in form still lays out one page for entry 77.
TEST_P(ReceiptLayoutTest, FillInFormPrintsABandAlsoWithoutReceipt) {
    const QList<reports::Page> pages =
        documents::layOutPages(documents::fillInReceipt(db(), 77, "EF", documents::FillInForm::Default));
    EXPECT_EQ(pages.size(), 1);
}

TEST_P(ReceiptLayoutTest, PlainPaperHasTwoCopiesOfItsOwnReceiptWithMasksAndWords) {
    // The company's city is stored in lower case here, and the checks below expect it in upper
    // case in the dated line.
    data::exec(db(), "UPDATE parametro SET NOM_EMPRESA = ?, CIC_EMPRESA = ?, END_EMPRESA_NOM_MUNIC = ?",
               {"SIDERURGICA EXEMPLO LTDA", "11222333000181", "sete lagoas"});
    // Same entry, date and net: only the row asked for is printed.
    const qint64 first = addReceipt(77, "JOSE PRODUTOR", "11144477735");
    // The second row shares the entry, date and net of the first, so the layout must pick the row
    // by its id rather than by the entry. A fourteen-digit payee also exercises the CNPJ mask.
    const qint64 second = addReceipt(77, "MARIA CARVOEIRA", "11222333000181");
    addReceipt(78, "OUTRA ENTRADA", "11144477735");

    struct Case {
        qint64 id;
        QString name, taxpayer;
    };
    for (const Case& c : {Case{first, "JOSE PRODUTOR", "111.444.777-35"},
                          Case{second, "MARIA CARVOEIRA", "11.222.333/0001-81"}}) {
        const QList<reports::Page> pages = documents::layOutPages(documents::plainPaperReceipt(db(), c.id));
        ASSERT_EQ(pages.size(), 1);
        const QList<Printed> texts = printed(pages[0]);
        EXPECT_EQ(count(texts, c.name), 2);
        // Only the two copies of the chosen row may name anyone. A total of 2 across all three
        // names proves that the other rows are not printed.
        EXPECT_EQ(count(texts, "JOSE PRODUTOR") + count(texts, "MARIA CARVOEIRA") +
                      count(texts, "OUTRA ENTRADA"),
                  2);
        EXPECT_EQ(count(texts, c.taxpayer), 2);
        EXPECT_EQ(count(texts, "1ª Via "), 1);
        EXPECT_EQ(count(texts, "2ª Via "), 1);
        EXPECT_EQ(count(texts, "(" + words + ")"), 2);
        EXPECT_EQ(count(texts, "850,00"), 2);
        // The company's CNPJ is printed masked, followed by an empty state registration.
        EXPECT_EQ(count(texts, "CNPJ.: 11.222.333/0001-81    Inscriçao Estadual: "), 2);
        EXPECT_EQ(count(texts, "Recebi(emos) de SIDERURGICA EXEMPLO LTDA a importância de"), 2);
        // The date line joins the upper-cased city with the receipt date written out in words.
        EXPECT_EQ(count(texts, "SETE LAGOAS - 01 DE JUNHO DE 2026"), 2);
        const auto upper = find(texts, "1ª Via "), lower = find(texts, "2ª Via ");
        ASSERT_TRUE(upper && lower);
        // The second copy starts more than 140 mm below the first and must still end at least 7 mm
        // above the 297 mm edge.
        EXPECT_GT(lower->y() - upper->y(), 140) << "one copy above the other";
        EXPECT_LT(lower->bottom(), 297 - 7);
    }
    // The plain-text export keeps the amount whole.
    const QList<reports::Page> pages = documents::layOutPages(documents::plainPaperReceipt(db(), first));
    EXPECT_TRUE(reports::textLines(pages[0]).join('\n').contains("850,00"));
}

// ---- The window ----

class TFreciboTest : public ReceiptLayoutTest {
  protected:
    // Each entry holds the pages of one preview or print call, in the order the window made them.
    QList<QList<reports::Page>> previews, prints;

    // Entry 77 carries both a producer and a driver, so the payee switch has two different sets of
    // values. It also carries a plate and a humidity of 6.5, which a new receipt takes over.
    void SetUp() override {
        insertEntry(db(), 77, "EF",
                    {{"NOM_MOTORISTA", "JOAO MOTORISTA"},
                     {"CGCCPF_MOTORISTA", "22233344405"},
                     {"END_MOTORISTA", "RUA B 20"},
                     {"NUN_MOTORISTA", "CORINTO"},
                     {"UF_MOTORISTA", "MG"},
                     {"CIC_PRODUTOR", "11144477735"},
                     {"Nom_produtor", "JOSE PRODUTOR"},
                     {"End_produtor", "FAZENDA BOA VISTA"},
                     {"Nom_munic_produtor", "CURVELO"},
                     {"Cod_uf_produtor", "MG"},
                     {"NRO_PLACA", "HMX1234"},
                     {"PER_UMIDADE", 6.5}});
    }
    // Opens the module on entry 77 and then builds the window. The output hooks are replaced
    // before the window is shown, so no click can reach a real preview or printer.
    documents::TFrecibo& open() {
        openModuleOn(77);
        auto w = std::make_unique<documents::TFrecibo>(*context);
        w->output.preview = [this](const QList<reports::Page>& pages, const QString&, QWidget*) {
            previews << pages;
        };
        w->output.print = [this](const QList<reports::Page>& pages) { prints << pages; };
        return show(std::move(w));
    }
    QVariant stored(const QString& column) {
        return scalar(db(), "SELECT " + column + " FROM recibo WHERE Nro_entrada = 77 AND Fato = 'EF'");
    }
    // Setting the index alone does not emit `activated`, which in Qt is a user signal. The test
    // emits it itself so that the window reacts as if the clerk had picked the item, then lets
    // queued events run.
    void chooseType(const QString& type) {
        auto* box = widget<QComboBox>("TipoRecibo");
        box->setFocus();
        box->setCurrentIndex(box->findText(type));
        emit box->activated(box->currentIndex());
        QCoreApplication::processEvents();
    }
    // Clicks 6 pixels in from the left at half the height with a real mouse event, so the radio
    // button toggles through its normal handling.
    void payee(const QString& which) {
        auto* b = widget<QRadioButton>(which);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCoreApplication::processEvents();
    }
};

TEST_P(TFreciboTest, NewReceiptStartsStandardWithTheProducerAndSwitchesPayee) {
    documents::TFrecibo& recibo = open();
    EXPECT_EQ(recibo.windowTitle(), "Recibo");
    // A new receipt puts the dataset in insert mode, on the standard type, with the voucher group
    // disabled.
    EXPECT_EQ(dm->Recibo().state(), data::DatasetState::Insert);
    EXPECT_EQ(widget<QComboBox>("TipoRecibo")->currentText(), "Padrão");
    EXPECT_FALSE(widget<QGroupBox>("VRC")->isEnabled());
    EXPECT_EQ(text("Data"), "01/06/2026");
    EXPECT_EQ(text("Placa"), "HMX1234");
    // The humidity was carried over from the entry's 6.5.
    EXPECT_EQ(dm->Recibo().field("Umidade").asFloat(), 6.5);
    const QStringList payeeFields = {"Cpf", "Nome", "Endereco", "Cidade", "Uf"};
    const auto shown = [&] {
        QStringList values;
        for (const QString& f : payeeFields)
            values << text(f);
        return values;
    };
    const QStringList producer = {"11144477735", "JOSE PRODUTOR", "FAZENDA BOA VISTA", "CURVELO", "MG"};
    const QStringList driver = {"22233344405", "JOAO MOTORISTA", "RUA B 20", "CORINTO", "MG"};
    EXPECT_EQ(shown(), producer);
    // Switching the payee rewrites all five fields, and switching back restores the producer's
    // values.
    payee("Motorista");
    EXPECT_EQ(shown(), driver);
    payee("Produtor");
    EXPECT_EQ(shown(), producer);
}

TEST_P(TFreciboTest, VoucherFieldsBuildVolumeGrossReferenceAndNetThenPreview) {
    // With this model, ImpRecibo goes to the preview hook; under Montelavra the next test expects
    // it to print at once.
    setParameter("Modelo_NF", "Quintaro");
    open();
    chooseType("VRC");
    EXPECT_TRUE(widget<QGroupBox>("VRC")->isEnabled());
    type("NumVRC", "7");
    type("QuantidadeSacaria", "10");
    // Bagged 10 plus bulk 2.5 gives the volume 12.5.
    type("QuantidadeGranel", "2,5");
    EXPECT_DOUBLE_EQ(dm->Recibo().field("Volume").asFloat(), 12.5);
    // A unit value of 80 over 12.5 gives the gross of 1.000,00.
    type("VlrUnit", "80");
    EXPECT_EQ(text("Vlr_bruto"), "1.000,00");
    // Clearing the plate and zeroing the humidity, which came in as 6.5, leaves the reference
    // without either part.
    type("Placa", "");
    type("Umidade", "0");
    EXPECT_EQ(text("Referencia"), "PAGTO DE 12,50 M3 DE CARVAO, VRC No. 7.");
    type("Vlr_outros1", "100");
    type("Vrl_outros2", "50");
    // Entering the net field shows 1000 - 100 - 50 = 850,00.
    enter("Vlr_Liq");
    EXPECT_EQ(text("Vlr_Liq"), "850,00");

    // Printing first saves the receipt, as the stored type and net show. No message box is raised
    // on the way.
    click("ImpRecibo");
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(stored("TipoRecibo"), "VRC");
    EXPECT_DOUBLE_EQ(stored("Vlr_Liq").toDouble(), 850.0);
    ASSERT_EQ(previews.size(), 1);
    EXPECT_TRUE(prints.isEmpty());
    // The preview is the fill-in form, which here writes the month by name.
    EXPECT_TRUE(find(printed(previews[0][0]), "JUNHO"));
    EXPECT_TRUE(find(printed(previews[0][0]), common::ValorPorExtenso(850)));

    // The laser button shows the plain-paper layout, whose two copies each hold the amount in
    // words in parentheses.
    click("ReciboLaser");
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(count(printed(previews[1][0]), "(" + common::ValorPorExtenso(850) + ")"), 2);
}

TEST_P(TFreciboTest, GranelAloneLeavesTheVolumeAndMontelavraPrintsStraight) {
    setParameter("Modelo_NF", "Montelavra");
    open();
    chooseType("VRC");
    type("Volume", "9");
    type("QuantidadeSacaria", "10");
    // An empty bulk quantity makes the computed volume null, so the volume of 9 typed by hand is
    // kept.
    type("QuantidadeGranel", "");
    EXPECT_DOUBLE_EQ(dm->Recibo().field("Volume").asFloat(), 9.0);
    type("Vlr_bruto", "100");
    click("ImpRecibo");
    EXPECT_TRUE(previews.isEmpty());
    ASSERT_EQ(prints.size(), 1);
    EXPECT_TRUE(find(printed(prints[0][0]), "6")) << "the month as a number";
}

// The existing row is of type VRC, so the window opens it in edit mode with the voucher group
// enabled.
TEST_P(TFreciboTest, ExistingReceiptIsShownUnchangedAndCancelDeletesIt) {
    addReceipt(77, "MARIA CARVOEIRA", "11222333000181", {{"TipoRecibo", "VRC"}});
    open();
    EXPECT_EQ(dm->Recibo().state(), data::DatasetState::Edit);
    EXPECT_EQ(text("Nome"), "MARIA CARVOEIRA");
    EXPECT_EQ(widget<QComboBox>("TipoRecibo")->currentText(), "VRC");
    EXPECT_TRUE(widget<QGroupBox>("VRC")->isEnabled());
    // Cancelling closes the window and deletes the receipt from the table, not just the pending
    // edits.
    click("CancelarRecibo");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(countRows(db(), "recibo", "Nro_entrada = 77"), 0);
}

TEST_P(TFreciboTest, SairSavesAndTheCloseBoxAbandons) {
    open();
    type("Vlr_bruto", "300");
    // The close box drops the typed gross without writing any row.
    window->close();
    EXPECT_EQ(countRows(db(), "recibo"), 0);
    // The closed window is released so that `open` can build a new one.
    window.reset();
    open();
    type("Vlr_bruto", "300");
    enter("Banco");
    // Escape pressed in the Banco field saves the row, including the producer's name that the new
    // receipt was filled with.
    QTest::keyClick(widget("Banco"), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(stored("Vlr_bruto").toDouble(), 300.0);
    EXPECT_EQ(stored("Nome"), "JOSE PRODUTOR");
}

// Runs every parameterized test once for each backend name the macro supplies.
BRASALIS_INSTANTIATE_BACKENDS(ReceiptLayoutTest);
BRASALIS_INSTANTIATE_BACKENDS(TFreciboTest);

} // namespace
