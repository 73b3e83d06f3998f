/*
 * Tests how startup settings are read from the installation's INI file: the company list that
 * pairs [Empresa] names with [DsnEmpresa] data sources by key, the login with its time limits, and
 * a company's own section. Each case writes its text to a temporary file through iniWith, loads it
 * into an IniFile and checks what the shell function returns. The cases also show that section and
 * key names match whatever their case.
 */
#include "shell/startupsettings.h"

#include "common/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using shell::CompanyLine;

namespace {

// Neither the write nor the load is checked, so a file that could not be written shows up only as
// a wrong result in the test that uses it.
common::IniFile iniWith(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(QStringLiteral("Carvao.INI"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    common::IniFile ini;
    ini.load(path);
    return ini;
}

} // namespace

// Each expected line is a name, a data source and a key number. In the first case key 3 has an
// empty name, so dsn3 never appears, while key 4 still gets dsn4: names and data sources pair by
// key, not by position. A name of only spaces counts as absent. Only keys up to 9 are read, so key
// 10 is dropped.
TEST(CompanyList, FollowsTheKeysOfBothSections) {
    const struct {
        const char* name;
        QByteArray ini;
        QList<CompanyLine> expected;
    } cases[] = {
        {"gap at key 3",
         "[Empresa]\r\n1=QUINTARO\r\n2=ORVEL\r\n3=\r\n4=MONTELAVRA\r\n"
         "[DsnEmpresa]\r\n1=dsn1\r\n2=dsn2\r\n3=dsn3\r\n4=dsn4\r\n",
         {{"QUINTARO", "dsn1", 1}, {"ORVEL", "dsn2", 2}, {"MONTELAVRA", "dsn4", 4}}},
        {"blank name dropped with its data source",
         "[Empresa]\r\n1=   \r\n2=ORVEL\r\n[DsnEmpresa]\r\n1=dsn1\r\n2=dsn2\r\n",
         {{"ORVEL", "dsn2", 2}}},
        {"empty data source kept",
         "[Empresa]\r\n1=QUINTARO\r\n2=ORVEL\r\n[DsnEmpresa]\r\n2=dsn2\r\n",
         {{"QUINTARO", "", 1}, {"ORVEL", "dsn2", 2}}},
        {"keys beyond 9 ignored, sections in any case",
         "[empresa]\r\n9=NOVE\r\n10=DEZ\r\n[DSNEMPRESA]\r\n9=dsn9\r\n10=dsn10\r\n",
         {{"NOVE", "dsn9", 9}}},
        {"data sources without companies", "[DsnEmpresa]\r\n1=dsn1\r\n", {}},
        {"no sections", "[Outra]\r\n1=X\r\n", {}},
    };
    // A fresh temporary folder for each case, so no case loads a file left by another.
    for (const auto& c : cases) {
        QTemporaryDir dir;
        EXPECT_EQ(shell::buildCompanyList(iniWith(dir, c.ini)), c.expected) << c.name;
    }
}

// carvaoIniPath in an empty folder names a file that does not exist; load reports false and the
// empty IniFile gives no companies.
TEST(CompanyList, MissingFileGivesNoCompanies) {
    QTemporaryDir dir;
    common::IniFile ini;
    EXPECT_FALSE(ini.load(shell::carvaoIniPath(dir.path())));
    EXPECT_TRUE(shell::buildCompanyList(ini).isEmpty());
}

// The file is written with a lower-case name, yet the path from carvaoIniPath must still lead load
// to it, which matters on a case-sensitive file system.
TEST(CompanyList, SettingsFileIsFoundWhateverTheCaseOfItsName) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("carvao.ini")));
    file.open(QIODevice::WriteOnly);
    file.write("[Empresa]\r\n1=QUINTARO\r\n");
    file.close();
    common::IniFile ini;
    ASSERT_TRUE(ini.load(shell::carvaoIniPath(dir.path())));
    EXPECT_EQ(shell::buildCompanyList(ini), (QList<CompanyLine>{{"QUINTARO", "", 1}}));
}

// The first file has no login section, so readLogin falls back to its built-in user and password;
// the second sets both, with keys in mixed case.
TEST(Login, DefaultsUnlessTheInstallationSetsThem) {
    QTemporaryDir dir;
    const shell::Login defaults = shell::readLogin(iniWith(dir, "[Empresa]\r\n1=X\r\n"));
    EXPECT_EQ(defaults.user, QStringLiteral("brasalis"));
    EXPECT_EQ(defaults.password, QStringLiteral("vexilo"));
    const shell::Login set = shell::readLogin(iniWith(dir, "[LOGIN]\r\nusuario=carvao\r\nSenha=outra\r\n"));
    EXPECT_EQ(set.user, QStringLiteral("carvao"));
    EXPECT_EQ(set.password, QStringLiteral("outra"));
}

// The lock and statement time limits, in seconds; a value that is no number of seconds keeps the default.
TEST(Login, TimeLimitsDefaultUnlessSetToSeconds) {
    // Each case is the body of a [Login] section. Zero is accepted as a limit, while "dez" (no
    // number) and -5 (negative) both keep the defaults of 10 and 600.
    const struct {
        const char* login;
        int lockSeconds;
        int statementSeconds;
    } cases[] = {
        {"", 10, 600},
        {"tempobloqueio=3\r\nTEMPOCOMANDO=0\r\n", 3, 0},
        {"TempoBloqueio=dez\r\nTempoComando=-5\r\n", 10, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        QTemporaryDir dir;
        const shell::Login login = shell::readLogin(iniWith(dir, QByteArray("[Login]\r\n") + c.login));
        EXPECT_EQ(login.limits.lockTimeoutSeconds, c.lockSeconds);
        EXPECT_EQ(login.limits.statementTimeoutSeconds, c.statementSeconds);
    }
}

TEST(CompanySettings, ReadsTheCompanySectionWithItsLengthLimits) {
    QTemporaryDir dir;
    const common::IniFile ini = iniWith(dir, "[Empresa]\r\n1=QUINTARO\r\n"
                                             "[QUINTARO]\r\nProdutosCodCarvao=CARVAO-VEGETAL-01\r\n"
                                             "ProdutosCodMuda=MUDA\r\nSerie=12345\r\nParcela=01\r\n"
                                             "GrImpostoPJ=GRUPOPJ99\r\nGrImpostoPF=PF1\r\n");
    // Values longer than a field's limit are cut: Serie "12345" becomes "123" and GrImpostoPJ
    // "GRUPOPJ99" becomes "GRUPOP". A key that is missing, such as ProdutosCodOutro, gives an
    // empty string.
    const data::CompanySettings s = shell::readCompanySettings(ini, QStringLiteral("QUINTARO"));
    EXPECT_EQ(s.produtosCodCarvao, QStringLiteral("CARVAO-VEGETAL-01"));
    EXPECT_EQ(s.produtosCodMuda, QStringLiteral("MUDA"));
    EXPECT_EQ(s.produtosCodOutro, QString());
    EXPECT_EQ(s.serie, QStringLiteral("123"));
    EXPECT_EQ(s.parcela, QStringLiteral("01"));
    EXPECT_EQ(s.grImpostoPJ, QStringLiteral("GRUPOP"));
    EXPECT_EQ(s.grImpostoPF, QStringLiteral("PF1"));

    // A company with no section of its own gives empty fields.
    const data::CompanySettings other = shell::readCompanySettings(ini, QStringLiteral("ORVEL"));
    EXPECT_TRUE(other.serie.isEmpty() && other.produtosCodCarvao.isEmpty() && other.grImpostoPJ.isEmpty());
}
