// Every printed document of the demo as the clerk prints it: the job asks where it goes, and each road
// is taken to its end and read back: the test print server's queue, a PDF file chosen in the print
// dialog, and, with no print server at all, the PDF file the job offers instead.
#include "data/demo.h"
#include "platform/printchooser.h"
#include "support/desktop.h"
#include "support/printserver.h"
#include "support/testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

enum class Road { Queue, PdfFile, NoPrinter };

class PrintJobsDesktop;

struct Job {
    const char* name;
    int company;
    bool raw; // a pre-printed form sent as its own bytes to a queue
    // Changes to the company's database before the program starts.
    std::function<void(PrintJobsDesktop&)> prepare;
    // From the main window to the job; the job is started inside print().
    std::function<void(PrintJobsDesktop&)> drive;
    int pages;
    // Texts read once the program has ended, beside those the script expects.
    std::function<QStringList(PrintJobsDesktop&)> storedTexts = nullptr;
};

void PrintTo(const Job& job, std::ostream* os) {
    *os << job.name;
}
void PrintTo(Road road, std::ostream* os) {
    static const char* const names[] = {"queue", "PDF file", "no printer"};
    *os << names[int(road)];
}

// Words in order, whatever the spacing the PDF's text comes back with.
QString words(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

class PrintJobsDesktop : public ::testing::TestWithParam<std::tuple<Job, Road>> {
  protected:
    QTemporaryDir dir, out;
    data::DemoSummary demo = data::writeDemoInstallation(dir.path());
    std::unique_ptr<Desktop> desktop;
    QString pdfPath = out.filePath(QStringLiteral("documento.pdf"));
    QStringList expected;

    Job job() const { return std::get<0>(GetParam()); }
    Road road() const { return std::get<1>(GetParam()); }

  public:
    int ticket = 0, guide = 0;

    Desktop& d() { return *desktop; }
    // The first value of a statement on a company's database, beside the program.
    QVariant query(int company, const QString& sql, const QVariantList& values = {}) {
        return test::storedValue(demo.companies.at(company).databasePath, sql, values);
    }
    QString chooserText() {
        return d().gui([] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* box = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("Impressora")) : nullptr;
            return box ? box->currentText() : QStringLiteral("<no print dialog>");
        });
    }
    // Starts the job with start() and answers where it goes, as the road says.
    void print(const std::function<void()>& start) {
        const bool raw = job().raw;
        if (road() == Road::NoPrinter && !raw) {
            d().expectBox(platform::kNoPrinterOfferPdf, QStringLiteral("Sim"));
            d().expectFileDialog(pdfPath);
            start();
            return;
        }
        start();
        ASSERT_TRUE(d().waitForWindow(QStringLiteral("PrintDestinationDialog")));
        if (road() == Road::NoPrinter) {
            // A raw form without a queue still offers a typed path: the dialog says why the list is short.
            EXPECT_EQ(d().gui([] {
                auto* note =
                    QApplication::activeModalWidget()->findChild<QLabel*>(QStringLiteral("SemImpressora"));
                return note ? note->text() : QString();
            }),
                      platform::kNoPrinterRawNote);
        }
        if (road() == Road::Queue) {
            EXPECT_EQ(chooserText(), test::printQueue()) << "the default queue comes first";
        } else {
            for (int i = 0; i < 10 && chooserText() != platform::kPrintToPdf; ++i)
                d().key(Qt::Key_Down);
            ASSERT_EQ(chooserText(), platform::kPrintToPdf);
            d().expectFileDialog(pdfPath);
        }
        d().key(Qt::Key_Return);
    }
    void expect(const QStringList& texts) { expected = texts; }

  protected:
    void SetUp() override {
        if (road() == Road::NoPrinter) {
            // A server that is not there: the system knows no printer. The print system keeps the
            // server it first asked, so this holds in a process of its own (as ctest runs each case).
            qputenv("CUPS_SERVER", dir.filePath(QStringLiteral("sem-servidor.sock")).toLocal8Bit());
            if (!QPrinterInfo::availablePrinterNames().isEmpty())
                GTEST_SKIP() << "this process's print system still answers from the server it asked first";
        } else {
            BRASALIS_SKIP_WITHOUT_PRINT_SERVER();
            ASSERT_TRUE(test::clearPrintedJobs());
        }
        if (job().prepare) job().prepare(*this);
        desktop = std::make_unique<Desktop>(dir.path());
    }
    void TearDown() override {
        if (road() != Road::NoPrinter) return;
        if (m_hadServer)
            qputenv("CUPS_SERVER", m_server);
        else
            qunsetenv("CUPS_SERVER");
    }

  private:
    bool m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    QByteArray m_server = qgetenv("CUPS_SERVER");
};

TEST_P(PrintJobsDesktop, PrintsWhereChosenAndReadsBack) {
    desktop->run([&] {
        d().enterCompany(job().company);
        job().drive(*this); // the harness ends the program left running
    });
    QString text;
    int pages = 0; // -1: a raw job has none
    if (road() == Road::Queue) {
        const std::optional<test::PrintedJob> printed = test::waitForPrintedJob();
        ASSERT_TRUE(printed);
        if (job().raw) {
            // The form's own bytes, its 77 lines whole: no document with pages.
            text = QString::fromLatin1(printed->bytes);
            EXPECT_EQ(printed->bytes.count("\r\n"), 77);
            EXPECT_EQ(printed->pages, 0);
            pages = -1;
        } else {
            text = printed->text;
            pages = printed->pages;
        }
    } else {
        text = test::pdfText(pdfPath);
        pages = test::pdfPageCount(pdfPath);
    }
    if (job().storedTexts) expected += job().storedTexts(*this);
    ASSERT_FALSE(expected.isEmpty());
    const QString printed = words(text);
    for (const QString& t : std::as_const(expected))
        EXPECT_TRUE(printed.contains(words(t))) << t.toStdString() << "\nin: " << printed.toStdString();
    if (pages >= 0) EXPECT_EQ(pages, job().pages);
}

// A sale typed in the demo's first company.
void newSale(PrintJobsDesktop& f) {
    Desktop& d = f.d();
    const QString buyer =
        f.query(0, "SELECT CIC_PRODUTOR FROM ent_carvao WHERE Fato = 'SC' ORDER BY NRO_ENTRADA").toString();
    d.menu("TFVenda");
    ASSERT_TRUE(d.waitForWindow("FVenda"));
    d.retype("95001");
    d.tabTo("CIC_PRODUTOR");
    d.retype(buyer);
    d.key(Qt::Key_Tab);
    d.tabTo("QTD_M3");
    for (const char* value : {"30", "150", "5"}) {
        d.retype(value);
        d.key(Qt::Key_Tab);
    }
}

// The entry window with the ticket typed, and a document's button pressed.
void openDocument(PrintJobsDesktop& f, const QString& button, const QString& window) {
    Desktop& d = f.d();
    d.menu("TFcompra");
    ASSERT_TRUE(d.waitForWindow("Fcompra"));
    d.retype(QString::number(f.ticket));
    d.click(button);
    ASSERT_TRUE(d.waitForWindow(window));
}

// The demo's last invoiced entry of a company.
void lastInvoicedEntry(PrintJobsDesktop& f, int company) {
    f.ticket = f.query(company, "SELECT MAX(Nro_entrada) FROM nfe WHERE Fato = 'EF'").toInt();
    ASSERT_GT(f.ticket, 0);
}

QString producerOf(PrintJobsDesktop& f, int company) {
    return f
        .query(company, "SELECT Nom_produtor FROM ent_carvao WHERE NRO_ENTRADA = ? AND Fato = 'EF'",
               {f.ticket})
        .toString()
        .trimmed();
}

const Job kJobs[] = {
    {"NotaFiscalSaida", 0, true, nullptr,
     [](PrintJobsDesktop& f) {
         newSale(f);
         f.d().click("NotaFiscalSaida");
         ASSERT_TRUE(f.d().waitForWindow("FNFiscalSaida"));
         f.d().expectBox("Confirma Emissão da Nota Fiscal?", "Sim");
         f.print([&] { f.d().key(Qt::Key_Return); });
         ASSERT_TRUE(f.d().waitForWindow("FVenda"));
     },
     1,
     [](PrintJobsDesktop& f) {
         return QStringList{
             f.query(0, "SELECT Nom_produtor FROM ent_carvao WHERE NRO_ENTRADA = 95001 AND Fato = 'SC'")
                 .toString()
                 .trimmed()};
     }},
    {"Romaneio", 0, false, nullptr,
     [](PrintJobsDesktop& f) {
         Desktop& d = f.d();
         newSale(f);
         d.click("Romaneio");
         ASSERT_TRUE(d.waitForWindow("FRomaneio"));
         d.retype("501");
         d.expectBox("Confirma Emissão do Romaneio?", "Sim");
         f.print([&] { d.click("EmitirRomaneio"); });
         ASSERT_TRUE(d.waitForWindow("FRomaneio"));
         // The day's date and the load typed in the sale.
         f.expect({f.d().clock.today().toString("dd/MM/yyyy"), "30,00"});
     },
     1},
    {"GuiasEmTransito", 0, false, nullptr,
     [](PrintJobsDesktop& f) {
         Desktop& d = f.d();
         d.menu("TFRel_transito");
         ASSERT_TRUE(d.waitForWindow("TFRel_transito"));
         d.click("OK");
         const QString listing = d.gui(
             [] { return QApplication::activeWindow()->findChild<QPlainTextEdit*>("Memo")->toPlainText(); });
         ASSERT_FALSE(listing.trimmed().isEmpty());
         f.expect({listing});
         f.print([&] { d.click("Imprimir"); });
         ASSERT_TRUE(d.waitForWindow("TFRel_transito"));
     },
     1},
    // The "Quintaro" forms: the freight payment of the last invoiced entry.
    {"NotaPagamentoFrete", 1, false, [](PrintJobsDesktop& f) { lastInvoicedEntry(f, 1); },
     [](PrintJobsDesktop& f) {
         Desktop& d = f.d();
         openDocument(f, "NPS", "TFNPS");
         d.tabTo("Vlr_unit");
         d.retype("80");
         d.key(Qt::Key_Tab);
         f.print([&] { d.click("EmitirNPS"); });
         ASSERT_TRUE(d.waitForWindow("TFNPS"));
     },
     1,
     [](PrintJobsDesktop& f) {
         return QStringList{
             f.query(1, "SELECT Nom_rpa FROM rpa WHERE Nro_entrada = ?", {f.ticket}).toString().trimmed()};
     }},
    // A company that prints its invoices: the complement is printed, then kept.
    {"NotaComplementar", 1, false,
     [](PrintJobsDesktop& f) {
         lastInvoicedEntry(f, 1);
         f.query(1, "UPDATE parametro SET NFE = 'Não'");
         f.expect({producerOf(f, 1)});
     },
     [](PrintJobsDesktop& f) {
         Desktop& d = f.d();
         openDocument(f, "NFC", "TFNFC");
         d.click("IncluirNFC");
         d.tabTo("Vlr_m3");
         d.retype("1000");
         d.key(Qt::Key_Tab);
         d.key(Qt::Key_Tab);
         f.print([&] { d.key(Qt::Key_E, Qt::AltModifier); });
         ASSERT_TRUE(d.waitForWindow("Fcompra"));
     },
     1},
    // The entry invoice printed on the company's form, its guide the first one free.
    {"NotaFiscalEntrada", 1, false,
     [](PrintJobsDesktop& f) {
         f.ticket = f.query(1, "SELECT MAX(NRO_ENTRADA) FROM ent_carvao WHERE Fato = 'EF'").toInt();
         ASSERT_GT(f.ticket, 0);
         const QString state =
             f.query(1, "SELECT Cod_uf_produtor FROM ent_carvao WHERE NRO_ENTRADA = ? AND Fato = 'EF'",
                     {f.ticket})
                 .toString();
         f.query(1, "DELETE FROM nfe WHERE Nro_entrada = ? AND Fato = 'EF'", {f.ticket});
         f.query(1, "UPDATE parametro SET NFE = 'Não'");
         f.guide = f.query(1,
                           "SELECT NRO_GUIA FROM guia WHERE COD_UF = ? AND NRO_GUIA NOT IN "
                           "(SELECT Nro_guia FROM nfe WHERE Nro_guia IS NOT NULL) ORDER BY NRO_GUIA LIMIT 1",
                           {state})
                       .toInt();
         ASSERT_GT(f.guide, 0);
         f.expect({producerOf(f, 1)});
     },
     [](PrintJobsDesktop& f) {
         Desktop& d = f.d();
         openDocument(f, "NFE", "TFNFiscal");
         d.retype("0");
         d.key(Qt::Key_Tab);
         d.tabTo("Nro_guia");
         d.retype(QString::number(f.guide));
         d.key(Qt::Key_Tab);
         d.retype("77");
         d.key(Qt::Key_Tab);
         f.print([&] { d.key(Qt::Key_E, Qt::AltModifier); });
         ASSERT_TRUE(d.waitForWindow("Fcompra"));
     },
     1},
    // "Montelavra"'s receipt goes straight to the printer.
    {"Recibo", 0, false,
     [](PrintJobsDesktop& f) {
         lastInvoicedEntry(f, 0);
         f.query(0, "UPDATE parametro SET Modelo_NF = 'Montelavra'");
     },
     [](PrintJobsDesktop& f) {
         Desktop& d = f.d();
         openDocument(f, "RECIBOS", "TFrecibo");
         d.tabTo("Vlr_bruto");
         d.retype("1000");
         d.tabTo("Vlr_outros1");
         d.retype("100");
         d.key(Qt::Key_Tab);
         f.print([&] { d.click("ImpRecibo"); });
         ASSERT_TRUE(d.waitForWindow("TFrecibo"));
         f.expect({"1.000,0 100,0", "ENTRADA " + QString::number(f.ticket)});
     },
     1},
};

const Road kRoads[] = {Road::Queue, Road::PdfFile, Road::NoPrinter};

std::string caseName(const ::testing::TestParamInfo<std::tuple<Job, Road>>& info) {
    static const char* const roads[] = {"Fila", "ArquivoPdf", "SemImpressora"};
    return std::string(std::get<0>(info.param).name) + "_" + roads[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Jobs, PrintJobsDesktop,
                         ::testing::Combine(::testing::ValuesIn(kJobs), ::testing::ValuesIn(kRoads)),
                         caseName);

// A job given up prints nothing and says nothing more: the complement is not kept as printed and its
// window stays, to print it again.
TEST(PrintJobGivenUpDesktop, TheComplementStaysUnsavedWithoutAMessage) {
    QTemporaryDir dir;
    const data::DemoSummary demo = data::writeDemoInstallation(dir.path());
    const auto count = [&](const QString& sql, const QVariantList& values = {}) {
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "print-given-up");
            db.setDatabaseName(demo.companies.at(1).databasePath);
            db.open();
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant& v : values)
                q.addBindValue(v);
            if (q.exec() && q.next()) n = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("print-given-up");
        return n;
    };
    count("UPDATE parametro SET NFE = 'Não'");
    const int ticket = count("SELECT MAX(Nro_entrada) FROM nfe WHERE Fato = 'EF'");
    const int invoices = count("SELECT COUNT(*) FROM nfe WHERE Nro_entrada = ?", {ticket});
    // No print server, as in the cases above; the one set up for the tests is back afterwards.
    struct NoServer {
        bool had = qEnvironmentVariableIsSet("CUPS_SERVER");
        QByteArray server = qgetenv("CUPS_SERVER");
        explicit NoServer(const QString& path) { qputenv("CUPS_SERVER", path.toLocal8Bit()); }
        ~NoServer() {
            if (had)
                qputenv("CUPS_SERVER", server);
            else
                qunsetenv("CUPS_SERVER");
        }
    } noServer(dir.filePath(QStringLiteral("sem-servidor.sock")));
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this process's print system still answers from the server it asked first";
    {
        Desktop desktop(dir.path());
        desktop.run([&] {
            desktop.enterCompany(1);
            desktop.menu("TFcompra");
            ASSERT_TRUE(desktop.waitForWindow("Fcompra"));
            desktop.key(Qt::Key_A, Qt::ControlModifier);
            desktop.type(QString::number(ticket));
            desktop.click("NFC");
            ASSERT_TRUE(desktop.waitForWindow("TFNFC"));
            desktop.click("IncluirNFC");
            for (int i = 0; i < 40 && desktop.focusWidgetName() != "Vlr_m3"; ++i)
                desktop.key(Qt::Key_Tab);
            desktop.key(Qt::Key_A, Qt::ControlModifier);
            desktop.type("1000");
            desktop.key(Qt::Key_Tab);
            desktop.key(Qt::Key_Tab);
            desktop.expectBox(platform::kNoPrinterOfferPdf, QStringLiteral("Não"));
            desktop.key(Qt::Key_E, Qt::AltModifier);
            desktop.settle();
            EXPECT_EQ(desktop.focusWindowName(), "TFNFC");
        });
        EXPECT_EQ(desktop.boxTexts(), QStringList{platform::kNoPrinterOfferPdf});
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM nfe WHERE Nro_entrada = ?", {ticket}), invoices);
}

} // namespace
