// brasalis-cli as operators' scripts run it: arguments in, exit status and messages out.
#include "common/inifile.h"
#include "data/schemaddl.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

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

CliRun runCli(const QStringList& arguments) {
    EXPECT_TRUE(QFileInfo(cliPath()).isExecutable()) << "brasalis-cli not built: " << cliPath().toStdString();
    QProcess process;
    process.start(cliPath(), arguments);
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

} // namespace
