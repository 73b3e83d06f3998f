// The entries summary on a small fixture, on each database: exported to CSV and checked against its
// formulas; its selection window; and brasalis-cli report with its exit statuses.
#include "common/inifile.h"
#include "data/tdm.h"
#include "reports/engine/export.h"
#include "reports/windows/registration.h"
#include "reports/windows/tfresumo.h"
#include "shell/appcontext.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// Seeds four loads around kDay and checks the entries summary three ways on each backend: the CSV
// export line by line, the selection window driven with keys and fake dialogs, and the
// command-line tool's exit statuses and messages. SetUp writes the company name into the parameter
// table and one entry with one invoice per load; input() builds the period with that name and a
// fixed print time. The window and command-line fixtures derive from the report fixture, so they
// share its data.
const QDate kDay(2026, 3, 10);

class EntriesSummary : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam()};

    // Class "Eucalipto": two invoices at the very start and end of the day; "Nativo": one invoice of
    // volume 0 (left out of the overall averages, kept in its class's); one invoice the next day.
    void SetUp() override {
        // The header's company name comes from this table, read back through companyName().
        data::exec(t.db(), "UPDATE parametro SET NOM_EMPRESA = ?", {"SIDERURGICA TESTE"});
        struct Load {
            int entry;
            QString classe;
            double humidity, density, volume, total;
            QDateTime when;
        };
        // Eucalipto holds 40 + 60 = 100 m3 paid 4000 + 5400 = 9400; load 4 sits at midnight of the
        // next day and stays out.
        const Load loads[] = {
            {1, "Eucalipto", 10, 250, 40, 4000, QDateTime(kDay, QTime(0, 0, 0))},
            {2, "Eucalipto", 20, 230, 60, 5400, QDateTime(kDay, QTime(23, 59, 59))},
            {3, "Nativo", 30, 210, 0, 500, QDateTime(kDay, QTime(12, 0))},
            {4, "Eucalipto", 50, 900, 10, 1000, QDateTime(kDay.addDays(1), QTime(0, 0, 0))},
        };
        for (const Load& l : loads) {
            insertEntry(t.db(), l.entry, "EF",
                        {{"DES_CLASSE", l.classe}, {"PER_UMIDADE", l.humidity}, {"Qtd_kg_m3", l.density}});
            insertInvoice(t.db(), l.entry, "EF", 100 + l.entry,
                          {{"Dat_nfe", l.when},
                           {"Qtd_m3", l.volume},
                           {"Vlr_total", l.total},
                           {"Vlr_m3", l.volume ? l.total / l.volume : 0}});
        }
    }

    reports::ReportInput input(QDate from, QDate to) const {
        return {t.db(),
                reports::companyName(t.db()),
                {from, to},
                {},
                QDateTime(QDate(2026, 6, 1), QTime(14, 5, 9))};
    }
};

QStringList readLines(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // The export ends lines with CRLF; empty pieces are dropped.
    return QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

TEST_P(EntriesSummary, CsvFollowsTheFormulasOverTheWholeDay) {
    const reports::ReportRun run = reports::buildResumo(input(kDay, kDay));
    ASSERT_TRUE(run.report);
    QTemporaryDir dir;
    const QString path = dir.filePath("resumo.csv");
    EXPECT_EQ(reports::exportReport(*run.report, reports::ExportFormat::Csv, path), 1);
    QStringList lines = readLines(path);
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    // The server decides the order of the classes.
    std::sort(lines.begin() + 3, lines.begin() + 5);
    // Averages are plain means over invoices, not weighted by volume: humidity (10 + 20) / 2 = 15%
    // and density (250 + 230) / 2 = 240, where weighting would give 16% and 238. Overall: 9900 /
    // 100 = 99 per m3, with load 3's humidity and density left out.
    EXPECT_EQ(lines,
              (QStringList{
                  "SIDERURGICA TESTE,PAG:,1",
                  "Resumo das Entradas de Carvão do Período de 10/03/2026 a 10/03/2026,01/06/2026 14:05:09",
                  "Classificação,Entradas,Volume(m3),Valor Pago,Valor/m3,Umidade,Densidade",
                  // Per class, averages over every invoice of the class.
                  "Eucalipto,2,\"100,00\",\"100,00 %\",\"9.400,00\",\"94,00\",\"15,00 %\",\"240,00 Kg/m3\"",
                  // Volume 0: no value per m3.
                  "Nativo,1,\"0,00\",\"0,00 %\",\"500,00\",,\"30,00 %\",\"210,00 Kg/m3\"",
                  // Overall averages leave out the invoice of volume 0.
                  "3,\"100,00\",100.00 %,\"9.900,00\",\"99,00\",\"15,00 %\",\"240,00 Kg/m3\"",
              }));
}

TEST_P(EntriesSummary, PeriodWithoutInvoicesGivesTheMessage) {
    const reports::ReportRun run = reports::buildResumo(input(kDay.addDays(-3), kDay.addDays(-1)));
    EXPECT_FALSE(run.report);
    EXPECT_EQ(run.noDataMessage, QStringLiteral("Não exite entradas para o período"));
}

BRASALIS_INSTANTIATE_BACKENDS(EntriesSummary);

// The selection window, driven as the user does.
class EntriesSummaryWindow : public EntriesSummary {
  protected:
    FakeDialogs dialogs;
    // The clock reads kDay at 07:00, and this window defaults to that same day.
    FixedClock clock{QDateTime(kDay, QTime(7, 0))};
    CapturingTextPrinter printer;
    FakeProcessRunner processes;
    std::unique_ptr<data::TDm> dm;
    std::unique_ptr<shell::AppContext> context;
    // A QPointer because WA_DeleteOnClose can delete the window during the test, after which it
    // reads null.
    QPointer<reports::TFResumo> window;

    void open() {
        reports::registerReports();
        dm = std::make_unique<data::TDm>(t.db(), data::CompanySettings{}, dialogs, clock);
        dm->openAll();
        context = std::make_unique<shell::AppContext>(shell::AppContext{
            *dm, shell::Services{dialogs, clock, printer, processes, platform::CurrentPrinter::instance()},
            shell::Session{}});
        window = new reports::TFResumo(*context);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    QLineEdit* edit(const char* name) const { return window->findChild<QLineEdit*>(QLatin1String(name)); }
    void TearDown() override {
        if (window && window->preview()) delete window->preview();
        // Deleting a null pointer does nothing when the window has already gone.
        delete window;
    }
};

TEST_P(EntriesSummaryWindow, MessagesAndTheWindowClosingAfterThePreview) {
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Resumo das Entradas de Carvão"));
    EXPECT_EQ(edit("DataIni")->text(), QStringLiteral("10/03/2026"));
    EXPECT_EQ(edit("DataFim")->text(), QStringLiteral("10/03/2026"));
    // The clerk types the start date straight over the one shown.
    EXPECT_EQ(QApplication::focusWidget(), edit("DataIni"));
    QTest::keyClicks(edit("DataIni"), "01032026");
    EXPECT_EQ(edit("DataIni")->text(), QStringLiteral("01/03/2026"));

    edit("DataFim")->setText("31/02/2026");
    window->print();
    // The end date is read with 23:59:59 attached, as the message shows.
    EXPECT_EQ(dialogs.texts(), QStringList{"'31/02/2026 23:59:59' is not a valid date and time"});

    dialogs.clear();
    window->setPeriod(kDay.addDays(-3), kDay.addDays(-1));
    edit("DataFim")->setFocus();
    window->print();
    EXPECT_EQ(dialogs.messages,
              (QList<Message>{{MessageKind::Information, "Não exite entradas para o período"}}));
    // After the no-data message focus goes back to the start date, though the end date had it.
    EXPECT_EQ(QApplication::focusWidget(), edit("DataIni"));
    EXPECT_EQ(window->preview(), nullptr);

    dialogs.clear();
    window->setPeriod(kDay, kDay);
    window->print();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    QPointer<QWidget> preview = window->preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Closing the preview deletes it once deferred deletes run; the selection window is then
    // hidden or already deleted.
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

BRASALIS_INSTANTIATE_BACKENDS(EntriesSummaryWindow);

// brasalis-cli report, as operators' scripts run it.
class EntriesSummaryCli : public EntriesSummary {
  protected:
    struct Result {
        int status = -1;
        QString err;
    };
    // Writes the company, data source and login into Carvao.INI in the test folder, runs the tool
    // with --home pointing there, and returns its exit code and standard error.
    Result run(const QStringList& arguments) {
        const QString configured = qEnvironmentVariable("BRASALIS_CLI");
        // BRASALIS_CLI overrides the default of brasalis-cli one directory above the test binary.
        const QString cli =
            configured.isEmpty()
                ? QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../brasalis-cli")
                : configured;
        common::IniFile ini;
        ini.load(QDir(t.folder()).filePath("Carvao.INI"));
        ini.setValue("Empresa", "1", "SIDERURGICA TESTE");
        ini.setValue("DsnEmpresa", "1", t.dataSourceText());
        ini.setValue("Login", "Usuario", t.user());
        ini.setValue("Login", "Senha", t.password());
        EXPECT_TRUE(ini.save());
        QProcess process;
        process.start(cli, QStringList{"--home", t.folder(), "report"} + arguments);
        // Waits at most 60 seconds for the tool.
        EXPECT_TRUE(process.waitForFinished(60000)) << cli.toStdString();
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }
};

TEST_P(EntriesSummaryCli, ExitStatuses) {
    const QString out = QDir(t.folder()).filePath("resumo.csv");
    struct Case {
        QStringList arguments;
        int status;
        QString message;
    };
    // Status 0 on success, 3 when the period has no invoices, 2 for an unknown report, a bad date,
    // an unknown option or a bad format; the second case uses the --name=value form.
    const Case cases[] = {
        {{"TFResumo", "--from", "10/03/2026", "--to", "10/03/2026", "--format", "csv", "--out", out}, 0, {}},
        {{"TFResumo", "--from=01/03/2026", "--to=02/03/2026", "--format=csv", "--out=" + out},
         3,
         "Não exite entradas para o período"},
        {{"TFNada", "--from", "10/03/2026", "--to", "10/03/2026", "--format", "csv", "--out", out},
         2,
         "relatório desconhecido: TFNada"},
        {{"TFResumo", "--from", "32/03/2026", "--to", "10/03/2026", "--format", "csv", "--out", out},
         2,
         "data inválida em --from: 32/03/2026"},
        {{"TFResumo", "--from", "10/03/2026", "--to", "10/03/2026", "--option", "cotista=X", "--format",
          "csv", "--out", out},
         2,
         "opção desconhecida para TFResumo: cotista=X"},
        {{"TFResumo", "--from", "10/03/2026", "--to", "10/03/2026", "--format", "doc", "--out", out},
         2,
         "formato inválido"},
    };
    for (const Case& c : cases) {
        QFile::remove(out);
        const Result result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments.join(' ').toStdString() << "\n"
                                           << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        // The output file must exist exactly when the run succeeds; it is removed before each
        // case.
        EXPECT_EQ(QFile::exists(out), c.status == 0);
    }
    // A last successful run whose totals line must match the in-process export.
    run({"TFResumo", "--from", "10/03/2026", "--to", "10/03/2026", "--format", "csv", "--out", out});
    const QStringList lines = readLines(out);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.last(), "3,\"100,00\",100.00 %,\"9.900,00\",\"99,00\",\"15,00 %\",\"240,00 Kg/m3\"");
}

BRASALIS_INSTANTIATE_BACKENDS(EntriesSummaryCli);

} // namespace
