// Counterpart codes read from a real back-office database through a real ODBC data source: the
// PostgreSQL data source scripts/pg defines, and a SQLite file through the SQLite ODBC driver.
#include "nfefixture.h"

#include "nfe/backoffice.h"
#include "nfe/backofficefile.h"
#include "support/builders.h"
#include "support/printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brasalis::test {
namespace {

// The rows scripts/pg writes into the back office of the tests; the SQLite one gets the same.
const QList<nfe::Counterpart> kSuppliers = {
    {"F00123", "JOAO DA CONCEICAO", "11144477735", "0012345670088"},
    {"F00124", "JOAO DA CONCEICAO (OUTRA FAZENDA)", "11144477735", "0012345670169"},
    {"F00200", "CARVOARIA SERRA AZUL LTDA", "11222333000181", "0620000010077"},
};
const QList<nfe::Counterpart> kCustomers = {{"C00077", "JOAO DA CONCEICAO", "11144477735", "ISENTO"}};

// Runs each test once per ODBC backend named by the parameter; SetUp points settings.dsnNFe at
// that backend, or skips the test when the backend cannot be reached.
class BackOffice : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        settings = fixtureSettings();
        // The PostgreSQL rows are written by scripts/pg outside the test, so the data source name
        // comes from the environment; without it the test is skipped rather than failed.
        if (GetParam() == "postgresql_odbc") {
            settings.dsnNFe = qEnvironmentVariable("BRASALIS_TEST_KORDA");
            if (settings.dsnNFe.isEmpty()) GTEST_SKIP() << "BRASALIS_TEST_KORDA not set";
            settings.backOfficeUser = qEnvironmentVariable("BRASALIS_TEST_PG_USER");
            settings.backOfficePassword = qEnvironmentVariable("BRASALIS_TEST_PG_PASSWORD");
        } else {
            // Any other parameter builds a fresh SQLite back-office file in the temporary folder
            // with the same supplier and customer rows, then asks for an ODBC connection string to
            // it; an empty string means the driver is absent.
            const QString file = dir.filePath("retaguarda.db");
            nfe::createBackOfficeFile(file, kSuppliers, kCustomers);
            settings.dsnNFe = nfe::sqliteOdbcConnection(file);
            if (settings.dsnNFe.isEmpty()) GTEST_SKIP() << "SQLite ODBC driver not installed";
        }
    }
    // Owns the SQLite file and lives as long as the fixture, so the file exists for the whole
    // test.
    QTemporaryDir dir;
    nfe::NfeSettings settings;
};

TEST_P(BackOffice, CounterpartCodeBySupplierOrCustomer) {
    nfe::BackOfficeConnection backOffice(settings);
    ASSERT_TRUE(backOffice.isOpen());
    // Each case gives the sale flag, the two registration numbers and the expected code, where an
    // empty code means no match. Purchases need both numbers to match, so the same taxpayer with
    // an unknown state registration gets "". The customer row shares the first supplier's taxpayer
    // number, so the same numbers give C00077 as a sale and F00123 as a purchase.
    const struct {
        bool sale;
        const char* cnpj;
        const char* inscEst;
        const char* code;
    } cases[] = {
        {false, "11144477735", "0012345670088", "F00123"},
        {false, "11144477735", "0012345670169", "F00124"}, // same person, another farm's registration
        {false, "11144477735", "9999999999999", ""},
        {false, "11222333000181", "0620000010077", "F00200"},
        {true, "11144477735", "0012345670088", "C00077"}, // customers by taxpayer number alone
        {true, "11222333000181", "0620000010077", ""},
        {false, "x' OR '1'='1", "x' OR '1'='1", ""}, // values are bound, never pasted
    };
    for (const auto& c : cases)
        EXPECT_EQ(backOffice.counterpartCode(c.sale, c.cnpj, c.inscEst), QString(c.code))
            << c.cnpj << " " << c.inscEst;
}

// Writes one truckload through the module and checks that the 14 characters at position 779 of the
// movement record hold the supplier code found in the back office, padded with blanks.
TEST_P(BackOffice, MovementRecordCarriesTheCode) {
    TestDatabase t(kSqlite, Setup::TablesOnly);
    insertCompany(t.db());
    insertTruckload(t.db(), 1207, "EF", 4521, {{"CIC_PRODUTOR", "111.44477735"}}); // first "." ignored
    QTemporaryDir out;
    nfe::Tdmnfe module(t.db(), settings);
    // With the back office reachable, the module reports "0"; the unreachable case below expects
    // "1".
    EXPECT_EQ(module.backOfficeOnline(), "0");
    const nfe::RunResult r = module.writeFiles({}, out.path());
    EXPECT_EQ(field(readFiles(out.path()).value("mv" + r.key.trimmed()).value(0), 779, 14), "F00123        ");
}

// Each test of BackOffice runs once for each of the two values that SetUp branches on.
INSTANTIATE_TEST_SUITE_P(Odbc, BackOffice, ::testing::Values("sqlite_odbc", "postgresql_odbc"),
                         BackendName());

// A data source that does not exist must not stop the run: the invoice is still written, and its
// counterpart field is left as 14 blanks.
TEST(BackOfficeUnreachable, CodesAreBlankAndNothingIsReported) {
    TestDatabase t(kSqlite, Setup::TablesOnly);
    insertCompany(t.db());
    insertTruckload(t.db(), 1207, "EF", 4521);
    nfe::NfeSettings settings = fixtureSettings();
    settings.dsnNFe = "fonte_que_nao_existe";
    QTemporaryDir out;
    nfe::Tdmnfe module(t.db(), settings);
    EXPECT_EQ(module.backOfficeOnline(), "1");
    const nfe::RunResult r = module.writeFiles({}, out.path());
    ASSERT_EQ(r.invoices, 1);
    EXPECT_EQ(field(readFiles(out.path()).value("mv" + r.key.trimmed()).value(0), 779, 14), QString(14, ' '));
}

// Writes an INI file with CRLF lines and loads the settings of one company section; the name is
// matched without regard to case, since "carvoaria um" finds [Carvoaria Um].
TEST(BackOfficeSettings, DefaultsAndTheCompanySection) {
    QTemporaryDir dir;
    QFile ini(dir.filePath("Carvao.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Empresa]\r\n1=Carvoaria Um\r\n[Carvoaria Um]\r\nFilial=02\r\nSerie=\r\nAliquotaPis=1,65\r\n"
              "[Carvoaria Dois]\r\nDsnNFe=outra\r\nUsuarioRetaguarda=fulano\r\n");
    ini.close();
    const nfe::NfeSettings one = nfe::NfeSettings::load(dir.path(), "carvoaria um");
    // Keys absent from the section take defaults: data source "dbix", user "SYSDBA" and a
    // non-empty password. An empty Serie becomes two blanks, and the rate keeps its decimal comma
    // as text.
    EXPECT_EQ(one.filial, "02");
    EXPECT_EQ(one.serie, "  ");
    EXPECT_EQ(one.aliquotaPis, "1,65");
    EXPECT_EQ(one.dsnNFe, "dbix");
    EXPECT_EQ(one.backOfficeUser, "SYSDBA");
    EXPECT_FALSE(one.backOfficePassword.isEmpty());
    // The second section is found even though [Empresa] lists only the first company, and its own
    // DsnNFe and user override the defaults.
    const nfe::NfeSettings two = nfe::NfeSettings::load(dir.path(), "Carvoaria Dois");
    EXPECT_EQ(two.dsnNFe, "outra");
    EXPECT_EQ(two.backOfficeUser, "fulano");
}

} // namespace
} // namespace brasalis::test
