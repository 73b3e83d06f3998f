#include "data/database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

namespace brasalis::data {

namespace {

QString errorText(const QSqlError& error)
{
    // PostgreSQL's SQLSTATEs for a lock wait and a statement that ran out of time.
    if (error.nativeErrorCode() == QLatin1String("55P03"))
        return QString("Outro programa está gravando estes dados; tente novamente.");
    if (error.nativeErrorCode() == QLatin1String("57014"))
        return QString("O banco de dados demorou demais para responder e o comando foi cancelado; "
                       "tente novamente.");
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    return text;
}

}  // namespace

DataSource DataSource::parse(const QString& text, const QString& installDir)
{
    DataSource source;
    const QString value = text.trimmed();
    if (value.startsWith("sqlite:", Qt::CaseInsensitive)) {
        source.dialect = Dialect::SQLite;
        const QString path = value.mid(7).trimmed();
        source.path = QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QDir(installDir).absoluteFilePath(path);
    } else if (value.startsWith("postgresql://", Qt::CaseInsensitive) ||
               value.startsWith("postgres://", Qt::CaseInsensitive)) {
        const QUrl url(value);
        source.dialect = Dialect::PostgreSQL;
        source.host = url.host();
        source.port = url.port(5432);
        source.database = url.path().mid(1);
    } else {
        source.dialect = Dialect::Odbc;
        source.database = value;
    }
    return source;
}

QSqlDatabase openDatabase(const DataSource& source, const QString& connectionName, const QString& user,
                          const QString& password, const ConnectionLimits& limits)
{
    if (QSqlDatabase::contains(connectionName)) QSqlDatabase::removeDatabase(connectionName);
    static const char* drivers[] = {"QSQLITE", "QPSQL", "QODBC"};
    const char* driver = drivers[int(source.dialect)];
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw DataError(QString("O driver de banco de dados %1 não está instalado.").arg(driver));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
    switch (source.dialect) {
    case Dialect::SQLite:
        // Opening a missing file would silently create an empty database.
        if (!QFileInfo::exists(source.path)) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            throw DataError(QString("Arquivo de banco de dados não encontrado: %1").arg(source.path));
        }
        db.setDatabaseName(source.path);
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
        break;
    case Dialect::PostgreSQL:
        db.setHostName(source.host);
        db.setPort(source.port);
        db.setDatabaseName(source.database);
        db.setConnectOptions("connect_timeout=5");
        break;
    case Dialect::Odbc:
        db.setDatabaseName(source.database);
        break;
    }
    if (source.dialect != Dialect::SQLite) {
        db.setUserName(user);
        db.setPassword(password);
    }
    if (!db.open()) {
        const QString message = errorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DataError(message.isEmpty() ? QString("Não foi possível conectar ao banco de dados.") : message);
    }
    if (source.dialect == Dialect::SQLite) {
        // WAL keeps readers from blocking the writer; FULL makes each commit durable.
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=FULL");
        exec(db, "PRAGMA foreign_keys=OFF");
    } else if (source.dialect == Dialect::PostgreSQL) {
        try {
            exec(db, "SELECT set_config('lock_timeout', ?, false), set_config('statement_timeout', ?, false)",
                 {QString::number(qint64(limits.lockTimeoutSeconds) * 1000),
                  QString::number(qint64(limits.statementTimeoutSeconds) * 1000)});
        } catch (const DataError&) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            throw;
        }
    }
    return db;
}

QSqlDatabase createSqliteDatabase(const QString& path, const QString& connectionName)
{
    if (QSqlDatabase::contains(connectionName)) QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
    if (!db.open()) {
        const QString message = errorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw DataError(message);
    }
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    return db;
}

Dialect dialectOf(const QSqlDatabase& db)
{
    const QString driver = db.driverName();
    if (driver == "QPSQL") return Dialect::PostgreSQL;
    if (driver == "QODBC") {
        // Behind an ODBC data source the SQL is that of the server it reaches.
        switch (db.driver() ? db.driver()->dbmsType() : QSqlDriver::UnknownDbms) {
        case QSqlDriver::PostgreSQL: return Dialect::PostgreSQL;
        case QSqlDriver::SQLite: return Dialect::SQLite;
        default: return Dialect::Odbc;
        }
    }
    return Dialect::SQLite;
}

QVariant toDbValue(const QDateTime& value, Dialect dialect)
{
    if (!value.isValid()) return QVariant(QMetaType(QMetaType::QString));
    // Whole seconds everywhere: the same value reads back on both databases.
    const QDateTime t(value.date(), QTime(value.time().hour(), value.time().minute(), value.time().second()));
    if (dialect == Dialect::SQLite) return t.toString("yyyy-MM-dd HH:mm:ss");
    return t;
}

QDateTime fromDbDateTime(const QVariant& value)
{
    if (value.isNull()) return {};
    if (value.metaType().id() == QMetaType::QDateTime) return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate) return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return {};
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                               "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(text, format);
        if (t.isValid()) return t;
    }
    return {};
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values, bool forwardOnly)
{
    QSqlQuery query(db);
    // A forward-only result on PostgreSQL streams rows and is lost when another statement runs on the
    // connection, so only callers that read to the end before querying again ask for it.
    query.setForwardOnly(forwardOnly);
    if (values.isEmpty()) {
        // Statements without values run unprepared: PostgreSQL cannot prepare DDL.
        if (!query.exec(sql)) throw DataError(errorText(query.lastError()));
        return query;
    }
    if (!query.prepare(sql)) throw DataError(errorText(query.lastError()));
    const Dialect dialect = dialectOf(db);
    for (const QVariant& v : values) {
        if (v.metaType().id() == QMetaType::QDateTime)
            query.addBindValue(toDbValue(v.toDateTime(), dialect));
        else if (v.metaType().id() == QMetaType::QDate)
            query.addBindValue(toDbValue(v.toDate().startOfDay(), dialect));
        else
            query.addBindValue(v);
    }
    if (!query.exec()) throw DataError(errorText(query.lastError()));
    return query;
}

// On SQLite a write transaction takes the write lock at its start: a deferred one that reads first
// would fail at once with "database is locked" when it comes to write while another program writes,
// instead of waiting the connection's busy timeout.
Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db)), m_immediate(m_db.driverName() == QLatin1String("QSQLITE"))
{
    if (m_immediate) {
        QSqlQuery q(m_db);
        if (!q.exec("BEGIN IMMEDIATE")) throw DataError(errorText(q.lastError()));
        return;
    }
    if (!m_db.transaction()) throw DataError(errorText(m_db.lastError()));
}

Transaction::~Transaction()
{
    if (m_done) return;
    if (m_immediate)
        QSqlQuery(m_db).exec("ROLLBACK");
    else
        m_db.rollback();
}

void Transaction::commit()
{
    if (m_immediate) {
        QSqlQuery q(m_db);
        if (!q.exec("COMMIT")) throw DataError(errorText(q.lastError()));
    } else if (!m_db.commit()) {
        throw DataError(errorText(m_db.lastError()));
    }
    m_done = true;
}

}  // namespace brasalis::data
