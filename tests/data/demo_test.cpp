// The demo installation: consistent movements, valid taxpayer numbers, an INI that the program reads.
#include "common/funcoes.h"
#include "common/inifile.h"
#include "data/demo.h"
#include "data/schema.h"
#include "data/schemaddl.h"
#include "shell/startupsettings.h"
#include "support/testdb.h"

#include <QSqlRecord>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::data;
using brasalis::test::scalar;
using brasalis::test::TestDatabase;

namespace {

class DemoTest : public ::testing::TestWithParam<std::string> {};

// "F" is checked as a CPF and "J" as a CNPJ. Any other type is invalid.
bool validTaxpayer(const QString& number, const QString& type) {
    return type == "F" ? common::CpfValido(number) : type == "J" && common::CnpjValido(number);
}

// The price periods' starts and humidity tolerances, in order. Read before walking the entries:
// a second query on a PostgreSQL connection discards the rows of a forward-only one being read.
QList<std::pair<QDate, double>> tolerances(const QSqlDatabase& db) {
    QSqlQuery q = exec(db, "SELECT DAT_INICIO_VIG, PER_UMIDADE FROM vigencia_preco ORDER BY DAT_INICIO_VIG");
    QList<std::pair<QDate, double>> list;
    while (q.next())
        list.append({fromDbDateTime(q.value(0)).date(), q.value(1).toDouble()});
    return list;
}

// Expects the periods in ascending start order: the last period starting on or before the day
// wins. With periods from day 1 at 10 and from day 15 at 12, day 20 gives 12 and day 10 gives 10.
// A day before every period gives 0.
double toleranceOn(const QList<std::pair<QDate, double>>& periods, const QDate& day) {
    double tolerance = 0;
    for (const auto& [start, value] : periods)
        if (start <= day) tolerance = value;
    return tolerance;
}

void expectConsistentEntries(const QSqlDatabase& db) {
    const auto periods = tolerances(db);
    QSqlQuery q =
        exec(db, "SELECT NRO_ENTRADA, DAT_ENTRADA, QTD_KG_BRUTO, QTD_KG_TARA, Moinha, QTD_KG_CARGA, "
                 "QTD_M3, PER_UMIDADE, Qtd_kg_m3, VLR_M3, VLR_BONUS, Vlr_carga, CIC_PRODUTOR, "
                 "TIPO_PESS_PRODUTOR, CGCCPF_MOTORISTA FROM ent_carvao WHERE Fato = 'EF'");
    int entries = 0;
    while (q.next()) {
        ++entries;
        SCOPED_TRACE("entrada " + q.value(0).toString().toStdString());
        const double net = q.value(5).toDouble();
        // Weights are rounded one by one before subtracting: gross 10000.4, tare 3000.6 and Moinha
        // 0 give 10000 - 3001 = 6999.
        EXPECT_EQ(net, std::nearbyint(q.value(2).toDouble()) - std::nearbyint(q.value(3).toDouble()) -
                           std::nearbyint(q.value(4).toDouble()));
        const double m3 = q.value(6).toDouble();
        // The load value is the sum of the price and bonus per cubic metre times the volume.
        EXPECT_NEAR(q.value(11).toDouble(), (q.value(9).toDouble() + q.value(10).toDouble()) * m3, 1e-6);
        // The water is the excess humidity over the rounded tolerance, as a percentage of the net
        // weight. Humidity 12, tolerance 10 and net 5000 give 100 kg.
        double water = (q.value(7).toDouble() -
                        std::nearbyint(toleranceOn(periods, fromDbDateTime(q.value(1)).date()))) *
                       net / 100;
        // Less than 1 kg, including a negative result when humidity is below the tolerance, counts
        // as no water.
        if (water < 1) water = 0;
        // Continuing the example with 20 m3: (5000 - 100) / 20 = 245 kg per cubic metre.
        EXPECT_NEAR(q.value(8).toDouble(), (net - water) / m3, 0.00005);
        EXPECT_TRUE(validTaxpayer(q.value(12).toString(), q.value(13).toString()))
            << q.value(12).toString().toStdString();
        EXPECT_TRUE(common::CpfValido(q.value(14).toString())) << q.value(14).toString().toStdString();
    }
    EXPECT_GT(entries, 0);
    // Matching COUNT(*) shows that the walk read every entry rather than stopping short.
    EXPECT_EQ(entries, scalar(db, "SELECT COUNT(*) FROM ent_carvao WHERE Fato = 'EF'").toInt());
}

TEST_P(DemoTest, EachCompanyHoldsConsistentMovementsAndReferences) {
    for (int company : {0, 1}) {
        SCOPED_TRACE(company);
        // Each company is filled into a fresh database, so the checks see only that company's
        // data.
        TestDatabase t(GetParam());
        const DemoCompanySummary summary = fillDemoCompany(t.db(), company);
        EXPECT_EQ(summary.name, demoCompanyNames()[company]);
        EXPECT_GT(summary.sales, 0);
        expectConsistentEntries(t.db());

        QSqlQuery parametro =
            exec(t.db(), "SELECT CIC_EMPRESA, NOM_EMPRESA, VERSAO, Modelo_NF, NFE FROM parametro");
        ASSERT_TRUE(parametro.next());
        EXPECT_TRUE(common::CnpjValido(parametro.value(0).toString()));
        EXPECT_EQ(parametro.value(1).toString(), summary.name);
        EXPECT_EQ(parametro.value(2).toString(), kSchemaVersion);
        // The second company prints on pre-printed forms, so the demo shows them too.
        EXPECT_EQ(parametro.value(3).toString(), company == 0 ? "NFe" : "Quintaro");
        EXPECT_EQ(parametro.value(4).toString(), "Sim");
        // The parametro table must hold exactly one row.
        EXPECT_FALSE(parametro.next());

        QSqlQuery contractors = exec(t.db(), "SELECT CNPJ, Pessoa FROM empreteiros");
        while (contractors.next())
            EXPECT_TRUE(validTaxpayer(contractors.value(0).toString(), contractors.value(1).toString()));

        // Rows that would break the joins of the reports and documents.
        const struct {
            const char* what;
            const char* sql;
        } orphans[] = {
            {"entrada cujo município não existe no estado do produtor",
             "SELECT COUNT(*) FROM ent_carvao e WHERE NOT EXISTS (SELECT 1 FROM municipio m "
             "WHERE m.COD_UF = e.Cod_uf_produtor AND m.NOM_MUNICIPIO = e.Nom_munic_produtor)"},
            {"entrada de classe, depósito ou cotista inexistente",
             "SELECT COUNT(*) FROM ent_carvao e WHERE NOT EXISTS (SELECT 1 FROM classe c WHERE c.DES_CLASSE "
             "= "
             "e.DES_CLASSE) OR NOT EXISTS (SELECT 1 FROM deposito d WHERE d.DES_DEPOSITO = e.DES_DEPOSITO) "
             "OR (e.Fato = 'EF' AND NOT EXISTS (SELECT 1 FROM cotista c WHERE c.Num_cota = e.Num_cota))"},
            {"nota fiscal sem entrada",
             "SELECT COUNT(*) FROM nfe n WHERE NOT EXISTS (SELECT 1 FROM ent_carvao e "
             "WHERE e.NRO_ENTRADA = n.Nro_entrada AND e.Fato = n.Fato)"},
            {"nota de entrada sem guia do estado do produtor",
             "SELECT COUNT(*) FROM nfe n JOIN ent_carvao e ON e.NRO_ENTRADA = n.Nro_entrada AND e.Fato = "
             "n.Fato "
             "WHERE n.Fato = 'EF' AND n.TIPO_COMPLEMENTO_NFE = 'N' AND NOT EXISTS (SELECT 1 FROM guia g "
             "WHERE g.COD_UF = e.Cod_uf_produtor AND g.NRO_GUIA = n.Nro_guia)"},
            {"nota de saída com número diferente da saída",
             "SELECT COUNT(*) FROM nfe WHERE Fato = 'SC' AND Nro_nfe <> Nro_entrada"},
            {"saída sem nota fiscal",
             "SELECT COUNT(*) FROM ent_carvao e WHERE e.Fato = 'SC' AND NOT EXISTS (SELECT 1 FROM nfe n "
             "WHERE n.Nro_entrada = e.NRO_ENTRADA AND n.Fato = 'SC')"},
        };
        for (const auto& o : orphans)
            EXPECT_EQ(scalar(t.db(), o.sql).toInt(), 0) << o.what;

        // SQLite does not enforce the declared lengths; the program's windows and files rely on them.
        for (const TableDef& table : schemaTables())
            for (const ColumnDef& c : table.columns) {
                // Only String and Char columns have a declared length to compare with LENGTH.
                if (c.type != ColumnType::String && c.type != ColumnType::Char) continue;
                EXPECT_EQ(scalar(t.db(), QString("SELECT COUNT(*) FROM %1 WHERE LENGTH(%2) > %3")
                                             .arg(table.name, c.name)
                                             .arg(c.length))
                              .toInt(),
                          0)
                    << table.name.toStdString() << "." << c.name.toStdString();
            }
    }
}

BRASALIS_INSTANTIATE_BACKENDS(DemoTest);

// Returns every row ordered by id, as lists of column values, so two databases can be compared
// value by value.
QList<QVariantList> allRows(const QSqlDatabase& db, const QString& table) {
    QSqlQuery q = exec(db, QString("SELECT * FROM %1 ORDER BY id").arg(table));
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

TEST(DemoInstallationTest, WritesAnIniWhoseCompaniesOpenTheSameDataEveryTime) {
    QTemporaryDir first, second;
    writeDemoInstallation(first.path());
    // The second installation goes into a subfolder of a temporary folder.
    writeDemoInstallation(second.path() + "/demo");
    // Writing a second time into a folder that already holds an installation is refused.
    EXPECT_THROW(writeDemoInstallation(first.path()), DataError);

    common::IniFile ini;
    ASSERT_TRUE(ini.load(shell::carvaoIniPath(first.path())));
    // The INI is read back with the same shell functions that build the company list, so the demo
    // must satisfy them.
    const QList<shell::CompanyLine> companies = shell::buildCompanyList(ini);
    ASSERT_EQ(companies.size(), 2);
    for (int i = 0; i < companies.size(); ++i) {
        SCOPED_TRACE(companies[i].name.toStdString());
        EXPECT_EQ(companies[i].name, demoCompanyNames()[i]);
        const CompanySettings settings = shell::readCompanySettings(ini, companies[i].name);
        EXPECT_EQ(settings.serie, "1");

        const QString name = QString("demo_%1").arg(i);
        const QString other = QString("demo_other_%1").arg(i);
        {
            // Named connections are used inside a block so that both QSqlDatabase handles are gone
            // before removeDatabase is called.
            QSqlDatabase db = openDatabase(DataSource::parse(companies[i].dsn, first.path()), name, {}, {});
            QSqlDatabase again =
                openDatabase(DataSource::parse(companies[i].dsn, second.path() + "/demo"), other, {}, {});
            EXPECT_EQ(scalar(db, "SELECT NOM_EMPRESA FROM parametro").toString(), companies[i].name);
            EXPECT_EQ(
                scalar(db, "SELECT COUNT(*) FROM produto WHERE Codigo = ?", {settings.produtosCodCarvao})
                    .toInt(),
                1);
            for (const char* table : {"ent_carvao", "nfe", "guia", "parametro", "empreteiros"}) {
                const QList<QVariantList> rows = allRows(db, table);
                EXPECT_FALSE(rows.isEmpty()) << table;
                // Two separate installations hold identical rows, so filling the demo gives the
                // same values each time.
                EXPECT_EQ(rows, allRows(again, table)) << table;
            }
        }
        QSqlDatabase::removeDatabase(name);
        QSqlDatabase::removeDatabase(other);
    }
}

// A folder that holds a company database without Carvao.INI (the settings file lost or moved) keeps it:
// the demo refuses the folder instead of replacing the database.
TEST(DemoInstallationTest, RefusesAFolderWithADatabaseAndLeavesItAlone) {
    // Each file gets its own temporary folder, including a WAL file left without its database.
    for (const char* file : {"empresa1.db", "empresa2.db", "empresa1.db-wal"}) {
        SCOPED_TRACE(file);
        QTemporaryDir dir;
        QFile existing(QDir(dir.path()).filePath(file));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("dados do cliente");
        existing.close();
        try {
            writeDemoInstallation(dir.path());
            ADD_FAILURE() << "the folder was accepted";
        } catch (const DataError& e) {
            // The refusal names the file that was found.
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
        }
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        EXPECT_EQ(existing.readAll(), "dados do cliente");
        // After the refusal, no Carvao.INI has been written into the folder.
        EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("Carvao.INI")));
    }
}

} // namespace
