// Batch generation: which invoices a selection writes, and brasalis-cli nfe-batch as scripts run it.
#include "nfefixture.h"

#include "common/error.h"
#include "common/inifile.h"
#include "nfe/batch.h"
#include "support/builders.h"
#include "support/printers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brasalis::test {
namespace {

// Each backend gets six truckloads that differ in kind, series, issue date and producer taxpayer
// number, so each criterion below keeps a known subset of them.
class NfeBatch : public ::testing::TestWithParam<std::string> {
  protected:
    NfeBatch() : t(GetParam(), Setup::TablesOnly) {
        insertCompany(t.db());
        // number, kind, series, issue date, producer's taxpayer number
        const struct {
            int number;
            const char* fato;
            const char* serie;
            QDate issued;
            const char* cic;
        } rows[] = {
            {100, "EF", "1", {2019, 6, 10}, "11144477735"},   {120, "EF", "1", {2020, 12, 31}, "22255588846"},
            {121, "SC", "1", {2021, 1, 4}, "11222333000181"}, {130, "EF", "1", {2024, 3, 5}, "11144477735"},
            {131, "EF", "2", {2024, 3, 6}, "11144477735"},    {140, "EF", "1", {2026, 10, 7}, "33366699957"},
        };
        // The invoice number is also used as the entry number. The 14:30 issue time lets the
        // "issued up to" case check that the whole last day is included.
        for (const auto& r : rows)
            insertTruckload(t.db(), r.number, r.fato, r.number, {{"CIC_PRODUTOR", r.cic}},
                            {{"Serie", r.serie}, {"Dat_nfe", QDateTime(r.issued, QTime(14, 30))}});
    }

    // The invoice numbers written, in file order.
    QList<int> selected(const nfe::BatchCriteria& criteria) {
        // Runs generateBatch into a throw-away folder and reads the invoice number from the 8
        // characters at position 94 of each movement record. The movement file is named "mv" plus
        // the run's trimmed key.
        QTemporaryDir out;
        const nfe::RunResult r = nfe::generateBatch(t.db(), fixtureSettings(), criteria, out.path());
        QList<int> numbers;
        for (const QString& record : readFiles(out.path()).value("mv" + r.key.trimmed()))
            numbers << field(record, 94, 8).toInt();
        return numbers;
    }

    TestDatabase t;
};

TEST_P(NfeBatch, TheWindowsConditionsSelectTheirInvoices) {
    // The base criteria select series "1" with every other bound open. Each case copies them and
    // changes only the fields it names.
    const auto base = nfe::BatchCriteria::withSeries("1");
    auto with = [&](auto change) {
        nfe::BatchCriteria c = base;
        change(c);
        return c;
    };
    // Worked cases: the defaults drop 131, which is series 2. The text range "  " to "zzzz" covers
    // both series. "1.20"–"1.30" is read as 120–130. Compared as numbers, 11222333000181 exceeds
    // 22255588846, so 121 falls outside that range although its text sorts inside it. Sales keep
    // the SC invoice 121, and purchases keep the EF invoices of series 1.
    const struct {
        const char* name;
        nfe::BatchCriteria criteria;
        QList<int> expected;
    } cases[] = {
        {"defaults: the company's series, no upper date", base, {100, 120, 121, 130, 140}},
        {"every series",
         with([](auto& c) { c.serieFrom = "  ", c.serieTo = "zzzz"; }),
         {100, 120, 121, 130, 131, 140}},
        {"series 2 only", with([](auto& c) { c.serieFrom = c.serieTo = "2"; }), {131}},
        {"one number", with([](auto& c) { c.numberFrom = c.numberTo = "120"; }), {120}},
        {"numbers with a dot",
         with([](auto& c) { c.numberFrom = "1.20", c.numberTo = "1.30"; }),
         {120, 121, 130}},
        {"issued from 2021, no upper bound",
         with([](auto& c) { c.issuedFrom = "01/01/2021"; }),
         {121, 130, 140}},
        {"issued up to the last day, any time of it",
         with([](auto& c) { c.issuedTo = "31/12/2020"; }),
         {100, 120}},
        {"a closed period",
         with([](auto& c) { c.issuedFrom = "01/01/2021", c.issuedTo = "05/03/2024"; }),
         {121, 130}},
        {"taxpayers compared as numbers",
         with([](auto& c) { c.taxpayerFrom = "11144477735", c.taxpayerTo = "22255588846"; }),
         {100, 120, 130}},
        {"sales only", with([](auto& c) { c.purchases = false; }), {121}},
        {"purchases only", with([](auto& c) { c.sales = false; }), {100, 120, 130, 140}},
        {"neither", with([](auto& c) { c.sales = c.purchases = false; }), {}},
        {"a quote in a series is a value, not SQL", with([](auto& c) { c.serieFrom = "1' OR '1'='1"; }), {}},
    };
    // Every case builds its own files and folder through selected, so one case's output never
    // leaks into the next.
    for (const auto& c : cases)
        EXPECT_EQ(selected(c.criteria), c.expected) << c.name;
}

// Each case sets one criterion, through a pointer to member, to text that is neither a number nor
// a valid date. generateBatch must throw common::Error with the exact message and create no file.
// The typed "  /  /    " is reported with its outer blanks removed, as '/  /'.
TEST_P(NfeBatch, TextThatIsNotANumberOrADateIsRefusedBeforeAnyFile) {
    const struct {
        QString nfe::BatchCriteria::*member;
        const char* typed;
        const char* message;
    } cases[] = {
        {&nfe::BatchCriteria::numberFrom, "12a", "Número inicial '12a' não é um número válido."},
        {&nfe::BatchCriteria::numberTo, "1 OR 1=1", "Número final '1 OR 1=1' não é um número válido."},
        {&nfe::BatchCriteria::taxpayerTo, "111.444.777-35",
         "CPF/CNPJ final '111.444.777-35' não é um número válido."},
        {&nfe::BatchCriteria::issuedFrom, "31/02/2024", "'31/02/2024' não é uma data válida."},
        {&nfe::BatchCriteria::issuedTo, "  /  /    ", "'/  /' não é uma data válida."},
    };
    for (const auto& c : cases) {
        nfe::BatchCriteria criteria = nfe::BatchCriteria::withSeries("1");
        criteria.*c.member = c.typed;
        QTemporaryDir out;
        try {
            nfe::generateBatch(t.db(), fixtureSettings(), criteria, out.path());
            ADD_FAILURE() << "accepted " << c.typed;
        } catch (const common::Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        // Checked whether or not an exception came, so an accepted value that still wrote files
        // also fails here.
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    }
}

// The typed operation code follows "EM" in the first four characters of the movement record, for
// each of TE, PA and PR.
TEST_P(NfeBatch, OperationCodeOfTheEmitterEnvironment) {
    for (const char* op : {"TE", "PA", "PR"}) {
        nfe::BatchCriteria c = nfe::BatchCriteria::withSeries("1");
        c.operation = op;
        c.numberFrom = c.numberTo = "130";
        QTemporaryDir out;
        const nfe::RunResult r = nfe::generateBatch(t.db(), fixtureSettings(), c, out.path());
        EXPECT_EQ(field(readFiles(out.path()).value("mv" + r.key.trimmed()).value(0), 1, 4),
                  QString("EM") + op);
    }
}

// Each file is written under its own status text: a file that cannot be made stops the run with that
// file's text the last one shown, and leaves none of the set behind.
TEST_P(NfeBatch, EachFilesStatusTextIsUpWhileThatFileIsWritten) {
    // One status text per file, in the same order as prefixes; the last two files share the same
    // text.
    const QStringList texts{"Gerando arquivo de movimentação!", "Gerando arquivo de itens!",
                            "Gerando arquivo de impostos!",     "Gerando arquivo de deduções!",
                            "Gerando arquivo financeiros!",     "Gerando arquivo financeiros!"};
    const QStringList prefixes{"mv", "mvitens", "mvimpostos", "mvdeducoes", "mvfin", "mvlote"};
    nfe::BatchCriteria c = nfe::BatchCriteria::withSeries("1");
    c.numberFrom = "100";
    c.numberTo = "140";
    // Blocks each file of the set in turn, from the first to the sixth.
    for (int blocked = 0; blocked < prefixes.size(); ++blocked) {
        SCOPED_TRACE(prefixes[blocked].toStdString());
        QTemporaryDir out;
        // A folder where the file would go.
        ASSERT_TRUE(QDir(out.path()).mkdir(prefixes[blocked] + "CE011000100"));
        QStringList shown;
        try {
            nfe::generateBatch(t.db(), fixtureSettings(), c, out.path(),
                               [&](int step, const QString& status) {
                                   EXPECT_EQ(step, shown.size() + 1);
                                   shown << status;
                               });
            ADD_FAILURE() << "no error";
        } catch (const common::Error& e) {
            EXPECT_TRUE(e.message().contains(prefixes[blocked] + "CE011000100")) << e.message().toStdString();
        }
        // The texts shown are exactly those up to and including the blocked file's, so the failing
        // file's text is the last one.
        EXPECT_EQ(shown, texts.mid(0, blocked + 1));
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList());
    }
}

BRASALIS_INSTANTIATE_BACKENDS(NfeBatch);

// status is the process exit code, or -1 when the process did not exit normally.
struct CliRun {
    int status = -1;
    QString out, err;
};

CliRun runCli(const QStringList& arguments) {
    // The CLI binary is expected in the directory just above the test binary's directory.
    const QString program = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../brasalis-cli");
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Builds an installation folder holding a Carvao.INI with the company, its data source, series,
// branch and an unreachable back office. It then runs nfe-batch with --home and checks the exit
// status, the standard error text and how many movement records land in nfe/Entrada.
TEST(NfeBatchCli, WritesIntoTheInstallationsEntryFolderWithItsExitStatus) {
    TestDatabase t(kSqlite, Setup::TablesOnly);
    insertCompany(t.db());
    insertTruckload(t.db(), 1207, "EF", 4521);
    // The second truckload is issued on 2 November 2026, so "--issued 01/01/2026 99/99/9999"
    // selects it alone, 99/99/9999 being no upper bound.
    insertTruckload(t.db(), 1208, "EF", 4522, {}, {{"Dat_nfe", QDateTime(QDate(2026, 11, 2), QTime(0, 0))}});
    common::IniFile ini;
    ini.load(QDir(t.folder()).filePath("Carvao.INI"));
    ini.setValue("Empresa", "1", "CARVOARIA TESTE");
    ini.setValue("DsnEmpresa", "1", t.dataSourceText());
    ini.setValue("CARVOARIA TESTE", "Serie", "1");
    ini.setValue("CARVOARIA TESTE", "Filial", "01");
    ini.setValue("CARVOARIA TESTE", "DsnNFe", "fonte_que_nao_existe");
    ASSERT_TRUE(ini.save());
    const QString entrada = QDir(t.folder()).absoluteFilePath("nfe/Entrada");

    // The exit status is 0 for a run that wrote files, 3 when nothing matched, and 2 for an
    // argument that cannot be read. Invoice 4522 is a purchase, so "--purchases no" leaves
    // nothing.
    const struct {
        QStringList arguments;
        int status;
        const char* errorText; // part of standard error
        int invoices;          // records of the movement file
    } cases[] = {
        {{}, 0, "", 2},
        {{"--issued", "01/01/2026", "99/99/9999", "--operation", "PA"}, 0, "", 1},
        {{"--number", "4522", "4522", "--purchases", "no"},
         3,
         "Nenuma nota foi encontrada com os critérios informados!",
         0},
        {{"--number", "abc", "4522"}, 2, "valor inválido em --number: 'abc' não é um número de nota", 0},
        {{"--operation", "XX"}, 2, "operação inválida em --operation: 'XX'", 0},
        {{"--sales", "talvez"}, 2, "valor inválido em --sales", 0},
        {{"--series", "1"}, 2, "--series precisa de dois valores", 0},
    };
    for (const auto& c : cases) {
        // Cleared before each run, so the records counted come only from that run.
        QDir(entrada).removeRecursively();
        const CliRun run = runCli(QStringList{"--home", t.folder(), "nfe-batch"} + c.arguments);
        const std::string args = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.status, c.status) << args << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.errorText)))
            << args << ": " << run.err.toStdString();
        // The key comes from the first invoice selected, so the movement file may be named after
        // 4521 or 4522; both names are read.
        const QStringList records =
            readFiles(entrada).value("mvCE011004521") + readFiles(entrada).value("mvCE011004522");
        EXPECT_EQ(records.size(), c.invoices) << args;
        // A failed run must leave the entry folder absent or empty.
        if (c.status != 0) {
            EXPECT_FALSE(QDir(entrada).exists() && !QDir(entrada).isEmpty()) << args;
        }
    }
}

} // namespace
} // namespace brasalis::test
