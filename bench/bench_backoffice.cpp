// The posting run into the stand-in back office over ODBC (a SQLite file through the SQLite ODBC
// driver): 1,000 and 10,000 unexported invoices posted, one back-office transaction per invoice and the
// export mark after each commit, beside the raw inserts of the same rows (the note's eight records and
// the mark) through the same connections with prepared statements. A fresh company and back office are
// made for every iteration, outside the timing.
#include "backoffice/schema.h"
#include "backoffice/tdtmcvprincipal.h"
#include "common/localtime.h"
#include "data/database.h"
#include "data/schemaddl.h"
#include "nfe/backofficefile.h"
#include "platform/clock.h"

#include <QDir>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace brasalis;

namespace {

// The invoice date given to every note and, in the raw run, the export date written into each
// mark.
const QDate kDay(2026, 12, 1);

// Holds both SQLite files of one iteration in a temporary directory that Qt removes, files
// included, when the Installation is destroyed at the end of the iteration.
struct Installation {
    QTemporaryDir dir;
    QString company() const { return dir.filePath("empresa.db"); }
    QString backOffice() const { return dir.filePath("retaguarda.db"); }
};

// Builds a company with one state, one municipality and `invoices` entries, each with exactly one
// note, all inserted in a single transaction. The inner scope ends the QSqlDatabase handle before
// removeDatabase, which Qt needs to drop the connection cleanly.
void makeCompany(const QString& path, int invoices) {
    {
        QSqlDatabase db = data::createSqliteDatabase(path, "bench-company-make");
        data::initDatabase(db, data::companySchema(), {.loadStatesAndMunicipalities = false});
        data::Transaction work(db);
        data::insertRows(db, "uf", {"COD_UF", "NOM_UF"}, {{"MG", "MINAS GERAIS"}});
        data::insertRows(db, "municipio", {"COD_UF", "NOM_MUNICIPIO", "COD_MUNICIPIO"},
                         {{"MG", "CURVELO", "3120904"}});
        QList<QVariantList> entries, notes;
        for (int n = 1; n <= invoices; ++n) {
            // Producers repeat every 500 entries: entry 1 and entry 501 both get document
            // 10000000001 and the name "PRODUTOR 1", so the run never sees more than 500 distinct
            // producers.
            entries << QVariantList{n,
                                    "EF",
                                    QString("%1").arg(10000000000LL + n % 500),
                                    "F",
                                    "0012345670088",
                                    QString("PRODUTOR %1").arg(n % 500),
                                    "MG",
                                    "CURVELO",
                                    "CARVAO",
                                    12000.0,
                                    "MOTORISTA",
                                    "ABC1234",
                                    "MG"};
            // The note number equals its entry number, and every note is 40 m³ at 50, totalling
            // 2000, the values the raw run writes. Dat_exportacao is not among the columns
            // written, and the raw run's mark sets it.
            notes << QVariantList{n,    "EF", n,      "1",     QDateTime(kDay, QTime()),
                                  40.0, 50.0, 2000.0, "1.101", "N"};
        }
        data::insertRows(db, "ent_carvao",
                         {"NRO_ENTRADA", "Fato", "CIC_PRODUTOR", "TIPO_PESS_PRODUTOR", "INSC_EST_PRODUTOR",
                          "Nom_produtor", "Cod_uf_produtor", "Nom_munic_produtor", "cod_Produto",
                          "QTD_KG_CARGA", "NOM_MOTORISTA", "NRO_PLACA", "UF_MOTORISTA"},
                         entries);
        data::insertRows(db, "nfe",
                         {"Nro_entrada", "Fato", "Nro_nfe", "Serie", "Dat_nfe", "Qtd_m3", "Vlr_m3",
                          "Vlr_total", "CFOP", "TIPO_COMPLEMENTO_NFE"},
                         notes);
        work.commit();
        db.close();
    }
    // Runs only after the scope above has closed and destroyed every handle on this connection
    // name.
    QSqlDatabase::removeDatabase("bench-company-make");
}

// Seeds the back office with the codes that settings() names: company 001, branch 01, series 1,
// NAT1, buyer and seller 0001, region R1, credit category C1, payment term 001, CFOP 1101, product
// CARVAO and the PIS1 and COF1 taxes.
void makeBackOffice(const QString& path) {
    {
        QSqlDatabase db = data::createSqliteDatabase(path, "bench-bo-make");
        data::initDatabase(db, backoffice::backOfficeSchema());
        data::Transaction work(db);
        // Inserts a single row through the same helper as the bulk inserts.
        auto rows = [&](const QString& table, const QStringList& columns, const QVariantList& row) {
            data::insertRows(db, table, columns, {row});
        };
        rows("Series", {"Empresa", "Filial", "Serie"}, {"001", "01", "1"});
        rows("Naturezas", {"Empresa", "Codigo"}, {"001", "NAT1"});
        rows("Compradores", {"Empresa", "Codigo"}, {"001", "0001"});
        rows("Vendedores", {"Empresa", "Codigo"}, {"001", "0001"});
        rows("Regioes", {"Codigo"}, {"R1"});
        rows("CatCredito", {"Codigo"}, {"C1"});
        rows("CPG", {"Empresa", "Codigo"}, {"001", "001"});
        rows("CFOP", {"Empresa", "Codigo", "Nome"}, {"001", "1101", "COMPRA"});
        rows("Produtos", {"Empresa", "Seq", "Codigo", "Nome"}, {"001", 1, "CARVAO", "CARVAO VEGETAL"});
        rows("impostos", {"Codigo", "TipoImposto", "Aliquota"}, {"PIS1", "PIS", 1.65});
        rows("impostos", {"Codigo", "TipoImposto", "Aliquota"}, {"COF1", "COF", 7.6});
        work.commit();
        data::exec(db, "PRAGMA journal_mode=DELETE"); // as the demo ships it
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-bo-make");
}

// The integration settings handed to the posting module. Every code here except the operator OP1
// matches a row seeded by makeBackOffice, and a fresh copy is built on each call.
backoffice::IntegrationSettings settings() {
    backoffice::IntegrationSettings s;
    for (const auto& [key, value] : QList<std::pair<const char*, const char*>>{{"Empresa", "001"},
                                                                               {"Filial", "01"},
                                                                               {"Serie", "1"},
                                                                               {"Natureza", "NAT1"},
                                                                               {"Comprador", "0001"},
                                                                               {"Vendedor", "0001"},
                                                                               {"TerrVenda", "R1"},
                                                                               {"Operador", "OP1"},
                                                                               {"CatCredito", "C1"},
                                                                               {"CondPagto", "001"},
                                                                               {"NumIitIgualNF", "1"},
                                                                               {"CodImpostoPis", "PIS1"},
                                                                               {"CodImpostoCofins", "COF1"},
                                                                               {"FlagMetaConta", "N"},
                                                                               {"Parcela", "001"}})
        s.setValue(key, value);
    return s;
}

// Opens the company directly and the back office through an ODBC connection string built for its
// SQLite file. The connection names are fixed, so each instance must be destroyed before the next
// is built, and both benchmarks ensure this by scoping it inside the iteration.
struct Connections {
    QSqlDatabase company, bo;
    explicit Connections(const Installation& install) {
        data::DataSource source;
        source.path = install.company();
        company = data::openDatabase(source, "bench-company", {}, {});
        bo = backoffice::openBackOffice(nfe::sqliteOdbcConnection(install.backOffice()), {}, {}, "bench-bo");
    }
    // Closing the connections and then replacing both handles with empty ones leaves no live copy
    // when removeDatabase runs. Otherwise Qt would report the connections as still in use.
    ~Connections() {
        company.close();
        bo.close();
        company = bo = QSqlDatabase();
        QSqlDatabase::removeDatabase("bench-company");
        QSqlDatabase::removeDatabase("bench-bo");
    }
};

// Only ExportaNotas is timed. Building the files, the connections and the module happens while the
// timer is paused, and so does tearing them down. The ResumeTiming at the end of the body leaves
// the timer running, so the next iteration can pause it again.
void BM_Posting(benchmark::State& state) {
    const int invoices = int(state.range(0));
    // One clock serves all iterations and is passed to each module by reference.
    platform::SystemClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        Installation install;
        makeCompany(install.company(), invoices);
        makeBackOffice(install.backOffice());
        {
            Connections c(install);
            // Declared after c, the module is destroyed before the connections it works on.
            backoffice::TdtmCvPrincipal module(c.company, c.bo, settings(), install.dir.path(), clock);
            state.ResumeTiming();
            const backoffice::PostingResult r = module.ExportaNotas();
            state.PauseTiming();
            // The check runs while the timer is paused, so it does not count toward the posting
            // time.
            if (r.posted != invoices) state.SkipWithError("not every invoice was posted");
        }
        state.ResumeTiming();
    }
    // kIsRate divides the count by the measured time. For example, 1,000 invoices posted in 2 s
    // report 500 invoices per second.
    state.counters["invoices_per_s"] =
        benchmark::Counter(double(invoices) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// A single iteration per size keeps the costly per-iteration setup to one pass. Real time counts
// the wait on the database files as well as CPU time.
BENCHMARK(BM_Posting)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rows the run writes for a purchase of a person: MV, MVItens, two MVImpostos, MVFornec, CPagar,
// MVTRANSP and Diario, then the export mark; the same values where the run computes them.
void BM_RawPostingInserts(benchmark::State& state) {
    // Uses the same setup as BM_Posting, and only the loop of inserts and marks is timed.
    const int invoices = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Installation install;
        makeCompany(install.company(), invoices);
        makeBackOffice(install.backOffice());
        {
            Connections c(install);
            // The result of prepare is not checked, so a statement that fails to prepare only
            // shows up when run executes it.
            auto prepare = [&](const QString& sql) {
                QSqlQuery q(c.bo);
                q.prepare(sql);
                return q;
            };
            QSqlQuery mv =
                prepare("INSERT INTO MV (Seq, Empresa, Fato, Filial, Serie, Numero, DattaEmissao, Valor, "
                        "CFOP, Natureza, Edicao, Operador) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            QSqlQuery item =
                prepare("INSERT INTO MVItens (Seq, SeqNota, Item, SeqProduto, Nome, Quantidade, "
                        "PrecoUnit, Valor, Empresa, Filial, Edicao, Operador) VALUES (?, ?, ?, ?, ?, ?, "
                        "?, ?, ?, ?, ?, ?)");
            QSqlQuery tax =
                prepare("INSERT INTO MVImpostos (Seq, SeqItem, Imposto, CFOP, VrBase, Valor, Empresa, "
                        "EsquemaLF, Edicao, Operador, CST) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            QSqlQuery fornec =
                prepare("INSERT INTO MVFornec (SeqNota, Fornecedor, Comprador, Empresa, Edicao, "
                        "Operador) VALUES (?, ?, ?, ?, ?, ?)");
            QSqlQuery cpagar =
                prepare("INSERT INTO CPagar (Seq, Empresa, Filial, Numero, Parcela, Fornecedor, "
                        "SeqNota, DattaVenc, Valor, Edicao, Operador) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                        "?, ?, ?)");
            QSqlQuery transp = prepare("INSERT INTO MVTRANSP (SEQNOTA, CODIGO, NOME, PLACA, EMPRESA, EDICAO, "
                                       "OPERADOR) VALUES (?, ?, ?, ?, ?, ?, ?)");
            QSqlQuery diario = prepare("INSERT INTO Diario (Seq, Empresa, Tela, Operacao, Registro, Edicao, "
                                       "Operador) VALUES (?, ?, ?, ?, ?, ?, ?)");
            // The mark goes through the company connection, outside the back-office transaction.
            QSqlQuery mark(c.company);
            mark.prepare("UPDATE nfe SET Dat_exportacao = ? WHERE Nro_nfe = ? AND Fato = ?");
            // Binds the values by position in list order and throws DataError on the first failed
            // exec. Nothing here catches it, and the back-office transaction is then left open.
            auto run = [](QSqlQuery& q, const QVariantList& values) {
                for (int i = 0; i < values.size(); ++i)
                    q.bindValue(i, values[i]);
                if (!q.exec()) throw data::DataError(q.lastError().text());
            };
            // A fixed edition stamp shared by every row. Diario receives it with "00" appended.
            const QString edicao = "20261210093015";
            state.ResumeTiming();
            for (int n = 1; n <= invoices; ++n) {
                // One key serves as the note's Seq in MV and as its reference in the other tables.
                // The two tax rows take the key followed by "1" and by "2".
                const QString key = backoffice::noteKeyOf("EF", "01", "1", n);
                // One transaction per invoice, and the mark is written only after the commit, in
                // the order the posting run uses.
                c.bo.transaction();
                run(mv, {key, "001", "EF", "01", "1", QString::number(n), "2026/12/01", 2000.0, "1101",
                         "NAT1", edicao, "OP1"});
                run(item, {key, key, 1, 1, "CARVAO VEGETAL", 40.0, 50.0, 2000.0, "001", "01", edicao, "OP1"});
                run(tax, {key + "1", key, "IPI", "1101", 2000.0, 0.0, "001", "LF32", edicao, "OP1", "002"});
                run(tax, {key + "2", key, "ICMS", "1101", 0.0, 0.0, "001", "LF32", edicao, "OP1", "001"});
                run(fornec, {key, "000001", "0001", "001", edicao, "OP1"});
                run(cpagar, {key, "001", "01", n, "001", "000001", key, "2026/12/01", 2000.0, edicao, "OP1"});
                run(transp, {key, "TR1", "MOTORISTA", "ABC1234", "001", edicao, "OP1"});
                // The journal sequence is n padded to twelve digits, so invoice 42 gives
                // "000000000042".
                run(diario, {QString::number(n).rightJustified(12, '0'), "001", "fmcv", "INCL", key,
                             edicao + "00", "OP1"});
                c.bo.commit();
                // The note number equals n, so this matches exactly the one EF note that
                // makeCompany wrote for entry n.
                run(mark, {data::toDbValue(QDateTime(kDay, QTime()), data::Dialect::SQLite), n, "EF"});
            }
            // Pausing before the scope ends keeps the destruction of the queries and connections
            // out of the timing.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["invoices_per_s"] =
        benchmark::Counter(double(invoices) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawPostingInserts)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

// Fails with exit code 1 before any benchmark runs when the SQLite ODBC driver cannot be found.
// The offscreen platform is set before QGuiApplication is built, so no display is needed.
int main(int argc, char** argv) {
    common::pinLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (nfe::sqliteOdbcDriver().isEmpty()) {
        fprintf(stderr, "bench_backoffice: the SQLite ODBC driver is not installed\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
