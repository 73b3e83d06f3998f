/*
 * Builds a SQLite back-office file with FORNECEDORES and CLIENTES tables and points a demo
 * installation at it through the SQLite ODBC driver. installDemoBackOffice first finds the driver
 * and builds the connection string, then reads the distinct producers of each SQLite company
 * database, numbers them, writes the file through createBackOfficeFile and finally saves DsnNFe
 * and default keys into Carvao.INI. The INI is saved only after the file has been written, so an
 * error while creating the file leaves the INI on disk unchanged.
 */
#include "nfe/backofficefile.h"

#include "common/error.h"
#include "common/inifile.h"
#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

namespace brasalis::nfe {

namespace {

// NOMEREDUZIDO takes the first 15 characters of the name, the width the table declares; the
// address and document columns stay null.
void insertAll(const QSqlDatabase& db, const QString& table, const QList<Counterpart>& rows) {
    for (const Counterpart& c : rows)
        data::exec(db,
                   QStringLiteral(
                       "INSERT INTO %1 (CODIGO, NOME, NOMEREDUZIDO, CNPJ, INSCEST) VALUES (?, ?, ?, ?, ?)")
                       .arg(table),
                   {c.codigo, c.nome, c.nome.left(15), c.cnpj, c.inscEst});
}

} // namespace

void createBackOfficeFile(const QString& path, const QList<Counterpart>& suppliers,
                          const QList<Counterpart>& customers) {
    // Any earlier file is deleted first so the CREATE TABLE statements do not meet existing
    // tables.
    QFile::remove(path);
    const QString connection = QStringLiteral("nfe-backoffice-file");
    {
        QSqlDatabase db = data::createSqliteDatabase(path, connection);
        {
            // Tables, indexes and rows share one transaction, committed only after every insert
            // has run.
            data::Transaction work(db);
            for (const char* table : {"FORNECEDORES", "CLIENTES"}) {
                data::exec(
                    db, QStringLiteral("CREATE TABLE %1 (CODIGO varchar(14) PRIMARY KEY, NOME varchar(60), "
                                       "NOMEREDUZIDO varchar(15), CNPJ varchar(14), INSCEST varchar(14), "
                                       "TIPODOC varchar(1), DOC varchar(14), ENDERECO varchar(60), "
                                       "BAIRRO varchar(35), CIDADE varchar(35), CEP varchar(10), "
                                       "ESTADO varchar(2), PAIS varchar(60))")
                            .arg(QLatin1String(table)));
                // The CNPJ index serves the counterpart look-ups, which filter on CNPJ.
                data::exec(db, QStringLiteral("CREATE INDEX %1_cnpj ON %1 (CNPJ)").arg(QLatin1String(table)));
            }
            insertAll(db, QStringLiteral("FORNECEDORES"), suppliers);
            insertAll(db, QStringLiteral("CLIENTES"), customers);
            work.commit();
        }
        // One file, readable by the ODBC driver without the write-ahead log beside it.
        data::exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        db.close();
    }
    // Removed only after the scoped handle is gone, as QSqlDatabase requires.
    QSqlDatabase::removeDatabase(connection);
}

QString sqliteOdbcDriver() {
    // Multiarch folders under /usr/lib are searched first, then two fixed paths; the first file
    // that exists is returned.
    for (const QString& folder :
         QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs)) {
        const QString candidate = QStringLiteral("/usr/lib/%1/odbc/libsqlite3odbc.so").arg(folder);
        if (QFileInfo::exists(candidate)) return candidate;
    }
    for (const QString& candidate : {QStringLiteral("/usr/lib/odbc/libsqlite3odbc.so"),
                                     QStringLiteral("/usr/local/lib/libsqlite3odbc.so")})
        if (QFileInfo::exists(candidate)) return candidate;
    return {};
}

QString sqliteOdbcConnection(const QString& path) {
    const QString driver = sqliteOdbcDriver();
    // The driver reads a value up to the next ';', braces or not.
    if (driver.isEmpty() || path.contains(QLatin1Char(';'))) return {};
    // The absolute path keeps the string valid whatever the working directory of the process that
    // later reads DsnNFe.
    return QStringLiteral("DRIVER=%1;Database=%2").arg(driver, QFileInfo(path).absoluteFilePath());
}

bool installDemoBackOffice(const QString& installDir) {
    const QString file = QDir(installDir).filePath(QStringLiteral("retaguarda.db"));
    const QString connectionString = sqliteOdbcConnection(file);
    // Without the driver nothing is read or written and the caller gets false.
    if (connectionString.isEmpty()) return false;

    common::IniFile ini;
    if (!ini.load(common::findFileCaseInsensitive(installDir, QStringLiteral("Carvao.INI"))))
        throw common::Error(QStringLiteral("Carvao.INI não encontrado em %1.").arg(installDir));
    QList<Counterpart> suppliers, customers;
    QSet<QString> seen;
    // Companies come from keys 1 to 9 of the Empresa and DsnEmpresa sections; a key lacking either
    // value, or whose data source is not SQLite, is skipped.
    for (int key = 1; key <= 9; ++key) {
        const QString company = ini.value(QStringLiteral("Empresa"), QString::number(key));
        const QString dsn = ini.value(QStringLiteral("DsnEmpresa"), QString::number(key));
        if (company.trimmed().isEmpty() || dsn.trimmed().isEmpty()) continue;
        const data::DataSource source = data::DataSource::parse(dsn, installDir);
        if (source.dialect != data::Dialect::SQLite) continue;
        // One connection name serves every company; removeDatabase at the end of each pass frees
        // it for the next.
        const QString connection = QStringLiteral("nfe-demo-company");
        {
            QSqlDatabase db = data::openDatabase(source, connection, {}, {}, {}, data::Access::Read);
            QSqlQuery q =
                data::exec(db, QStringLiteral("SELECT DISTINCT Fato, CIC_PRODUTOR, INSC_EST_PRODUTOR, "
                                              "Nom_produtor FROM ent_carvao ORDER BY 2, 3"));
            while (q.next()) {
                // Rows with Fato "SC" become customers; every other Fato counts as a supplier.
                const bool sale = q.value(0).toString().trimmed() == QLatin1String("SC");
                Counterpart c{{},
                              q.value(3).toString().trimmed(),
                              q.value(1).toString().trimmed(),
                              q.value(2).toString().trimmed()};
                // The identity is kind, CNPJ and state registration, and seen spans all companies,
                // so a producer found in two company databases gets one code; rows without a CNPJ
                // are dropped.
                const QString id = (sale ? QStringLiteral("C") : QStringLiteral("F")) + c.cnpj + c.inscEst;
                if (c.cnpj.isEmpty() || seen.contains(id)) continue;
                seen.insert(id);
                QList<Counterpart>& list = sale ? customers : suppliers;
                // Codes count up within each list: the third supplier gets "F00003" and the first
                // customer "C00001".
                c.codigo = (sale ? QStringLiteral("C") : QStringLiteral("F")) +
                           QStringLiteral("%1").arg(list.size() + 1, 5, 10, QLatin1Char('0'));
                list << c;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        // The Empresa value of the key is used as the section name that receives DsnNFe.
        ini.setValue(company, QStringLiteral("DsnNFe"), connectionString);
        // The other electronic-invoice keys, where the demo has not set them.
        static const std::pair<const char*, const char*> nfeKeys[] = {
            {"Empresa", "001"},       {"Filial", "01"},
            {"CondPagto", "001"},     {"CondPagtoNome", "A VISTA"},
            {"Comprador", "0001"},    {"Vendedor", "0001"},
            {"QuadroLF", "1"},        {"AliquotaPis", "1,65"},
            {"AliquotaCofins", "7,6"}};
        // Keys already present are kept; only missing ones get the demo values.
        for (const auto& [key, value] : nfeKeys)
            if (!ini.hasKey(company, QLatin1String(key)))
                ini.setValue(company, QLatin1String(key), QLatin1String(value));
    }
    createBackOfficeFile(file, suppliers, customers);
    if (!ini.save()) throw common::Error(QStringLiteral("Não foi possível gravar %1.").arg(ini.path()));
    return true;
}

} // namespace brasalis::nfe
