/*
 * Builds and finds the synthetic charcoal company the benchmarks run on, and measures the
 * processes around them. benchCompany picks PostgreSQL when BRASALIS_BENCH_PG holds an address and
 * SQLite otherwise, generating the company once under a partial name and renaming it when
 * complete. generateCompany fills the small reference tables, 5000 producers and one ent_carvao
 * row plus one nfe row per entry through RowWriter, which batches rows by dialect.
 * BenchCompanyCopy gives a writing benchmark its own copy and removes it after closing the
 * connections it opened, while ServerCpu and the memory functions read /proc to add counters.
 */
#include "generator.h"

#include "common/localtime.h"
#include "data/database.h"
#include "data/schemaddl.h"
#include "dispatch/dispatchrules.h"
#include "receiving/receivingrules.h"
#include "reference/referencerules.h"
#include "shell/modulerules.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <unistd.h>

#ifdef BRASALIS_BENCH_COPY
#include <libpq-fe.h>
#endif

namespace brasalis::bench {

namespace {

// Appends two check digits by one modulus-11 rule: each pass sums digit times weight over the
// first weights.size() digits, and r = sum % 11 gives 0 when r is 0 or 1, else 11 - r. The second
// weight list is one longer, so it covers the digit just appended. For "111111111" with weights
// 10..2 the sum is 54, r = 10, digit 1; the second pass over ten ones with 11..2 sums 65, r = 10,
// giving "11111111111".
QString withCheckDigits(QString digits, const QList<int>& weights1, const QList<int>& weights2) {
    for (const QList<int>& weights : {weights1, weights2}) {
        int sum = 0;
        for (int i = 0; i < weights.size(); ++i)
            sum += digits[i].digitValue() * weights[i];
        const int r = sum % 11;
        digits += QString::number(r < 2 ? 0 : 11 - r);
    }
    return digits;
}

// Nine random digits plus two check digits make eleven; the draws come from the shared generator,
// so the result depends on the order of calls.
QString cpf(std::mt19937& rng) {
    std::uniform_int_distribution<int> digit(0, 9);
    QString base;
    for (int i = 0; i < 9; ++i)
        base += QChar('0' + digit(rng));
    return withCheckDigits(base, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
}

// Eight random digits, the branch "0001" and two check digits make fourteen; the two weight lists
// match the 12 and then 13 digits present at each pass.
QString cnpj(std::mt19937& rng) {
    std::uniform_int_distribution<int> digit(0, 9);
    QString base;
    for (int i = 0; i < 8; ++i)
        base += QChar('0' + digit(rng));
    base += "0001";
    return withCheckDigits(base, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2},
                           {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
}

// One producer's identity and place, copied into the producer columns of each entry drawn for it.
struct Producer {
    QString cic, tipo, nome, uf, municipio;
};

// Writes the rows of one table. SQLite takes one prepared statement per row inside the transaction.
// PostgreSQL would pay a round trip per row: its rows go by COPY through the driver's own connection,
// ten thousand at a time (loading 100,000 entries took 6.5 s this way against 36 s as literal INSERTs
// of a thousand rows, and bound values cost a PREPARE per statement besides); without the libpq
// headers at build time, by those literal INSERTs.
class RowWriter {
  public:
    // The dialect is fixed once per writer. On PostgreSQL only the statement head is built here
    // and rows are collected as text; on SQLite one INSERT with a placeholder per column is
    // prepared and reused, and a failing prepare throws DataError.
    RowWriter(const QSqlDatabase& db, const QString& table, const QStringList& columns)
        : m_db(db), m_pg(data::dialectOf(db) == data::Dialect::PostgreSQL) {
        const QString list = columns.join(", ");
        if (m_pg) {
#ifdef BRASALIS_BENCH_COPY
            m_head = QString("COPY %1 (%2) FROM STDIN").arg(table, list);
#else
            m_head = QString("INSERT INTO %1 (%2) VALUES ").arg(table, list);
#endif
            return;
        }
        m_insert = QSqlQuery(db);
        const QString sql = QString("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, list, QStringList(columns.size(), "?").join(", "));
        if (!m_insert.prepare(sql)) throw data::DataError(m_insert.lastError().text());
    }

    // Values must come in the order of the constructor's columns. SQLite binds and runs at once,
    // throwing on the first failure; PostgreSQL appends the row and sends the batch when it is
    // full, so a bad row may only fail later, in flush.
    void add(const QVariantList& values) {
        if (!m_pg) {
            for (int i = 0; i < values.size(); ++i)
                m_insert.bindValue(i, values[i]);
            if (!m_insert.exec()) throw data::DataError(m_insert.lastError().text());
            return;
        }
#ifdef BRASALIS_BENCH_COPY
        for (int i = 0; i < values.size(); ++i) {
            // A tab between values and a newline after each row, as COPY's text format reads them.
            if (i) m_text += '\t';
            appendCopyText(values[i]);
        }
        m_text += '\n';
        if (++m_rows == 10000) flush();
#else
        // The first row of a batch opens the VALUES list and later ones follow a comma, e.g.
        // "(1,'EF'), (2,'EF')".
        m_text += m_rows == 0 ? "(" : ", (";
        for (int i = 0; i < values.size(); ++i) {
            if (i) m_text += ',';
            appendLiteral(values[i]);
        }
        m_text += ')';
        if (++m_rows == 1000) flush();
#endif
    }

    // Writes the rows still held; before the transaction commits.
    void flush() {
        // An empty batch sends nothing, so a second call in a row does no work.
        if (m_rows == 0) return;
#ifdef BRASALIS_BENCH_COPY
        copyIn();
#else
        QSqlQuery q(m_db);
        if (!q.exec(m_head + QString::fromUtf8(m_text))) throw data::DataError(q.lastError().text());
#endif
        // The buffer and the count reset only after a successful send; a throw leaves them as they
        // were.
        m_text.clear();
        m_rows = 0;
    }

  private:
    // Only the types the generator writes.
    QByteArray text(const QVariant& v) {
        // Doubles with 17 significant digits read back as the same value; date-times become text
        // without a zone; any other type goes through QVariant::toString.
        switch (v.metaType().id()) {
        case QMetaType::Int:
            return QByteArray::number(v.toInt());
        case QMetaType::Double:
            return QByteArray::number(v.toDouble(), 'g', 17);
        case QMetaType::QDateTime:
            return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss").toUtf8();
        default:
            return v.toString().toUtf8();
        }
    }

#ifdef BRASALIS_BENCH_COPY
    // COPY's text format: backslash, tab and line ends escaped.
    void appendCopyText(const QVariant& v) {
        // Each byte of the UTF-8 text is checked on its own; multi-byte characters pass unchanged,
        // since none of their bytes equals one of these four.
        for (const char c : text(v)) {
            switch (c) {
            case '\\':
                m_text += "\\\\";
                break;
            case '\t':
                m_text += "\\t";
                break;
            case '\n':
                m_text += "\\n";
                break;
            case '\r':
                m_text += "\\r";
                break;
            default:
                m_text += c;
            }
        }
    }

    void copyIn() {
        // The Qt driver's native handle is a QVariant holding a PGconn pointer; its type name is
        // checked before the cast, so a handle of another type throws instead of being misread.
        const QVariant handle = m_db.driver()->handle();
        const QByteArray type = handle.typeName(); // PGconn is a typedef of struct pg_conn
        if (type != "pg_conn*" && type != "PGconn*")
            throw data::DataError(QString("no PostgreSQL connection handle (%1)").arg(handle.typeName()));
        PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
        // Before throwing, clears the given result and drains every pending one, so the connection
        // is at rest for later statements.
        const auto fail = [conn](PGresult* result) {
            const QString message = QString::fromUtf8(PQerrorMessage(conn));
            PQclear(result);
            while (PGresult* rest = PQgetResult(conn))
                PQclear(rest);
            throw data::DataError(message);
        };
        // Three steps: the COPY statement must answer PGRES_COPY_IN, the whole batch goes in one
        // PQputCopyData followed by PQputCopyEnd, each returning 1 on success, and the final
        // result must be PGRES_COMMAND_OK.
        PGresult* result = PQexec(conn, m_head.toUtf8().constData());
        if (PQresultStatus(result) != PGRES_COPY_IN) fail(result);
        PQclear(result);
        if (PQputCopyData(conn, m_text.constData(), int(m_text.size())) != 1 ||
            PQputCopyEnd(conn, nullptr) != 1)
            fail(nullptr);
        result = PQgetResult(conn);
        if (PQresultStatus(result) != PGRES_COMMAND_OK) fail(result);
        PQclear(result);
        // Reading until PQgetResult returns null ends the command on this connection.
        while (PGresult* rest = PQgetResult(conn))
            PQclear(rest);
    }
#else
    // Texts quoted with doubled quotes (standard strings).
    void appendLiteral(const QVariant& v) {
        // Int and Double go unquoted; every other type, dates included, becomes a quoted string,
        // so O'HARA is written 'O''HARA'.
        const QByteArray t = text(v);
        const int type = v.metaType().id();
        if (type == QMetaType::Int || type == QMetaType::Double)
            m_text += t;
        else
            m_text += '\'' + QByteArray(t).replace('\'', "''") + '\'';
    }
#endif

    // m_head serves PostgreSQL only and m_insert SQLite only; m_rows counts the rows held in
    // m_text.
    QSqlDatabase m_db;
    bool m_pg;
    QString m_head;
    QSqlQuery m_insert;
    QByteArray m_text;
    int m_rows = 0;
};

} // namespace

// Every row goes in under one transaction, committed once after both writers flush; with the fixed
// seed and sorted places, the same entry count yields the same rows on either database.
void generateCompany(QSqlDatabase db, int entries) {
    const data::Dialect dialect = data::dialectOf(db);
    std::mt19937 rng(20261212);
    data::Transaction tx(db);

    // Three classes, two depots and 20 cotistas with Num_cota 1 to 20, which the entries below
    // reference.
    for (const char* classe : {"EUCALIPTO", "NATIVO", "PINUS"})
        data::exec(db, "INSERT INTO classe (DES_CLASSE, Vlr_taxa) VALUES (?, ?)", {classe, 1.35});
    for (const char* deposito : {"GERAL", "PATIO 2"})
        data::exec(db, "INSERT INTO deposito (DES_DEPOSITO) VALUES (?)", {deposito});
    for (int i = 1; i <= 20; ++i)
        data::exec(
            db,
            "INSERT INTO cotista (Nom_cotista, Nom_cotista_red, Per_comissao, Num_cota) VALUES (?, ?, ?, ?)",
            {QString("COTISTA %1").arg(i), QString("COT%1").arg(i), 2.5, double(i)});

    // Producers from the municipalities of Minas Gerais and the neighbouring states.
    QList<QPair<QString, QString>> places;
    QSqlQuery m =
        data::exec(db, "SELECT COD_UF, NOM_MUNICIPIO FROM municipio WHERE COD_UF IN ('MG','BA','GO','ES')");
    while (m.next())
        places.append(qMakePair(m.value(0).toString(), m.value(1).toString()));
    // rng() % places.size() below needs at least one place, so an empty municipio table falls back
    // to a single one.
    if (places.isEmpty()) places.append(qMakePair(QString("MG"), QString("Belo Horizonte")));
    // SQLite returns them in its index order (state, then name by code point); sorting the same way
    // gives every database the same producers.
    std::sort(places.begin(), places.end());
    std::vector<Producer> producers;
    // Every tenth producer (i = 0, 10, 20, ...) is a company with a CNPJ and tipo "J", 500 of the
    // 5000; the rest are persons with a CPF and "F". Names are numbered from 1.
    for (int i = 0; i < 5000; ++i) {
        const auto& place = places[rng() % places.size()];
        const bool company = i % 10 == 0;
        producers.push_back({company ? cnpj(rng) : cpf(rng), company ? "J" : "F",
                             QString(company ? "CARVOARIA %1 LTDA" : "PRODUTOR RURAL %1").arg(i + 1),
                             place.first, place.second});
    }

    RowWriter entry(
        db, "ent_carvao",
        QString("NRO_ENTRADA, Fato, DAT_ENTRADA, DES_CLASSE, DES_DEPOSITO, Num_cota, Nom_cotista, "
                "NRO_PLACA, UF_PLACA, NOM_MOTORISTA, CGCCPF_MOTORISTA, TIPO_PESS_MOTORISTA, "
                "NUN_MOTORISTA, UF_MOTORISTA, CIC_PRODUTOR, TIPO_PESS_PRODUTOR, Nom_produtor, "
                "Cod_uf_produtor, Nom_munic_produtor, END_PAIS_PRODUTOR, END_PAIS_COD_PRODUTOR, "
                "NRO_NF_AVULSA, Dat_nf_avulsa, QTD_M3_AVULSA, VLR_NF_AVULSA, QTD_KG_BRUTO, "
                "QTD_KG_TARA, Moinha, QTD_KG_CARGA, QTD_M3, PER_UMIDADE, Qtd_kg_m3, VLR_M3, "
                "VLR_BONUS, Vlr_carga, Vlr_cota, Vlr_Ree_tx_florestal, VLR_Ree_ICMS, "
                "Cod_aut_desmate, cod_Produto")
            .split(", "));
    RowWriter invoice(
        db, "nfe",
        QString("Nro_entrada, Fato, Nro_nfe, Serie, Dat_nfe, Nro_selo, Nro_guia, Qtd_m3, Vlr_m3, "
                "Vlr_tx_florestal, Vlr_icms, Vlr_inss, Vlr_total, Num_cota, CFOP")
            .split(", "));

    const QDate start(2011, 12, 1);
    const int days = start.daysTo(QDate(2026, 11, 30));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* classes[] = {"EUCALIPTO", "EUCALIPTO", "EUCALIPTO", "NATIVO", "PINUS"};
    for (int n = 1; n <= entries; ++n) {
        // Spreads entries evenly by number: entry n falls (n - 1) * days / entries days after
        // start, so numbers and dates rise together. The product is taken in 64 bits because with
        // a million entries it nears 5.5 billion, past the int range.
        const QDate day = start.addDays(qint64(n - 1) * days / entries);
        const Producer& p = producers[rng() % producers.size()];
        // Kilograms: gross 22000 to 39999, tare 12000 to 14999 and fines 0 to 299, so the load is
        // always positive, at least 6702.
        const double bruto = 22000 + std::floor(unit(rng) * 18000);
        const double tara = 12000 + std::floor(unit(rng) * 3000);
        const double moinha = std::floor(unit(rng) * 300);
        const double carga = bruto - tara - moinha;
        // Volume to two decimals from a density of 220 to 280 kg per m3: a 16900 kg load at 260
        // gives 65 m3. Qtd_kg_m3 below divides back, rounded to four decimals.
        const double m3 = std::round((carga / (220 + unit(rng) * 60)) * 100) / 100;
        const double vlrM3 = 95 + std::floor(unit(rng) * 40);
        // A cota of 1 to 20 matches a cotista inserted above, and COT%1 matches its
        // Nom_cotista_red.
        const int cota = 1 + int(rng() % 20);
        // The same converted date serves DAT_ENTRADA, Dat_nf_avulsa and the invoice's Dat_nfe.
        const QVariant date = data::toDbValue(day.startOfDay(), dialect);
        entry.add({n,
                   "EF",
                   date,
                   classes[rng() % 5],
                   "GERAL",
                   double(cota),
                   QString("COT%1").arg(cota),
                   QString("HMG%1").arg(1000 + n % 9000),
                   "MG",
                   QString("MOTORISTA %1").arg(n % 700),
                   p.cic,
                   p.tipo,
                   p.municipio,
                   p.uf,
                   p.cic,
                   p.tipo,
                   p.nome,
                   p.uf,
                   p.municipio,
                   "BRASIL",
                   "1058",
                   QString::number(n % 100000),
                   date,
                   m3,
                   m3 * vlrM3,
                   bruto,
                   tara,
                   moinha,
                   carga,
                   m3,
                   std::floor(unit(rng) * 12),
                   std::round(carga / m3 * 10000) / 10000,
                   vlrM3,
                   0.0,
                   m3 * vlrM3,
                   0.0,
                   0.0,
                   0.0,
                   "0",
                   "CARVAO"});
        // One invoice per entry with the same number and fato, so a join of the two tables finds
        // exactly one invoice for each generated entry; CFOP depends only on whether the
        // producer's state is MG.
        invoice.add({n, "EF", n, "1", date, 100000 + n, 500000 + n, m3, vlrM3, m3 * 1.35, m3 * vlrM3 * 0.12,
                     m3 * vlrM3 * 0.023, m3 * vlrM3, double(cota), p.uf == "MG" ? "1101" : "2101"});
    }
    // Both writers may hold unsent PostgreSQL rows, so they flush before the commit.
    entry.flush();
    invoice.flush();
    // PostgreSQL refuses VACUUM inside a transaction block, so the statistics step follows the
    // commit.
    tx.commit();
    // Statistics for the planner; on PostgreSQL also the visibility map, so index-only scans need not
    // visit the table (named tables: the shared catalogues are the superuser's).
    data::exec(db, dialect == data::Dialect::SQLite
                       ? "ANALYZE"
                       : "VACUUM ANALYZE classe, deposito, cotista, uf, municipio, ent_carvao, nfe");
}

// Returns the path of the SQLite company for this entry count, under BRASALIS_BENCH_DATA or beside
// the executable. A file already at that path is returned as is; otherwise it is built under
// ".partial" and renamed, so an interrupted generation leaves no file of the final name.
QString syntheticDatabase(int entries) {
    QString dir = qEnvironmentVariable("BRASALIS_BENCH_DATA");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    QDir().mkpath(dir);
    const QString path = QDir(dir).absoluteFilePath(QString("bench-company-%1.db").arg(entries));
    if (QFileInfo::exists(path)) return path;

    const QString partial = path + ".partial";
    // A partial file left by an earlier, interrupted run is removed before building.
    QFile::remove(partial);
    QElapsedTimer timer;
    timer.start();
    {
        // The braces end db before removeDatabase, since Qt expects no QSqlDatabase copy alive
        // when its connection is removed.
        QSqlDatabase db = data::createSqliteDatabase(partial, "bench-generator");
        data::initDatabase(db, data::companySchema());
        generateCompany(db, entries);
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-generator");
    // The write-ahead and shared-memory files carry the partial name; they are removed after the
    // close, so none stays beside the renamed file.
    QFile::remove(partial + "-wal");
    QFile::remove(partial + "-shm");
    QFile::rename(partial, path);
    qInfo("bench: %s generated in %.1f s", qPrintable(path), timer.elapsed() / 1000.0);
    return path;
}

namespace {

QString pgAddress() {
    const QString text = qEnvironmentVariable("BRASALIS_BENCH_PG").trimmed();
    return text.startsWith("postgresql://", Qt::CaseInsensitive) ||
                   text.startsWith("postgres://", Qt::CaseInsensitive)
               ? text
               : QString();
}

// The address's server and port, with the database swapped for the given one.
data::DataSource pgSource(const QString& database) {
    data::DataSource source = data::DataSource::parse(pgAddress(), {});
    source.database = database;
    return source;
}

// No time limits: generating and copying a large company are single long statements.
constexpr data::ConnectionLimits kUnlimited{0, 0};

// The address's own database, through which the company databases are made, copied and dropped
// (PostgreSQL cannot do that from a connection to the database itself).
QSqlDatabase pgAdmin() {
    // Reuses the named admin connection while it is open; otherwise opens it again under the same
    // name.
    static const QString name = "bench-pg-admin";
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name);
        if (db.isOpen()) return db;
    }
    return data::openDatabase(data::DataSource::parse(pgAddress(), {}), name, benchUser(), benchPassword(),
                              kUnlimited);
}

// Renaming a database or copying it as a template needs it to have no other session; autovacuum may
// hold one for a moment.
void execWhenAlone(const QString& sql) {
    // Any DataError is retried, up to 30 attempts one second apart, about half a minute; the
    // thirtieth failure goes back to the caller.
    for (int attempt = 1;; ++attempt) {
        try {
            data::exec(pgAdmin(), sql);
            return;
        } catch (const data::DataError&) {
            if (attempt == 30) throw;
            QThread::sleep(1);
        }
    }
}

bool pgDatabaseExists(const QString& name) {
    return data::exec(pgAdmin(), "SELECT 1 FROM pg_database WHERE datname = ?", {name}).next();
}

QString pgCompanyName(int entries) {
    return QString("brasalis_bench_%1").arg(entries);
}

void ensurePgCompany(int entries) {
    // Remembers, for this process, the counts already checked, so later calls skip the catalogue
    // query.
    static QSet<int> known;
    if (known.contains(entries)) return;
    const QString name = pgCompanyName(entries);
    if (!pgDatabaseExists(name)) {
        // Built under another name and renamed when complete, so an interrupted run leaves no
        // half-filled company behind that a later run would measure.
        const QString partial = name + "_partial";
        QElapsedTimer timer;
        timer.start();
        // Database names cannot be bound parameters, so they are placed in the text; FORCE ends
        // any session left on a stale partial database.
        data::exec(pgAdmin(), QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(partial));
        data::exec(pgAdmin(), QString("CREATE DATABASE %1").arg(partial));
        {
            QSqlDatabase db = data::openDatabase(pgSource(partial), "bench-generator", benchUser(),
                                                 benchPassword(), kUnlimited);
            data::initDatabase(db, data::companySchema());
            generateCompany(db, entries);
            db.close();
        }
        QSqlDatabase::removeDatabase("bench-generator");
        execWhenAlone(QString("ALTER DATABASE %1 RENAME TO %2").arg(partial, name));
        qInfo("bench: PostgreSQL database %s generated in %.1f s", qPrintable(name),
              timer.elapsed() / 1000.0);
    }
    // Recorded only after success; a throw leaves the count unrecorded, so the next call checks
    // again.
    known.insert(entries);
}

} // namespace

bool benchOnPostgreSQL() {
    return !pgAddress().isEmpty();
}

QString benchUser() {
    return qEnvironmentVariable("BRASALIS_BENCH_PG_USER");
}

QString benchPassword() {
    return qEnvironmentVariable("BRASALIS_BENCH_PG_PASSWORD");
}

// Either branch creates the company first when it is missing, so the first call for a count may
// take long; the SQLite source carries only the dialect and the path.
data::DataSource benchCompany(int entries) {
    if (benchOnPostgreSQL()) {
        ensurePgCompany(entries);
        return pgSource(pgCompanyName(entries));
    }
    data::DataSource source;
    source.dialect = data::Dialect::SQLite;
    source.path = syntheticDatabase(entries);
    return source;
}

// A connection under the caller's name with the default limits, not the unlimited ones used while
// generating.
QSqlDatabase openBenchCompany(const QString& connectionName, int entries) {
    return data::openDatabase(benchCompany(entries), connectionName, benchUser(), benchPassword());
}

// The copy is named by process id, so benchmark processes running at once each get their own. On
// SQLite it is a file beside the company; QFile::copy does not overwrite, hence the remove first.
BenchCompanyCopy::BenchCompanyCopy(int entries) {
    const data::DataSource company = benchCompany(entries);
    m_source = company;
    if (company.dialect == data::Dialect::SQLite) {
        m_source.path =
            QDir(QFileInfo(company.path).absolutePath())
                .absoluteFilePath(QString("bench-work-%1.db").arg(QCoreApplication::applicationPid()));
        QFile::remove(m_source.path);
        if (!QFile::copy(company.path, m_source.path))
            throw data::DataError(QString("cannot copy %1 to %2").arg(company.path, m_source.path));
        return;
    }
    // On PostgreSQL a new database is made from the company as its template, through execWhenAlone
    // because the template must have no other session.
    m_source.database = QString("brasalis_bench_work_%1").arg(QCoreApplication::applicationPid());
    data::exec(pgAdmin(), QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_source.database));
    // A file copy: the default strategy of PostgreSQL 15 writes the whole company through the WAL.
    QSqlQuery version = data::exec(pgAdmin(), "SHOW server_version_num");
    // STRATEGY exists from PostgreSQL 15, whose server_version_num starts at 150000; a missing
    // answer gives the plain form.
    const bool fileCopy = version.next() && version.value(0).toInt() >= 150000;
    execWhenAlone(QString("CREATE DATABASE %1 TEMPLATE %2%3")
                      .arg(m_source.database, company.database, fileCopy ? " STRATEGY FILE_COPY" : ""));
}

// Closes and removes only the connections opened through open(), then deletes the files or drops
// the database. Failures are logged instead of thrown, as a destructor must not throw.
BenchCompanyCopy::~BenchCompanyCopy() {
    for (const QString& name : std::as_const(m_connections)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    try {
        if (m_source.dialect == data::Dialect::SQLite) {
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(m_source.path + suffix);
        } else {
            data::exec(pgAdmin(), QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_source.database));
        }
    } catch (const data::DataError& e) {
        qWarning("bench: the work copy stays: %s", e.what());
    }
}

QSqlDatabase BenchCompanyCopy::open(const QString& connectionName) {
    // The name is recorded before opening, so the destructor removes it even when opening throws.
    m_connections << connectionName;
    return data::openDatabase(m_source, connectionName, benchUser(), benchPassword());
}

// The time zone is pinned before the rules are registered.
void startLikeThePrograms() {
    common::pinLocalTimeZone();
    reference::registerRules();
    receiving::registerRules();
    dispatch::registerRules();
}

// Repeats the start-up registrations, then attaches the module rules to this dm; callers open the
// tables afterwards.
void composeModule(data::TDm& dm) {
    startLikeThePrograms();
    shell::ModuleRules::attachAll(dm);
}

namespace {
// One dialog sink for every OpenCompany.
SilentDialogs silentDialogs;
}

// The TDm gets default company settings, and its tables are opened only after the module rules are
// attached.
OpenCompany::OpenCompany(const QString& connectionName, int entries)
    : db(openBenchCompany(connectionName, entries)), dm(db, {}, silentDialogs, clock) {
    composeModule(dm);
    dm.openAll();
}

OpenCompany& openCompany(const QString& connectionName, int entries) {
    // A function-local static: the first call's name and entry count build the only instance, and
    // later calls return it whatever they pass.
    static OpenCompany instance(connectionName, entries);
    return instance;
}

// Looks up the company first, generating it when missing, which keeps generation out of the
// timings; then reads the server version through a short-lived connection and adds a "database"
// line to the benchmark context, such as "SQLite <version>, <path>".
void addDatabaseContext(int entries) {
    const data::DataSource source = benchCompany(entries);
    QString text;
    {
        QSqlDatabase db = openBenchCompany("bench-context", entries);
        const bool pg = source.dialect == data::Dialect::PostgreSQL;
        QSqlQuery q = data::exec(db, pg ? "SHOW server_version" : "SELECT sqlite_version()");
        const QString version = q.next() ? q.value(0).toString() : QString();
        text = pg ? QString("PostgreSQL %1, %2:%3/%4")
                        .arg(version, source.host)
                        .arg(source.port)
                        .arg(source.database)
                  : QString("SQLite %1, %2").arg(version, source.path);
    }
    // After the braces, so db and q are gone before the connection is removed.
    QSqlDatabase::removeDatabase("bench-context");
    benchmark::AddCustomContext("database", text.toStdString());
}

namespace {

// Fields of /proc/PID/stat after the command name: state, ppid, ... utime, stime, cutime, cstime.
QList<QByteArray> procStat(qint64 pid) {
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = file.readAll();
    // The command name may contain spaces or parentheses, so the cut falls after the last ')' and
    // its space; index 0 is then the state, 1 the parent pid, and 11 to 14 utime, stime, cutime
    // and cstime. An unreadable file gives an empty list.
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

double ticksToSeconds(const QByteArray& ticks) {
    // Times in stat are clock ticks; sysconf gives the ticks per second, read once.
    static const double perSecond = double(sysconf(_SC_CLK_TCK));
    return ticks.toDouble() / perSecond;
}

// The server's main process, parent of every backend; 0 when it is not on this machine.
qint64 postmasterPid() {
    static const qint64 pid = [] {
        const data::DataSource source = data::DataSource::parse(pgAddress(), {});
        if (source.host != "127.0.0.1" && source.host != "localhost") return qint64(0);
        QSqlQuery q = data::exec(pgAdmin(), "SELECT pg_backend_pid()");
        const QList<QByteArray> stat = q.next() ? procStat(q.value(0).toLongLong()) : QList<QByteArray>();
        return stat.size() > 1 ? stat[1].toLongLong() : qint64(0);
    }();
    return pid;
}

// The main process with its ended children (their times are added to it once reaped), plus every
// running child.
double serverCpuSeconds() {
    const qint64 main = postmasterPid();
    // No local server, or a stat with too few fields, counts as zero seconds.
    if (main == 0) return 0;
    const QList<QByteArray> own = procStat(main);
    if (own.size() < 15) return 0;
    double seconds =
        ticksToSeconds(own[11]) + ticksToSeconds(own[12]) + ticksToSeconds(own[13]) + ticksToSeconds(own[14]);
    const QByteArray parent = QByteArray::number(main);
    // Adds utime and stime of each numeric /proc entry whose parent is the main process; a process
    // that ends between listing and reading yields an empty list and is skipped.
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid) continue;
        const QList<QByteArray> stat = procStat(pid);
        if (stat.size() > 12 && stat[1] == parent)
            seconds += ticksToSeconds(stat[11]) + ticksToSeconds(stat[12]);
    }
    return seconds;
}

} // namespace

// The start is read at construction, so work before the ServerCpu is declared stays out of the
// figure.
ServerCpu::ServerCpu(benchmark::State& state)
    : m_state(state), m_start(benchOnPostgreSQL() ? serverCpuSeconds() : 0) {}

// Writes nothing on SQLite or a remote server. The counter is server CPU in microseconds between
// construction and destruction, averaged per iteration: 2 s over 1000 iterations shows as 2000.
ServerCpu::~ServerCpu() {
    if (!benchOnPostgreSQL() || postmasterPid() == 0) return;
    m_state.counters["srv_cpu_us"] =
        benchmark::Counter((serverCpuSeconds() - m_start) * 1e6, benchmark::Counter::kAvgIterations);
}

namespace {

// Lines look like "VmRSS:  204800 kB"; the first number after the field name is in kB and is
// divided by 1024, so that line gives 200. Zero when the file or the field is missing.
double statusMegabytes(const QByteArray& field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

// The resident size now.
double residentMegabytes() {
    return statusMegabytes("VmRSS:");
}

void resetPeakResident() {
    QFile clear("/proc/self/clear_refs");
    // Writing "5" to clear_refs has Linux reset the peak that VmHWM reports; if the file cannot be
    // opened, the peak keeps counting from process start.
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

double peakResidentMegabytes() {
    // The peak resident size since process start or the last reset.
    return statusMegabytes("VmHWM:");
}

} // namespace brasalis::bench
