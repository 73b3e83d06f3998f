/*
 * Turns a demo installation's back-office SQLite file into the back office its companies' settings
 * point to. installDemoIntegration reads Carvao.INI, opens each listed company whose DSN is SQLite
 * to gather the series, CFOPs, naturezas and product codes it uses, then applies the schema to
 * retaguarda.db and adds the registers those codes need in one transaction. Last, it writes each
 * company's back-office settings into the INI. insertMissing adds a row only when its key is
 * absent, so running the install again keeps what is already there.
 */
#include "backoffice/demo.h"

#include "backoffice/schema.h"
#include "common/error.h"
#include "common/inifile.h"
#include "data/database.h"
#include "data/schemaddl.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace brasalis::backoffice {

namespace {

const QString kEmpresa = "001";

// Values are trimmed, empty ones dropped and duplicates kept once, in the order the query returns
// them.
QStringList distinctValues(const QSqlDatabase& db, const QString& sql) {
    QStringList values;
    QSqlQuery q = data::exec(db, sql);
    while (q.next()) {
        const QString v = q.value(0).toString().trimmed();
        if (!v.isEmpty() && !values.contains(v)) values << v;
    }
    return values;
}

// The row must list its key columns first: two when the first column is Empresa, else one. A row
// whose key exists is left as it is, not updated.
void insertMissing(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                   const QVariantList& row) {
    // The first column or two make the key of every register filled here.
    QStringList conditions;
    QVariantList key;
    const int keyColumns = columns.first() == "Empresa" ? 2 : 1;
    for (int i = 0; i < keyColumns; ++i) {
        conditions << columns[i] + " = ?";
        key << row[i];
    }
    QSqlQuery q =
        data::exec(db, QString("SELECT 1 FROM %1 WHERE %2").arg(table, conditions.join(" AND ")), key);
    if (q.next()) return;
    // The SELECT is finished so the insert runs on the connection after the read is done.
    q.finish();
    data::insertRows(db, table, columns, {row});
}

} // namespace

bool installDemoIntegration(const QString& installDir) {
    const QString file = QDir(installDir).filePath("retaguarda.db");
    // Returning here, before the INI is read, leaves both the INI and the installation untouched.
    if (!QFileInfo::exists(file)) return false;
    common::IniFile ini;
    if (!ini.load(common::findFileCaseInsensitive(installDir, "Carvao.INI")))
        throw common::Error(QString("Carvao.INI não encontrado em %1.").arg(installDir));

    // What the companies' invoices and entries name.
    QSet<QString> series, cfops, naturezas, products;
    QHash<QString, QString> productNames;
    QList<std::pair<QString, QString>> companies; // name, branch
    // Each of the keys 1 to 9 is a company slot, and a slot with an empty name or DSN is skipped.
    for (int key = 1; key <= 9; ++key) {
        const QString company = ini.value("Empresa", QString::number(key));
        const QString dsn = ini.value("DsnEmpresa", QString::number(key));
        if (company.trimmed().isEmpty() || dsn.trimmed().isEmpty()) continue;
        // The branch code is the company's position among the kept slots, two digits with zeros in
        // front: the third kept company gets 03. It is given before the dialect check, so a
        // company whose DSN is not SQLite still gets a branch, though its data are not read.
        companies << std::pair{company, QString("%1").arg(companies.size() + 1, 2, 10, QChar('0'))};
        const data::DataSource source = data::DataSource::parse(dsn, installDir);
        if (source.dialect != data::Dialect::SQLite) continue;
        const QString connection = "backoffice-demo-company";
        {
            QSqlDatabase db = data::openDatabase(source, connection, {}, {}, {}, data::Access::Read);
            for (const QString& s : distinctValues(db, "SELECT DISTINCT Serie FROM nfe"))
                series.insert(s.left(3));
            series.insert(ini.value(company, "Serie").trimmed());
            // The product codes the settings name (seedlings and other products are sold too).
            for (const char* key : {"ProdutosCodCarvao", "ProdutosCodMuda", "ProdutosCodOutro"})
                products.insert(ini.value(company, key).trimmed());
            for (const QString& c : distinctValues(db, "SELECT DISTINCT CFOP FROM nfe"))
                cfops.insert(QString(c).remove('.'));
            for (const QString& n : distinctValues(db, "SELECT DISTINCT Natureza FROM ent_carvao"))
                naturezas.insert(n.left(4));
            for (const QString& p : distinctValues(db, "SELECT DISTINCT cod_Produto FROM ent_carvao"))
                products.insert(p);
            QSqlQuery named = data::exec(db, "SELECT Codigo, Nome FROM produto");
            while (named.next())
                productNames.insert(named.value(0).toString().trimmed(), named.value(1).toString().trimmed());
            named.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    // COMP and CARVAO are the defaults the settings get below for Natureza and ProdutosCodCarvao,
    // so their registers must exist.
    naturezas.insert("COMP");
    products.insert("CARVAO");
    // Empty settings were inserted above as empty strings and must not become registers.
    series.remove(QString());
    products.remove(QString());

    const QString connection = "backoffice-demo-file";
    {
        QSqlDatabase db = data::createSqliteDatabase(file, connection);
        // The schema is applied before the transaction, so the registers below find their tables.
        data::initDatabase(db, backOfficeSchema());
        {
            data::Transaction work(db);
            // The counterparts the interchange files already look up belong to the demo company.
            for (const char* table : {"Fornecedores", "Clientes"})
                data::exec(db, QString("UPDATE %1 SET Empresa = ? WHERE Empresa IS NULL").arg(table),
                           {kEmpresa});
            insertMissing(db, "Empresas", {"Empresa", "Nome", "PercComissao"},
                          {kEmpresa, "SIDERURGICA DEMONSTRACAO", 0.0});
            for (const auto& [name, branch] : companies) {
                insertMissing(db, "Filiais", {"Empresa", "Codigo", "Nome", "XComissao"},
                              {kEmpresa, branch, name.left(40), 0.0});
                // A series has a three-column key, more than insertMissing checks, so it is
                // inserted with its own NOT EXISTS guard for each branch and series.
                for (const QString& s : series)
                    data::exec(db,
                               "INSERT INTO Series (Empresa, Filial, Serie) SELECT ?, ?, ? WHERE NOT EXISTS "
                               "(SELECT 1 "
                               "FROM Series WHERE Empresa = ? AND Filial = ? AND Serie = ?)",
                               {kEmpresa, branch, s, kEmpresa, branch, s});
            }
            insertMissing(db, "FormasNeg", {"Empresa", "Codigo", "Nome"}, {kEmpresa, "001", "A VISTA"});
            for (const QString& n : naturezas)
                insertMissing(db, "Naturezas", {"Empresa", "Codigo", "Nome"}, {kEmpresa, n, "NATUREZA " + n});
            insertMissing(db, "Compradores", {"Empresa", "Codigo", "Nome"},
                          {kEmpresa, "0001", "COMPRADOR DEMONSTRACAO"});
            insertMissing(db, "Vendedores", {"Empresa", "Codigo", "Nome"},
                          {kEmpresa, "0001", "VENDEDOR DEMONSTRACAO"});
            insertMissing(db, "Regioes", {"Codigo", "Nome"}, {"R1", "REGIAO CENTRAL"});
            insertMissing(db, "Operadores", {"Codigo", "Nome"}, {"DEMO", "OPERADOR DEMONSTRACAO"});
            insertMissing(db, "CatCredito", {"Codigo", "Nome"}, {"C1", "NORMAL"});
            insertMissing(db, "Portadores", {"Empresa", "Codigo", "Nome"}, {kEmpresa, "P1", "CARTEIRA"});
            insertMissing(db, "CPG", {"Empresa", "Codigo", "Nome"}, {kEmpresa, "001", "A VISTA"});
            int seq = 0;
            // Seq follows the set's iteration order and grows for every product, even one already
            // present. A product named in a company's produto table keeps that name, otherwise it
            // gets CARVAO VEGETAL and its code, cut to 60 characters.
            for (const QString& p : products)
                insertMissing(
                    db, "Produtos",
                    {"Seq", "Empresa", "Codigo", "Nome", "Unidade", "CSTEntrada", "Peso", "Volume", "Grupo"},
                    {++seq, kEmpresa, p, productNames.value(p, "CARVAO VEGETAL " + p).left(60), "MDC", "090",
                     0.0, 1.0, "G1"});
            const QStringList tax{"Codigo",       "TipoImposto", "Aliquota",           "PerCredbase",
                                  "PercAgregado", "TotalECF",    "QuadroNF",           "FlagSomaNota",
                                  "FlagCredDeb",  "FlagSomaRed", "PercAproveitamento", "Esquemalf"};
            // PIS1 and COF1 are the codes written below into CodImpostoPis and CodImpostoCofins.
            insertMissing(db, "impostos", tax,
                          {"PIS1", "PIS", 1.65, 0.0, 0.0, 0.0, "2", "N", "C", "N", 100.0, "LF40"});
            insertMissing(db, "impostos", tax,
                          {"COF1", "COF", 7.6, 0.0, 0.0, 0.0, "3", "N", "C", "N", 100.0, "LF41"});
            for (const QString& c : cfops)
                insertMissing(db, "CFOP", {"Empresa", "Codigo", "Nome"}, {kEmpresa, c, "CFOP " + c});
            insertMissing(db, "Planos", {"Empresa", "Codigo", "Nome"}, {kEmpresa, "PL1", "PLANO DE CONTAS"});
            insertMissing(db, "Parametros", {"Codigo", "ValorAlfa"}, {"001100", "NAO"});
            insertMissing(db, "Paramemp", {"Codigo", "ValorAlfa"}, {"001100", "E"});
            work.commit();
        }
        // One file the ODBC driver reads without the write-ahead log beside it.
        data::exec(db, "PRAGMA journal_mode=DELETE");
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);

    // Each company's INI section is named after the company.
    for (const auto& [name, branch] : companies) {
        const QString odbc = ini.value(name, "DsnNFe");
        // The back office is reached through the company's DsnNFe, and both this key and Filial
        // are overwritten every time.
        ini.setValue(name, "DnsRetaguarda", odbc);
        ini.setValue(name, "Filial", branch);
        static const std::pair<const char*, const char*> keys[] = {{"Empresa", "001"},
                                                                   {"FormaNeg", "001"},
                                                                   {"Natureza", "COMP"},
                                                                   {"Tic", "T1"},
                                                                   {"Comprador", "0001"},
                                                                   {"Vendedor", "0001"},
                                                                   {"TerrVenda", "R1"},
                                                                   {"Operador", "DEMO"},
                                                                   {"Transportador", "TR1"},
                                                                   {"CatCredito", "C1"},
                                                                   {"Portador", "P1"},
                                                                   {"Parcela", "001"},
                                                                   {"CondPagto", "001"},
                                                                   {"NumIitIgualNF", "1"},
                                                                   {"ProdutosCodCarvao", "CARVAO"},
                                                                   {"QuadroLF", "1"},
                                                                   {"GrImpostoPF", "GPF"},
                                                                   {"GrImpostoPJ", "GPJ"},
                                                                   {"CodImpostoPis", "PIS1"},
                                                                   {"CodImpostoCofins", "COF1"},
                                                                   {"FlagMetaConta", "N"},
                                                                   {"PlanoContas", "PL1"},
                                                                   {"TempoRetaguarda", "10"},
                                                                   {"TempoRetaguardaAtivo", "0"}};
        // A default is written only where the setting is empty, so values already set stay.
        // Empresa, FormaNeg, Natureza, Comprador, Vendedor, TerrVenda, Operador, CatCredito,
        // Portador, CondPagto, ProdutosCodCarvao, the PIS and COFINS codes and PlanoContas name
        // the registers inserted above.
        for (const auto& [key, value] : keys)
            if (ini.value(name, key).trimmed().isEmpty()) ini.setValue(name, key, value);
    }
    // The back-office file is already committed, so a failed save leaves its registers in place
    // and only the settings unwritten.
    if (!ini.save()) throw common::Error(QString("Não foi possível gravar %1.").arg(ini.path()));
    return true;
}

} // namespace brasalis::backoffice
