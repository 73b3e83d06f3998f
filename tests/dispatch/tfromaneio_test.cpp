/*
 * Checks the packing list window built on the current exit and its invoice, and the text of its
 * notes. The fixture registers two contractors with different rates. open() locates the exit in
 * the sale dataset and shows a fresh window, destroying the old one first. Tests type into fields,
 * read the Romaneio dataset and the stored romaneio row, and inspect the jobs sent to the
 * fixture's printer.
 */
#include "dispatch/tfromaneio.h"

#include "data/database.h"
#include "dispatch/packinglist.h"
#include "dispatch_fixture.h"

#include <QPushButton>
#include <memory>

using namespace brasalis;
using brasalis::test::Message;
using brasalis::test::MessageKind;

namespace {

class TFRomaneioTest : public test::DispatchFixture {
  protected:
    std::unique_ptr<dispatch::TFRomaneio> window;

    // E01 gets a rate of 1000 and E02 800, so the contractor amount shows whose rate was taken.
    TFRomaneioTest() {
        test::insertContractor(t.db(), "E01", "EMPREITEIRO UM");
        test::insertRow(t.db(), "empreteiros",
                        {{"Codigo", "E02"}, {"Nome", "EMPREITEIRO DOIS"}, {"Vlr_Carvao", 800.0}});
        data::exec(t.db(), "UPDATE empreteiros SET Vlr_Carvao = 1000 WHERE Codigo = 'E01'");
    }
    void open(int exitNumber) {
        window.reset();
        if (!dm) openModule(settings());
        ASSERT_TRUE(dm->Sai_Carvao().locate({"NRO_ENTRADA"}, {exitNumber}));
        window = std::make_unique<dispatch::TFRomaneio>(*context);
        showWindow(window.get());
    }
    data::Dataset& lists() { return dm->Romaneio(); }
    QVariant storedList(int exit, const QString& column) { return stored("romaneio", exit, column); }
};

TEST_P(TFRomaneioTest, NewListComesFromTheExitAndItsInvoice) {
    // The exit names E01, so the new list takes 1000 as the contractor amount. The seal, guide and
    // number come from the exit's invoice.
    insertExit(532, "MG", {{"CodigoEmpreiteiro_Trans", "E01"}, {"Empreiteiro_Trans", "EMPREITEIRO UM"}});
    test::insertInvoice(t.db(), 532, "SC", 532, {{"Nro_selo", 77}, {"Nro_guia", 9001}});
    open(532);
    EXPECT_EQ(window->windowTitle(), "Romaneio");
    ASSERT_EQ(lists().state(), data::DatasetState::Insert);
    EXPECT_DOUBLE_EQ(lists().field("Vlr_frete").asFloat(), 360.0);
    EXPECT_EQ(lists().field("Unidade").asString(), "M3");
    EXPECT_EQ(widget("Dat_Trans")->text(), "01/06/2026");
    EXPECT_EQ(widget("Nro_guia")->text(), "9001");
    EXPECT_EQ(lists().field("Nro_Nfe").asString(), "532");
    EXPECT_EQ(lists().field("Proprietario_Trans").asString(), "JOAO MOTORISTA");
    EXPECT_EQ(lists().field("Cidade_Destino").asString(), "CURVELO");
    EXPECT_DOUBLE_EQ(lists().field("Vlr_empreiteiro").asFloat(), 1000.0);

    // The notes of the bonus, each time it is left; the discount taken off the amount once.
    type("vlr_Bonus_motorista", "50");
    // Leaving the bonus field twice appends the note twice.
    type("vlr_Bonus_motorista", "50");
    EXPECT_EQ(lists().field("obs").asString(), " Bônus de R$        50,00 Bônus de R$        50,00");
    type("Vlr_desconto_empreiteiro", "100");
    enter("Vlr_empreiteiro");
    EXPECT_EQ(widget("Vlr_empreiteiro")->text(), "900,00");
    enter("Vlr_frete");
    // Entering the amount again does not subtract the discount a second time: 1000 − 100 stays
    // 900.
    enter("Vlr_empreiteiro");
    EXPECT_DOUBLE_EQ(lists().field("Vlr_empreiteiro").asFloat(), 900.0);
    EXPECT_TRUE(lists().field("obs").asString().endsWith(" Desc. Empreiteiro de R$       100,00"));

    // "&Sair" keeps nothing without a number; with one the list is saved.
    click("Sair");
    EXPECT_EQ(test::countRows(t.db(), "romaneio"), 0);
    open(532);
    // A list is saved on leaving only once it has a number.
    type("Nro_romaneio", "15");
    click("Sair");
    EXPECT_EQ(storedList(532, "Nro_romaneio").toInt(), 15);
    EXPECT_EQ(dialogs.messages, QList<Message>{});
}

TEST_P(TFRomaneioTest, PrintedLinesAndCancelling) {
    insertExit(532, "MG", {{"Nro_Carvoaria", "K-7"}, {"Empreiteiro_Trans", "EMPREITEIRO UM"}});
    test::insertInvoice(t.db(), 532, "SC", 532, {{"Nro_selo", 77}, {"Nro_guia", 9001}});
    open(532);
    type("Nro_romaneio", "15");
    QString note;
    // A 253-character note needs 4 printed lines of 79 characters, since 3 lines hold only 237.
    for (int i = 0; i < 253; ++i)
        note += QChar('A' + i % 26);
    type("obs", note);
    dialogs.answers << true;
    click("EmitirRomaneio");
    EXPECT_EQ(dialogs.texts(), QStringList{"Confirma Emissão do Romaneio?"});
    EXPECT_EQ(storedList(532, "Nro_romaneio").toInt(), 15);
    ASSERT_EQ(printer.jobs.size(), 2); // the form in size 11, its observation in size 9
    EXPECT_EQ(printer.jobs[0].pointSize, 11);
    EXPECT_EQ(printer.jobs[1].pointSize, 9);
    EXPECT_EQ(printer.jobs[0].font, "Courier New");
    const QStringList form = printer.jobs[0].lines, notes = printer.jobs[1].lines;
    ASSERT_EQ(form.size(), 36);
    ASSERT_EQ(notes.size(), 4);
    EXPECT_EQ(form[10], "        01/06/2026" + QString(15, ' ') + "9001" + QString(16, ' ') + "ABC1234");
    EXPECT_EQ(form[12], "        77" + QString(13 + 10, ' ') + "532" + QString(7 + 5, ' ') + "       30,00");
    EXPECT_EQ(form[15], QString(8 + 15 + 5, ' ') + "CURVELO/MG" + QString(12 + 1, ' ') + "K-7       ");
    EXPECT_EQ(form[32], QString(49, ' ') + "Pg p/ Empreiteiro");
    EXPECT_EQ(form[34], QString(24, ' ') + "        360,00" + "  " + "          0,00");
    QString printedNote;
    for (const QString& line : notes) {
        // Each note line is 83 characters wide, and the note is read from the 79 characters after
        // a three-character margin.
        EXPECT_EQ(line.size(), 83);
        printedNote += line.mid(3, 79);
    }
    EXPECT_EQ(printedNote.trimmed(), note);

    dialogs.clear();
    // Cancelling deletes the saved list and closes the window.
    click("CancelarRomaneio");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(test::countRows(t.db(), "romaneio"), 0);
}

// Amounts use a dot for thousands and a comma for decimals; the driver discount is written as a
// percentage.
TEST(PackingNotes, RightAlignedInTwelve) {
    EXPECT_EQ(dispatch::packingNoteText(dispatch::PackingNote::DriverBonus, 50), " Bônus de R$        50,00");
    EXPECT_EQ(dispatch::packingNoteText(dispatch::PackingNote::DriverDiscount, 2.3),
              " Desc. Seg. Social de         2,30%");
    EXPECT_EQ(dispatch::packingNoteText(dispatch::PackingNote::ContractorDiscount, 1234.5),
              " Desc. Empreiteiro de R$     1.234,50");
}

BRASALIS_INSTANTIATE_BACKENDS(TFRomaneioTest);

} // namespace
