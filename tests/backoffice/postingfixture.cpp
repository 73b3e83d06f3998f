/*
 * Builds the two databases a back-office posting test works on and runs one posting between them.
 * TestBackOffice creates an empty back-office database, gives it the back-office schema and works
 * out the ODBC connection string for the posting code, or records a skip reason when the backend
 * cannot be reached. PostingFixture builds the company database and, unless skipped, fills the
 * back-office registers and points the settings at that ODBC source. Tests then add invoices and
 * receipts, call post(), and read the outcome through bo1(), boCount(), exportDate() and
 * fileText(). Each post() opens and removes its own uniquely named connection, so it can be called
 * more than once.
 */
#include "postingfixture.h"

#include "backoffice/schema.h"
#include "common/inifile.h"
#include "data/schemaddl.h"
#include "nfe/backofficefile.h"
#include "support/builders.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace brasalis::test {

namespace {
// Shared by every fixture in the process so each post() call gets its own Qt connection name;
// fetchAndAddRelaxed returns the old value, so the names end in 0, 1, 2 and so on.
QAtomicInt connectionCounter;
}

// The prerequisite checks come before anything is created: after an early return m_db stays null,
// so direct(), user() and password() must not be called while skipReason() is non-empty.
TestBackOffice::TestBackOffice(const std::string& backend) {
    // An empty driver name from sqliteOdbcDriver() is taken to mean the driver is absent.
    if (backend == kSqlite && nfe::sqliteOdbcDriver().isEmpty()) {
        m_skip = "SQLite ODBC driver not installed";
        return;
    }
    // The PostgreSQL backend needs this variable to name the ODBC data source that the connection
    // string starts from.
    if (backend == kPostgresql && qEnvironmentVariable("BRASALIS_TEST_KORDA").isEmpty()) {
        m_skip = "BRASALIS_TEST_KORDA not set";
        return;
    }
    // The database starts as Setup::Empty and gets the full back-office schema here;
    // fillRegisters() and every back-office check rely on those tables.
    m_db = std::make_unique<TestDatabase>(backend, Setup::Empty);
    data::initDatabase(m_db->db(), backoffice::backOfficeSchema());
    // For SQLite the connection string is built from the database file's path; for PostgreSQL it
    // is assembled below from the data source, host and database name.
    if (backend == kSqlite)
        m_odbc = nfe::sqliteOdbcConnection(m_db->dataSource().path);
    else
        // The test data source, with this test's database named over the one it names (the server
        // named too, so that Qt hands the string to the driver as it stands).
        m_odbc = QString("DSN=%1;Server=%2;Database=%3")
                     .arg(qEnvironmentVariable("BRASALIS_TEST_KORDA"), m_db->dataSource().host,
                          m_db->dataSource().database);
}

// Inserts one row set per register table, mostly keyed to company "001". This makes most of the
// codes that defaultSettings() names exist in the back office, such as branch 01, series 1, nature
// NAT1, tax codes PIS1 and COF1, and accounts FORN and CLI in plan PL1.
void TestBackOffice::fillRegisters() {
    // One native connection is used for every insert; the lambda only shortens the calls.
    const QSqlDatabase db = direct();
    auto rows = [&](const QString& table, const QStringList& columns, const QList<QVariantList>& values) {
        data::insertRows(db, table, columns, values);
    };
    rows("Empresas", {"Empresa", "Nome", "PercComissao"}, {{"001", "SIDERURGICA DEMO", 0.0}});
    // There are two branches, so branch 01 is not the only one a lookup can find.
    rows("Filiais", {"Empresa", "Codigo", "Nome", "XComissao"},
         {{"001", "01", "MATRIZ", 0.0}, {"001", "02", "FILIAL", 0.0}});
    // Branch 01 has series 1 and 2 and branch 02 has series 1, so the same series number exists
    // under two branches.
    rows("Series", {"Empresa", "Filial", "Serie"},
         {{"001", "01", "1"}, {"001", "01", "2"}, {"001", "02", "1"}});
    rows("FormasNeg", {"Empresa", "Codigo", "Nome"}, {{"001", "001", "A VISTA"}});
    rows("Naturezas", {"Empresa", "Codigo", "Nome"}, {{"001", "NAT1", "COMPRA"}, {"001", "VEN", "VENDA"}});
    rows("Compradores", {"Empresa", "Codigo", "Nome"}, {{"001", "0001", "COMPRADOR"}});
    rows("Vendedores", {"Empresa", "Codigo", "Nome"}, {{"001", "0001", "VENDEDOR"}});
    rows("Regioes", {"Codigo", "Nome"}, {{"R1", "CENTRAL"}});
    rows("Operadores", {"Codigo", "Nome"}, {{"OP1", "OPERADOR"}});
    rows("CatCredito", {"Codigo", "Nome"}, {{"C1", "NORMAL"}});
    rows("Portadores", {"Empresa", "Codigo", "Nome"}, {{"001", "P1", "CARTEIRA"}});
    rows("CPG", {"Empresa", "Codigo", "Nome"}, {{"001", "001", "A VISTA"}});
    // The product name holds a single quote, so wherever that name is written into SQL the quoting
    // is exercised.
    rows("Produtos", {"Empresa", "Seq", "Codigo", "Nome", "Unidade", "CSTEntrada", "Peso", "Volume", "Grupo"},
         {{"001", 10, "CARVAO", "CARVAO VEGETAL 'MDC'", "MDC", "090", 0.0, 1.0, "G1"}});
    // The alternative code CV-ALT refers to the product through its Seq 10, not through its code
    // CARVAO.
    rows("Alternativos", {"Codigo", "SeqProduto"}, {{"CV-ALT", 10}});
    // One column list is shared by both tax rows below.
    const QStringList tax{"Codigo",       "TipoImposto", "Aliquota",           "PerCredbase",
                          "PercAgregado", "TotalECF",    "QuadroNF",           "FlagSomaNota",
                          "FlagCredDeb",  "FlagSomaRed", "PercAproveitamento", "Esquemalf"};
    // The rates 1.65 and 7.6 are the same numbers that defaultSettings() writes as text with a
    // decimal comma, "1,65" and "7,6".
    rows("impostos", tax,
         {{"PIS1", "PIS", 1.65, 0.0, 0.0, 0.0, "2", "N", "C", "N", 100.0, "LF40"},
          {"COF1", "COF", 7.6, 0.0, 0.0, 0.0, "3", "N", "C", "N", 100.0, "LF41"}});
    // The CFOP codes are stored without the dot that addInvoice's default invoice CFOP "1.101"
    // carries.
    rows("CFOP", {"Empresa", "Codigo", "Nome"},
         {{"001", "1101", "COMPRA PARA INDUSTRIALIZACAO"},
          {"001", "2101", "COMPRA DE OUTRO ESTADO"},
          {"001", "5101", "VENDA DE PRODUCAO"}});
    rows("Planos", {"Empresa", "Codigo", "Nome"}, {{"001", "PL1", "PLANO"}});
    // FORN and CLI are in Tradutor, the values ContaFornec and ContaCliente name; the accounts'
    // own codes and Seq values 77 and 88 differ from them.
    rows("Contas", {"Empresa", "Plano", "Codigo", "Tradutor", "Nome", "Tipo", "Seq"},
         {{"001", "PL1", "2.1.1", "FORN", "FORNECEDORES", "A", 77},
          {"001", "PL1", "1.1.3", "CLI", "CLIENTES", "A", 88}});
    rows("Parametros", {"Codigo", "ValorAlfa"}, {{"001100", "NAO"}});
    rows("Paramemp", {"Codigo", "ValorAlfa"}, {{"001100", "E"}});
}

// Ends a PostgreSQL server process through the native connection, so a test can cut the posting's
// ODBC connection from outside. pg_terminate_backend is a PostgreSQL function, so this call only
// applies to that backend.
void TestBackOffice::terminate(qint64 backendPid) {
    exec(direct(), "SELECT pg_terminate_backend(?)", {backendPid});
}

// Settings whose codes line up with the rows fillRegisters() inserts, every value given as text
// with decimals written with a comma. DnsRetaguarda, the user and the password are not set here;
// PostingFixture fills them in from the back office it creates.
backoffice::IntegrationSettings defaultSettings() {
    backoffice::IntegrationSettings s;
    const QList<std::pair<const char*, const char*>> values{{"Empresa", "001"},
                                                            {"Filial", "01"},
                                                            {"Serie", "1"},
                                                            {"FormaNeg", "001"},
                                                            {"Natureza", "NAT1"},
                                                            {"Tic", "T1"},
                                                            {"Comprador", "0001"},
                                                            {"Vendedor", "0001"},
                                                            {"TerrVenda", "R1"},
                                                            {"Operador", "OP1"},
                                                            {"Transportador", "TR1"},
                                                            {"CatCredito", "C1"},
                                                            {"Portador", "P1"},
                                                            {"Parcela", "001"},
                                                            {"CondPagto", "001"},
                                                            {"CondPagtoNome", "A VISTA"},
                                                            {"NumIitIgualNF", "1"},
                                                            {"ProdutosCodCarvao", "CARVAO"},
                                                            {"QuadroLF", "1"},
                                                            {"GrImpostoPF", "GPF"},
                                                            {"GrImpostoPJ", "GPJ"},
                                                            {"CodImpostoPis", "PIS1"},
                                                            {"AliquotaPis", "1,65"},
                                                            {"CodImpostoCofins", "COF1"},
                                                            {"AliquotaCofins", "7,6"},
                                                            {"FlagMetaConta", "N"},
                                                            {"PlanoContas", "PL1"},
                                                            {"ContaFornec", "FORN"},
                                                            {"ContaCliente", "CLI"}};
    for (const auto& [key, value] : values)
        s.setValue(key, value);
    return s;
}

// company, bo and clock are built before the body runs. The clock fixes the posting's current time
// at 10/12/2026 09:30:15, nine days after the default invoice date.
PostingFixture::PostingFixture(const std::string& backend)
    : company(backend, Setup::TablesOnly), bo(backend),
      clock(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 15))) {
    // home is set before the skip check, so the company folder is known even in a skipped test.
    home = company.folder();
    // Everything below uses bo's database, which does not exist after a skip; tests must check
    // skipReason() before using the fixture.
    if (!bo.skipReason().isEmpty()) return;
    bo.fillRegisters();
    settings = defaultSettings();
    // The ODBC string and the credentials come from the back office just created, and
    // settings.user and settings.password go with them.
    settings.setValue("DnsRetaguarda", bo.odbcSource());
    settings.user = bo.user();
    settings.password = bo.password();
    insertState(company.db(), "MG", "MINAS GERAIS");
    insertState(company.db(), "BA", "BAHIA");
    insertMunicipality(company.db(), "MG", "CURVELO", "3120904");
    // Two municipalities are named CURVELO, one in MG and one in BA. A lookup by name alone cannot
    // choose between them, and only one that also uses the producer's state gets 3120904 for the
    // default producer in MG.
    insertMunicipality(company.db(), "BA", "CURVELO", "2999999"); // the same name in another state
    // Sets the model on every parametro row, since the UPDATE has no WHERE clause.
    exec(company.db(), "UPDATE parametro SET Modelo_NF = ?", {"NFe"});
}

// Starts from a complete default entry and invoice, then each key the caller passes overwrites or
// adds to them, so a test names only the columns it changes. Keys in QVariantMap are
// case-sensitive: an override spelled with different case from a default adds a second key instead
// of replacing it.
void PostingFixture::addInvoice(int nroNfe, const QString& fato, const QVariantMap& entry,
                                const QVariantMap& invoice) {
    // The producer's name and address hold an apostrophe, an ampersand and double quotes, so their
    // text passes through quoting and escaping on its way into the posting.
    QVariantMap e{{"CIC_PRODUTOR", "11144477735"},
                  {"TIPO_PESS_PRODUTOR", "F"},
                  {"INSC_EST_PRODUTOR", "0012345670088"},
                  {"Nom_produtor", "JOAO D'ARC & FILHOS"},
                  {"End_produtor", "FAZENDA \"BOA VISTA\""},
                  {"End_produtor_bairro", "ZONA RURAL"},
                  {"CEP_produtor", "35790000"},
                  {"Cod_uf_produtor", "MG"},
                  {"Nom_munic_produtor", "CURVELO"},
                  {"cod_Produto", "CARVAO"},
                  {"QTD_KG_CARGA", 12000.0},
                  {"QTD_KG_BRUTO", 30000.0},
                  {"NOM_MOTORISTA", "PEDRO MOTORISTA"},
                  {"NRO_PLACA", "ABC1234"},
                  {"UF_MOTORISTA", "MG"},
                  {"NRO_NF_AVULSA", "4321"},
                  {"DES_CLASSE", "EUCALIPTO"}};
    for (auto it = entry.begin(); it != entry.end(); ++it)
        e[it.key()] = it.value();
    // The default total 2000.0 equals 40 m3 at 50.0 per m3; the CFOP is written with a dot.
    QVariantMap n{{"Serie", "1"},
                  {"Dat_nfe", QDateTime(QDate(2026, 12, 1), QTime())},
                  {"Qtd_m3", 40.0},
                  {"Vlr_m3", 50.0},
                  {"Vlr_total", 2000.0},
                  {"CFOP", "1.101"},
                  {"TIPO_COMPLEMENTO_NFE", "N"},
                  {"Obs1", "CARGA DE CARVAO"}};
    for (auto it = invoice.begin(); it != invoice.end(); ++it)
        n[it.key()] = it.value();
    // The entry number is derived from the invoice number, so invoice 3265 gets entry 4265.
    // addReceipt uses the same 1000 + nroNfe, which is how a receipt reaches its entry.
    const int entryNumber = 1000 + nroNfe;
    // The entry goes in first, and the invoice is then written with the same entry number and
    // fato.
    insertEntry(company.db(), entryNumber, fato, e);
    insertInvoice(company.db(), entryNumber, fato, nroNfe, n);
}

// Fato defaults to "EF", as in addInvoice; a receipt for an invoice added under another fato must
// pass Fato in values, and the caller's keys replace the defaults.
void PostingFixture::addReceipt(int nroNfe, const QVariantMap& values) {
    QVariantMap r{{"Nro_entrada", 1000 + nroNfe},
                  {"Fato", "EF"},
                  {"Cpf", "52998224725"},
                  {"Nome", "PEDRO MOTORISTA"},
                  {"Vlr_bruto", 0.0},
                  {"TipoRecibo", "VRC"},
                  {"NumVRC", 55},
                  {"Volume", 40.0},
                  {"Umidade", 5.5},
                  {"Densidade", 230.0},
                  {"Forno", "F1"},
                  {"Silo", "S2"},
                  {"HoraChegada", "08:00"}};
    for (auto it = values.begin(); it != values.end(); ++it)
        r[it.key()] = it.value();
    insertRow(company.db(), "recibo", r);
}

// The module works on companyDb when it is valid, otherwise on the company's own connection, and
// on a fresh ODBC connection named posting_test_bo_N. The inner block destroys module and odbc
// before removeDatabase, because Qt warns and leaves queries broken if a QSqlDatabase for that
// name still exists when it is removed.
backoffice::PostingResult
PostingFixture::post(const std::function<void(backoffice::TdtmCvPrincipal&)>& prepare,
                     QSqlDatabase companyDb) {
    const QString name = QString("posting_test_bo_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    backoffice::PostingResult result;
    {
        QSqlDatabase odbc = backoffice::openBackOffice(settings.value("DnsRetaguarda"), settings.user,
                                                       settings.password, name);
        backoffice::TdtmCvPrincipal module(companyDb.isValid() ? companyDb : company.db(), odbc, settings,
                                           home, clock);
        // Runs before the test's prepare hook, so the hook sees and can adjust the module in the
        // state ExportaNotas will start from.
        module.determineLinkedAccountMode();
        if (prepare) prepare(module);
        result = module.ExportaNotas();
        // The messages are copied while the module still exists; they stay readable after post()
        // returns.
        messages = module.messages();
        odbc.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// Loads the existing Carvao.INI from home, if there is one, and writes company 1 as the section
// "CARVOARIA TESTE" with the settings and the back-office login. The company's login keys are
// written only when the company database has a user.
void PostingFixture::writeIni() {
    common::IniFile ini;
    ini.load(QDir(home).filePath("Carvao.INI"));
    ini.setValue("Empresa", "1", "CARVOARIA TESTE");
    ini.setValue("DsnEmpresa", "1", company.dataSourceText());
    if (!company.user().isEmpty()) {
        ini.setValue("Login", "Usuario", company.user());
        ini.setValue("Login", "Senha", company.password());
    }
    settings.write(ini, "CARVOARIA TESTE");
    ini.setValue("CARVOARIA TESTE", "UsuarioRetaguarda", settings.user);
    ini.setValue("CARVOARIA TESTE", "SenhaRetaguarda", settings.password);
    // ASSERT_TRUE in a void function returns from it and fails the test when the file cannot be
    // saved.
    ASSERT_TRUE(ini.saveAs(QDir(home).filePath("Carvao.INI")));
}

// Reads the export mark of the invoice with this number and fato from the company database and
// keeps only its date part.
QDate PostingFixture::exportDate(int nroNfe, const QString& fato) {
    return data::fromDbDateTime(scalar(company.db(),
                                       "SELECT Dat_exportacao FROM nfe WHERE Nro_nfe = ? AND Fato = ?",
                                       {nroNfe, fato}))
        .date();
}

// A missing or unreadable file gives an empty string; the bytes are read as Latin-1, one character
// per byte.
QString PostingFixture::fileText(const QString& name) const {
    QFile file(QDir(home).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll());
}

// Counts through the native back-office connection, not through ODBC, so the check does not share
// the posting's connection.
int PostingFixture::boCount(const QString& table, const QString& where, const QVariantList& values) const {
    return countRows(bo.direct(), table, where, values);
}

} // namespace brasalis::test
