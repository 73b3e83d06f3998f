// brasalis-cli as operators' scripts run it: arguments in, exit status and messages out.
#include "common/inifile.h"
#include "data/schemaddl.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace brasalis;
using brasalis::test::scalar;
using brasalis::test::Setup;
using brasalis::test::TestDatabase;

namespace {

struct CliRun {
    int status = -1;
    QString out, err;
};

// The program is built beside the test programs' folder; BRASALIS_CLI names another one.
QString cliPath() {
    const QString configured = qEnvironmentVariable("BRASALIS_CLI");
    if (!configured.isEmpty()) return configured;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../brasalis-cli");
}

// shellLimits: run through bash with these commands first (resource limits of the process).
CliRun runCli(const QStringList& arguments, const QString& shellLimits = {}) {
    EXPECT_TRUE(QFileInfo(cliPath()).isExecutable()) << "brasalis-cli not built: " << cliPath().toStdString();
    QProcess process;
    if (shellLimits.isEmpty())
        process.start(cliPath(), arguments);
    else
        process.start("bash", QStringList{"-c", shellLimits + "; exec \"$0\" \"$@\"", cliPath()} + arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void writeIni(const QString& dir, const QList<std::pair<QString, QString>>& companies,
              const QString& user = {}, const QString& password = {}) {
    common::IniFile ini;
    ini.load(QDir(dir).filePath("Carvao.INI"));
    for (int i = 0; i < companies.size(); ++i) {
        ini.setValue("Empresa", QString::number(i + 1), companies[i].first);
        ini.setValue("DsnEmpresa", QString::number(i + 1), companies[i].second);
    }
    if (!user.isEmpty()) {
        ini.setValue("Login", "Usuario", user);
        ini.setValue("Login", "Senha", password);
    }
    ASSERT_TRUE(ini.save());
}

class CliInitDbTest : public ::testing::TestWithParam<std::string> {};

// The database named by the company's data source, reached with the installation's login.
TEST_P(CliInitDbTest, CreatesThenFindsTheDatabaseUpToDate) {
    TestDatabase t(GetParam(), Setup::Empty);
    writeIni(t.folder(), {{"SIDERURGICA TESTE", t.dataSourceText()}}, t.user(), t.password());

    const CliRun first = runCli({"--home", t.folder(), "init-db"});
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(scalar(t.db(), "SELECT VERSAO FROM parametro").toString(), data::kSchemaVersion);
    EXPECT_EQ(
        scalar(t.db(), "SELECT COD_MUNICIPIO FROM municipio WHERE NOM_MUNICIPIO = ?", {"Belo Horizonte"})
            .toString(),
        "3106200");

    const CliRun second = runCli({"--home", t.folder(), "init-db"});
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains("já está atualizado")) << second.out.toStdString();
}

BRASALIS_INSTANTIATE_BACKENDS(CliInitDbTest);

TEST(CliTest, CompanyOptionChoosesTheDatabase) {
    QTemporaryDir home;
    writeIni(home.path(),
             {{"PRIMEIRA LTDA", "sqlite:primeira.db"}, {"SEGUNDA LTDA", "sqlite:dados/segunda.db"}});

    const CliRun run = runCli({"--home=" + home.path(), "--company", "segunda ltda", "init-db"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.filePath("dados/segunda.db")));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("primeira.db")));
}

TEST(CliTest, ExitStatusTellsFailureFromWrongUsage) {
    QTemporaryDir home, empty;
    writeIni(home.path(), {{"PRIMEIRA LTDA", "sqlite:primeira.db"}, {"SEM FONTE LTDA", ""}});
    const struct {
        QStringList arguments;
        int status;
        const char* message;
    } cases[] = {
        {{"--home", home.path(), "--company", "OUTRA", "init-db"}, 1, "Empresa não encontrada"},
        {{"--home", home.path(), "--company", "SEM FONTE LTDA", "init-db"}, 1, "não tem fonte de dados"},
        {{"--home", empty.path(), "init-db"}, 1, "Carvao.INI não encontrado"},
        {{"--home", home.path(), "init-db", "extra"}, 2, "não aceita argumentos"},
        {{"--home", home.path(), "relatorio"}, 2, "comando desconhecido"},
        {{"--home"}, 2, "precisa de um valor"},
        {{"--verbose", "init-db"}, 2, "opção desconhecida"},
        {{}, 2, "falta o comando"},
        {{"demo"}, 2, "demo PASTA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    }
}

TEST(CliTest, DemoWritesAnInstallationThatInitDbAccepts) {
    QTemporaryDir dir;
    const QString demo = dir.filePath("demo");
    const CliRun run = runCli({"demo", demo});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

    const CliRun init = runCli({"--home", demo, "--company", "GUSA EXEMPLO S.A.", "init-db"});
    EXPECT_EQ(init.status, 0) << init.err.toStdString();
    EXPECT_TRUE(init.out.contains("já está atualizado")) << init.out.toStdString();

    EXPECT_EQ(runCli({"demo", demo}).status, 1);
}

// ---- report: where the output goes ----------------------------------------------------------------

class CliReportOutput : public ::testing::Test {
  protected:
    TestDatabase t{test::kSqlite, Setup::TablesOnly};
    const QString ini = QDir(t.folder()).filePath("Carvao.INI");

    void SetUp() override {
        writeIni(t.folder(), {{"SIDERURGICA TESTE", t.dataSourceText()}});
        // An export of some 100 kilobytes.
        ASSERT_TRUE(t.db().transaction());
        for (int i = 1; i <= 800; ++i)
            test::insertInvoice(t.db(), i, "EF", 1000 + i,
                                {{"Dat_nfe", QDateTime(QDate(2026, 3, 10), QTime(8, 0))},
                                 {"Qtd_m3", 10},
                                 {"Vlr_total", 1000}});
        ASSERT_TRUE(t.db().commit());
        // The program is the database's only user, so its -wal and -shm files go when it ends.
        t.db().close();
    }
    CliRun report(const QString& out, const QString& format = "txt", const QString& limits = {}) {
        return runCli({"--home", t.folder(), "report", "TFRel_nfe", "--from", "10/03/2026", "--to",
                       "10/03/2026", "--format", format, "--out", out},
                      limits);
    }
    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Files of the folder, hidden ones (a temporary file left behind) included.
    QStringList files() const {
        return QDir(t.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
};

// A failed write says why, exits 1 and leaves the name as it was; the installation's own files are
// refused untouched.
TEST_F(CliReportOutput, FailuresLeaveTheChosenNameAsItWas) {
    const QString kept = QDir(t.folder()).filePath("relatorio.txt");
    QFile previous(kept);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("anterior\n");
    previous.close();
    const QString database = t.dataSource().path;
    const struct {
        QString out;
        QString limits;
        QString message;
    } cases[] = {
        {"/dev/full", {}, "Não foi possível gravar o arquivo /dev/full: sem espaço no disco"},
        {QDir(t.folder()).filePath("nao/existe/r.txt"), {}, "a pasta não existe"},
        {"/sys/relatorio.txt", {}, "permissão negada"},
        // A write cut short by the file size limit (in kilobytes), as on a disk that fills up: reported,
        // never a death by signal.
        {kept, "ulimit -f 64", "o arquivo passou do tamanho permitido"},
        {database, {}, "é um banco de dados e não pode ser substituído"},
        {database + "-wal", {}, "pertence ao banco de dados"},
        {database + "-journal", {}, "pertence ao banco de dados"},
        {ini, {}, "configuração da instalação (Carvao.INI)"},
        {QDir(t.folder()).filePath("CARVAO.ini"), {}, "configuração da instalação (Carvao.INI)"},
    };
    // After a first run the database's files are as every run leaves them.
    ASSERT_EQ(report("-").status, 0);
    QMap<QString, QByteArray> before;
    for (const QString& name : files())
        before.insert(name, contents(QDir(t.folder()).filePath(name)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out.toStdString());
        const CliRun run = report(c.out, "txt", c.limits);
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString() << run.out.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        QMap<QString, QByteArray> after;
        for (const QString& name : files())
            after.insert(name, contents(QDir(t.folder()).filePath(name)));
        EXPECT_EQ(after.keys(), before.keys());
        EXPECT_TRUE(after == before);
    }
}

// Standard output, a FIFO or /dev/stdout is written into; a regular file is replaced whole.
TEST_F(CliReportOutput, StreamsAreWrittenIntoAndFilesReplaced) {
    // The print time of the heading differs between runs.
    const auto withoutPrintTime = [](QString text) {
        return text.remove(QRegularExpression(",\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"));
    };
    const CliRun piped = report("-", "csv");
    EXPECT_EQ(piped.status, 0) << piped.err.toStdString();
    EXPECT_TRUE(piped.out.startsWith(",PAG:,1\r\n")) << piped.out.left(300).toStdString();
    EXPECT_TRUE(piped.out.contains("\r\n40,1040,10/03/2026,")) << piped.out.left(300).toStdString();
    EXPECT_FALSE(piped.out.contains("páginas em"));
    const QString expected = withoutPrintTime(piped.out);
    EXPECT_EQ(withoutPrintTime(report("/dev/stdout", "csv").out), expected);

    const QString fifo = QDir(t.folder()).filePath("saida");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess reader;
    reader.start("cat", {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    const CliRun intoFifo = report(fifo, "csv");
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(intoFifo.status, 0) << intoFifo.err.toStdString();
    EXPECT_EQ(withoutPrintTime(QString::fromUtf8(reader.readAllStandardOutput())), expected);
    EXPECT_FALSE(QFileInfo(fifo).isFile());

    const QString file = QDir(t.folder()).filePath("relatorio.csv");
    QFile previous(file);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write(QByteArray(100000, 'x'));
    previous.close();
    const CliRun replaced = report(file, "csv");
    EXPECT_EQ(replaced.status, 0) << replaced.err.toStdString();
    EXPECT_TRUE(replaced.out.startsWith("TFRel_nfe: ")) << replaced.out.toStdString();
    EXPECT_EQ(withoutPrintTime(QString::fromUtf8(contents(file))), expected);
}

// A period without rows exits 3 with the report's own message and writes nothing.
TEST_F(CliReportOutput, EmptyPeriodExitsWithTheReportsOwnMessage) {
    const QString entries = "Não exite entradas para o período",
                  selection = "Não existe entrada para esta selecão";
    const struct {
        QString className, message;
    } cases[] = {
        {"TFRel_cotista", entries},
        {"TFRel_cotista2", entries},
        {"TFRel_nfe", "Não exite NFE para o período"},
        {"TFRel_Demonfe", selection},
        {"TFRel_Nfe_Forn", selection},
        {"TFRel_munic", entries},
        {"TFRel2_munic", entries},
        {"TFRel_inss", selection},
        {"TFRel_tx_flo", selection},
        {"TFRel_nps", selection},
    };
    const QString out = QDir(t.folder()).filePath("vazio.csv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        const CliRun run = runCli({"--home", t.folder(), "report", c.className, "--from", "11/03/2026",
                                   "--to", "11/03/2026", "--format", "csv", "--out", out});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, "brasalis-cli: " + c.message + "\n");
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

// A report reads a copy that cannot be written and leaves it byte for byte, with nothing beside it; an
// address that names no company database is refused by its path, and no file is made of it.
TEST_F(CliReportOutput, ReportsReadWithoutWritingAndRefuseWhatIsNoCompanyDatabase) {
    const QString folder = QDir(t.folder()).filePath("copia");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString copy = QDir(folder).filePath("empresa.db");
    {
        QSqlDatabase db = data::createSqliteDatabase(t.dataSource().path, "cli-copy-source");
        data::exec(db, "VACUUM INTO ?", {copy});
        db.close();
    }
    QSqlDatabase::removeDatabase("cli-copy-source");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "cli-copy");
        db.setDatabaseName(copy);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec("PRAGMA journal_mode=DELETE"));
        db.close();
    }
    QSqlDatabase::removeDatabase("cli-copy");
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QFile(QDir(folder).filePath("vazio.db")).open(QIODevice::WriteOnly);
    QFile notes(QDir(folder).filePath("notas.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray("Relação de cotistas\n").repeated(20));
    notes.close();

    const struct {
        QString dataSource;
        int status;
        QString message; // on standard error
    } cases[] = {
        {"sqlite:empresa.db", 0, ""},
        {"sqlite:nao-existe.db", 1,
         "brasalis-cli: Arquivo de banco de dados não encontrado: " + QDir(folder).filePath("nao-existe.db") +
             "\n"},
        {"sqlite:vazio.db", 1,
         "brasalis-cli: O banco de dados " + QDir(folder).filePath("vazio.db") +
             " não é o de uma empresa: falta a tabela parametro. Confira a fonte de dados em [DsnEmpresa] do "
             "Carvao.INI ou, se o banco é novo, execute init-db.\n"},
        {"sqlite:notas.txt", 1,
         "brasalis-cli: O arquivo " + QDir(folder).filePath("notas.txt") +
             " não é um banco de dados do sistema.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataSource.toStdString());
        QFile::remove(QDir(folder).filePath("Carvao.INI"));
        writeIni(folder, {{"SIDERURGICA COPIA", c.dataSource}});
        QMap<QString, QByteArray> before;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            before.insert(name, contents(QDir(folder).filePath(name)));
        const CliRun run = runCli({"--home", folder, "report", "TFRel_nfe", "--from", "10/03/2026", "--to",
                                   "10/03/2026", "--format", "csv", "--out", "-"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.message);
        if (c.status == 0) {
            EXPECT_TRUE(run.out.contains("\r\n40,1040,10/03/2026,")) << run.out.left(300).toStdString();
        }
        QMap<QString, QByteArray> after;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            after.insert(name, contents(QDir(folder).filePath(name)));
        EXPECT_EQ(after.keys(), before.keys());
        EXPECT_TRUE(after == before);
    }
}

// A login in the address is never printed; one the server refuses is told with the password masked.
TEST(CliTest, PasswordsInTheAddressAreNeverPrinted) {
    QTemporaryDir home;
    writeIni(home.path(), {{"SIDERURGICA REMOTA", "postgresql://ana:segredo@127.0.0.1:1/carvao"}});
    for (const QStringList& command :
         {QStringList{"init-db"},
          QStringList{"report", "TFRel_nfe", "--from", "10/03/2026", "--to", "10/03/2026", "--format", "csv",
                      "--out", home.filePath("r.csv")}}) {
        SCOPED_TRACE(command.first().toStdString());
        const CliRun run = runCli(QStringList{"--home", home.path()} + command);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains("postgresql://ana:***@127.0.0.1:1/carvao")) << run.err.toStdString();
        EXPECT_FALSE((run.out + run.err).contains("segredo")) << run.err.toStdString();
    }
}

// Whatever the password holds ('/', '@', ':'), the address is read as one and shown masked.
TEST(CliTest, PasswordsWithAddressCharactersAreNeverPrinted) {
    QTemporaryDir home;
    for (const QString& password : {QString("se/gr@do"), QString("a@b:c/d")}) {
        SCOPED_TRACE(password.toStdString());
        QFile::remove(home.filePath("Carvao.INI"));
        writeIni(home.path(),
                 {{"SIDERURGICA REMOTA", "postgresql://ana:" + password + "@127.0.0.1:1/carvao"}});
        const CliRun run = runCli({"--home", home.path(), "init-db"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains("postgresql://ana:***@127.0.0.1:1/carvao")) << run.err.toStdString();
        EXPECT_FALSE((run.out + run.err).contains(password.left(4))) << run.err.toStdString();
    }
}

class CliCompanyDatabase : public ::testing::TestWithParam<std::string> {};

// The database as the program finds it: a newer or older version is warned about as the desktop does
// and the report still runs; a missing table asks for init-db.
TEST_P(CliCompanyDatabase, ReportsWarnAboutTheVersionAndAskForInitDb) {
    const struct {
        const char* version;
        const char* change;
        int status;
        QString message; // on standard error, after "brasalis-cli: "
    } cases[] = {
        {"4.08.030", nullptr, 0, ""},
        {"4.09.000", nullptr, 0, "O sistema está desatualizado!"},
        {"4.07.000", nullptr, 0,
         "O banco de dados está desatualizado!\nVersão do Banco : 4.07.000\nVersão do Sistema : 4.08.030"},
        {"4.08.030", "DROP TABLE nfe", 1,
         "não tem a tabela nfe: ele é de uma versão anterior do sistema; execute init-db para atualizá-lo."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version + std::string(c.change ? c.change : ""));
        TestDatabase t(GetParam(), Setup::TablesOnly);
        writeIni(t.folder(), {{"SIDERURGICA TESTE", t.dataSourceText()}}, t.user(), t.password());
        test::insertInvoice(t.db(), 1, "EF", 1001,
                            {{"Dat_nfe", QDateTime(QDate(2026, 3, 10), QTime(8, 0))}, {"Qtd_m3", 10}});
        data::exec(t.db(), "UPDATE parametro SET VERSAO = ?", {QString(c.version)});
        if (c.change) data::exec(t.db(), c.change);
        const CliRun run = runCli({"--home", t.folder(), "report", "TFRel_nfe", "--from", "10/03/2026",
                                   "--to", "10/03/2026", "--format", "csv", "--out", "-"});
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        if (c.message.isEmpty())
            EXPECT_EQ(run.err, "");
        else if (c.status == 0)
            EXPECT_EQ(run.err, "brasalis-cli: " + c.message + "\n");
        else
            EXPECT_EQ(run.err.toLower(),
                      ("brasalis-cli: O banco de dados " + t.dataSource().address() + " " + c.message + "\n")
                          .toLower());
        if (c.status == 0) {
            EXPECT_TRUE(run.out.contains(",1001,10/03/2026,")) << run.out.left(400).toStdString();
        }
    }
}

// A login written in the address is the one used, and is shown masked.
TEST_P(CliCompanyDatabase, InitDbLogsInWithTheAddressLogin) {
    if (GetParam() != test::kPostgresql) GTEST_SKIP() << "SQLite has no login";
    TestDatabase t(GetParam(), Setup::Empty);
    QUrl url(t.dataSourceText());
    url.setUserName(t.user());
    url.setPassword(t.password());
    writeIni(t.folder(), {{"SIDERURGICA TESTE", url.toString()}}, "ninguem", "errada");
    const CliRun run = runCli({"--home", t.folder(), "init-db"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QString("(postgresql://%1:***@").arg(t.user()))) << run.out.toStdString();
    EXPECT_FALSE((run.out + run.err).contains(t.password()));
    EXPECT_EQ(scalar(t.db(), "SELECT VERSAO FROM parametro").toString(), data::kSchemaVersion);
}

BRASALIS_INSTANTIATE_BACKENDS(CliCompanyDatabase);

// A number option that is not a number is wrong usage, told before the company is looked for.
TEST(CliTest, NumberOptionsAreCheckedBeforeTheDatabase) {
    QTemporaryDir empty;
    const struct {
        QString option;
        int status;
        QString message;
    } cases[] = {
        {"preco-autorizado=abc", 2, "valor inválido na opção preco-autorizado: 'abc' não é um número"},
        {"taxa-reembolso=1,2,3", 2, "valor inválido na opção taxa-reembolso"},
        // A good number gets as far as the missing Carvao.INI.
        {"preco-autorizado=1.234,56", 1, "Carvao.INI não encontrado"},
        {"taxa-reembolso=", 1, "Carvao.INI não encontrado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        const CliRun run =
            runCli({"--home", empty.path(), "report", "TFEntrada", "--from", "10/03/2026", "--to",
                    "10/03/2026", "--option", c.option, "--format", "csv", "--out", empty.filePath("r.csv")});
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
}

// ---- wrong usage: every option is checked before Carvao.INI and the database are looked for ---------

TEST(CliTest, EveryOptionIsCheckedBeforeTheCompanyIsLookedFor) {
    QTemporaryDir empty;
    const QString out = empty.filePath("saida");
    const QStringList period{"--from", "1/3/2026", "--to", "31/03/2026", "--format", "txt", "--out", out};
    const auto report = [&](const QString& className, const QString& option) {
        return QStringList{"report", className, "--option", option} + period;
    };
    const struct {
        QStringList arguments;
        int status;
        const char* message; // on standard error; status 1 reached the missing Carvao.INI
    } cases[] = {
        {report("TFRel_lote", "de=1,5"), 2, "valor inválido em --option de: '1,5' não é um número inteiro"},
        {report("TFRel_lote", "ate=99999999999"), 2, "valor fora do limite em --option ate"},
        {report("TFRel_ief3", "lote=abc"), 2, "valor inválido em --option lote: 'abc'"},
        {report("TFRel_ief3", "data-limite=31/02/2026"), 2,
         "data inválida em --option data-limite: 31/02/2026"},
        {report("TFRel_ief", "ordem=xyz"), 2, "valor inválido em --option ordem: 'xyz' (use nfe ou guia)"},
        {report("TFRel_iefrts", "ordem=guia"), 2, "valor inválido em --option ordem: 'guia' (use ad ou"},
        {report("TFRel_lote", "de=12"), 1, "Arquivo Carvao.INI não encontrado"},
        {report("TFRel_ief3", "data-limite=1/2/2026"), 1, "Arquivo Carvao.INI não encontrado"},
        {report("TFRel_iefrts", "ordem=Essencia"), 1, "Arquivo Carvao.INI não encontrado"},
        {{"report", "TFResumo", "--from=5/3/2026", "--to=05/03/2026", "--format=txt", "--out=" + out},
         1,
         "Arquivo Carvao.INI não encontrado"},
        {{"report", "TFResumo", "--from", "31/02/2026", "--to", "1/3/2026", "--format", "txt", "--out", out},
         2,
         "data inválida em --from: 31/02/2026"},
        {{"siam", "--from", "1/3/2026", "--to", "31/3/2026", "--order", "xyz", "--out", out},
         2,
         "ordem inválida: 'xyz'"},
        {{"siam", "--from=1/3/2026", "--to=31/3/2026", "--order=guia", "--out=" + out},
         1,
         "Arquivo Carvao.INI não encontrado"},
        {{"nfe-export", "--first", "abc", "--last", "2", "--dir", empty.path()},
         2,
         "valor inválido em --first: 'abc' não é um número inteiro"},
        {{"nfe-export", "--first", "1", "--last", "2147483648", "--dir", empty.path()},
         2,
         "valor fora do limite em --last: '2147483648' (máximo 2147483647)"},
        {{"nfe-export", "--first=1", "--last=2", "--dir=" + empty.path()},
         1,
         "Arquivo Carvao.INI não encontrado"},
        {{"nfe-batch", "--operation", "XX"}, 2, "operação inválida em --operation: 'XX'"},
        {{"nfe-batch", "--number", "1", "abc"}, 2, "valor inválido em --number: 'abc'"},
        {{"nfe-batch", "--number", "1", "2147483648"}, 2, "valor fora do limite em --number: '2147483648'"},
        {{"nfe-batch", "--issued", "31/02/2026", "1/3/2026"}, 2, "data inválida em --issued: 31/02/2026"},
        {{"nfe-batch", "--sales", "talvez"}, 2, "valor inválido em --sales: 'talvez' (use yes ou no)"},
        {{"nfe-batch", "--number"}, 2, "--number precisa de dois valores"},
        {{"nfe-batch", "--frobnicate"}, 2, "argumento desconhecido: --frobnicate"},
        {{"nfe-batch", "--operation=pa", "--number=1", "2147483647", "--issued", "1/3/2026", "31/03/2026",
          "--sales=no"},
         1,
         "Arquivo Carvao.INI não encontrado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun run = runCli(QStringList{"--home", empty.path()} + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.startsWith("brasalis-cli: " + QString::fromUtf8(c.message)))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(" is not a valid ")) << run.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out));
}

class CliCommandLimits : public ::testing::TestWithParam<std::string> {};

// A number the database's column cannot hold is wrong usage on both databases; the largest it holds runs.
TEST_P(CliCommandLimits, NumbersBeyondTheColumnAreWrongUsage) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    writeIni(t.folder(), {{"SIDERURGICA TESTE", t.dataSourceText()}}, t.user(), t.password());
    test::insertInvoice(t.db(), 1, "EF", 1001, {{"Dat_nfe", QDateTime(QDate(2026, 3, 10), QTime(8, 0))}});
    const struct {
        QStringList arguments;
        int status;
    } cases[] = {
        {{"nfe-batch", "--number", "2000000000", "2147483648"}, 2},
        {{"nfe-batch", "--number", "2000000000", "2147483647"}, 3},
        {{"nfe-export", "--first", "2000000000", "--last", "4294967297", "--dir", t.folder()}, 2},
        {{"nfe-export", "--first", "2000000000", "--last", "2147483647", "--dir", t.folder()}, 3},
        {{"report", "TFRel_lote", "--option", "ate=2147483648", "--from", "1/3/2026", "--to", "31/3/2026",
          "--format", "txt", "--out", "-"},
         2},
        {{"report", "TFRel_ief3", "--option", "lote=2147483647", "--from", "1/3/2026", "--to", "31/3/2026",
          "--format", "txt", "--out", "-"},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CliRun run = runCli(QStringList{"--home", t.folder()} + c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("out of range")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Erro no banco de dados")) << run.err.toStdString();
    }
}

BRASALIS_INSTANTIATE_BACKENDS(CliCommandLimits);

// ---- a reader that goes away ----------------------------------------------------------------------

// The command ends with the reason and exit 1, never killed by SIGPIPE (status 141 from bash).
TEST_F(CliReportOutput, AClosedReaderIsReportedNotASignal) {
    // More than a pipe holds, so that the writer meets the closed reader.
    ASSERT_GT(report("-").out.toUtf8().size(), 70000);
    const QString fifo = QDir(t.folder()).filePath("saida");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* script;
        QString out;
    } cases[] = {
        {"\"$0\" \"$@\" | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}", "-"},
        {"head -c 10 \"$1\" >/dev/null & \"$0\" \"${@:2}\"; status=$?; wait; exit $status", fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        QProcess process;
        QStringList arguments{"-c", c.script, cliPath()};
        if (c.out != "-") arguments << fifo;
        arguments << "--home" << t.folder() << "report"
                  << "TFRel_nfe"
                  << "--from"
                  << "10/03/2026"
                  << "--to"
                  << "10/03/2026"
                  << "--format"
                  << "txt"
                  << "--out" << c.out;
        process.start("bash", arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("a saída foi fechada")) << err.toStdString();
    }
    EXPECT_FALSE(QFileInfo(fifo).isFile());
}

// ---- backoffice-init and demo: nothing changed, nothing left behind ------------------------------------

class CliBackOfficeInit : public ::testing::TestWithParam<std::string> {};

// A company database, or one of another system, is refused and left exactly as it was.
TEST_P(CliBackOfficeInit, RefusesADatabaseThatIsNoBackOffice) {
    const auto tableCount = [](const QSqlDatabase& db) { return db.tables(QSql::Tables).size(); };
    const struct {
        test::Setup setup;
        const char* extra; // a statement run first
        int status;
        const char* message;
    } cases[] = {
        {Setup::TablesOnly, nullptr, 1, "tem as tabelas do banco de uma empresa"},
        {Setup::Empty, "CREATE TABLE folha (matricula INTEGER)", 1,
         "não está vazio e não é de uma retaguarda"},
        {Setup::Empty, nullptr, 0, "tabelas criadas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TestDatabase t(GetParam(), c.setup);
        writeIni(t.folder(), {{"SIDERURGICA TESTE", t.dataSourceText()}}, t.user(), t.password());
        if (c.extra) data::exec(t.db(), c.extra);
        const qsizetype before = tableCount(t.db());
        const QString journal =
            GetParam() == test::kSqlite ? scalar(t.db(), "PRAGMA journal_mode").toString() : QString();
        // The program is the database's only user, as an operator runs it.
        t.db().close();
        const CliRun run = runCli({"--home", t.folder(), "backoffice-init", t.dataSourceText()});
        ASSERT_TRUE(t.db().open());
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        EXPECT_TRUE((run.out + run.err).contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        if (c.status != 0) {
            EXPECT_TRUE(run.err.contains("nada foi alterado")) << run.err.toStdString();
            EXPECT_EQ(tableCount(t.db()), before);
            if (GetParam() == test::kSqlite) {
                EXPECT_EQ(scalar(t.db(), "PRAGMA journal_mode").toString(), journal);
            }
        } else {
            // A back office is brought up to date again.
            const CliRun again = runCli({"--home", t.folder(), "backoffice-init", t.dataSourceText()});
            EXPECT_EQ(again.status, 0) << again.err.toStdString();
        }
    }
}

BRASALIS_INSTANTIATE_BACKENDS(CliBackOfficeInit);

// Without the emitter simulator beside the program the demo writes nothing; a folder named with ';' works.
TEST(CliTest, DemoChecksFirstAndWorksInAnyFolderName) {
    QTemporaryDir dir;
    const QString alone = dir.filePath("sozinho/brasalis-cli");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("sozinho")));
    ASSERT_TRUE(QFile::copy(cliPath(), alone));
    QProcess process;
    process.start(alone, {"demo", dir.filePath("demo")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError())
                    .contains("Simulador do emissor de NFe não encontrado"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("demo")));

    // A folder already there keeps only what it held when the demo fails in it.
    const QString held = dir.filePath("ocupada");
    ASSERT_TRUE(QDir().mkpath(held));
    QFile(QDir(held).filePath("empresa2.db")).open(QIODevice::WriteOnly);
    const CliRun refused = runCli({"demo", held});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(QDir(held).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"empresa2.db"});
    // A failure after the databases were written (no room for the nfe folders) takes them away again.
    const QString blocked = dir.filePath("bloqueada");
    ASSERT_TRUE(QDir().mkpath(blocked));
    QFile(QDir(blocked).filePath("nfe")).open(QIODevice::WriteOnly);
    const CliRun failed = runCli({"demo", blocked});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.err.contains("Não foi possível criar a pasta")) << failed.err.toStdString();
    EXPECT_EQ(QDir(blocked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"nfe"});

    const QString odd = dir.filePath("demo;teste");
    const CliRun run = runCli({"demo", odd});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const CliRun report = runCli({"--home", odd, "report", "TFResumo", "--from", "5/10/2026", "--to",
                                  "9/10/2026", "--format", "txt", "--out", "-"});
    EXPECT_EQ(report.status, 0) << report.err.toStdString();
}

} // namespace
