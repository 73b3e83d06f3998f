#include "data/database.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

namespace brasalis::data {

namespace {

QString driverText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    return text;
}

// The superuser may write any file, so a file whose owner took away every write permission (a
// backup, a copy kept for reference) is treated as one that cannot be written. Writing also needs
// the folder, where SQLite keeps its journal.
bool isWritableFile(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    return file.isWritable() && folder.isWritable() &&
           (file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

struct SqliteHeader {
    bool isDatabase = false; // an empty file is a database with nothing in it yet
    bool wal = false;
};

// The database files this process has opened through SQLite, by device and inode, with what their
// header said. Reading such a file any other way is never safe: closing that descriptor would drop
// every POSIX lock SQLite holds on the file for the whole process (another program would then take
// itself for the last user, checkpoint and delete the write-ahead log under us).
struct OpenedFile {
    dev_t device;
    ino_t inode;
    QString path;
    SqliteHeader header;
};

std::mutex openedMutex;
std::vector<OpenedFile>& openedFiles() {
    static std::vector<OpenedFile> files;
    return files;
}

using FileIdentity = std::pair<dev_t, ino_t>;

std::optional<FileIdentity> fileIdentity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

// Under openedMutex. A file removed or replaced since no longer counts: its inode may come back as
// another file.
OpenedFile* findOpened(const FileIdentity& id) {
    std::erase_if(openedFiles(),
                  [](const OpenedFile& f) { return fileIdentity(f.path) != FileIdentity{f.device, f.inode}; });
    for (OpenedFile& f : openedFiles())
        if (FileIdentity{f.device, f.inode} == id) return &f;
    return nullptr;
}

std::optional<SqliteHeader> openedHeader(const QString& path) {
    const auto id = fileIdentity(path);
    if (!id) return std::nullopt;
    std::lock_guard lock(openedMutex);
    if (const OpenedFile* f = findOpened(*id)) return f->header;
    return std::nullopt;
}

void noteOpened(const QString& path, SqliteHeader header) {
    const auto id = fileIdentity(path);
    if (!id) return;
    std::lock_guard lock(openedMutex);
    if (OpenedFile* f = findOpened(*id)) {
        f->path = path;
        f->header = header;
    } else {
        openedFiles().push_back({id->first, id->second, path, header});
    }
}

// The first 100 bytes of a SQLite file name its format and journal mode: enough to refuse a file of
// another kind by its path, and to know a read-only file in WAL mode, before SQLite opens anything.
// Read only before this process first opens the file; after that the header is remembered.
SqliteHeader readSqliteHeader(const QString& path) {
    if (const std::optional<SqliteHeader> known = openedHeader(path)) return *known;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {true, false}; // SQLite will tell why
    const QByteArray head = file.read(100);
    if (head.isEmpty()) return {true, false};
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16))) return {false, false};
    return {true, head.at(18) == 2};
}

QString sqliteUri(const QString& path, const QString& parameters) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + '?' + parameters;
}

// Where the login of an address ends: the last '@' with a server and database after it ("@SERVIDOR/BANCO"),
// else the last '@'; -1 when there is none.
qsizetype loginEnd(const QString& text, qsizetype start) {
    qsizetype at = text.lastIndexOf('@');
    for (qsizetype candidate = at; candidate >= start; candidate = text.lastIndexOf('@', candidate - 1)) {
        if (text.indexOf('/', candidate) > candidate + 1) return candidate;
    }
    return at >= start ? at : -1;
}

void dropConnection(QSqlDatabase& db, const QString& connectionName) {
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace

DataSource DataSource::parse(const QString& text, const QString& installDir) {
    DataSource source;
    const QString value = text.trimmed();
    if (value.startsWith("sqlite:", Qt::CaseInsensitive)) {
        source.dialect = Dialect::SQLite;
        const QString path = value.mid(7).trimmed();
        if (path.isEmpty()) {
            source.refusal = QString("A fonte de dados \"%1\" não indica o arquivo do banco de dados "
                                     "(use sqlite:CAMINHO).")
                                 .arg(value);
            return source;
        }
        source.path =
            QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QDir(installDir).absoluteFilePath(path);
    } else if (value.startsWith("postgresql://", Qt::CaseInsensitive) ||
               value.startsWith("postgres://", Qt::CaseInsensitive)) {
        // The login is read by hand: a password may hold '/' or '@', which end an address's login for QUrl.
        const qsizetype start = value.indexOf("://") + 3;
        const qsizetype at = loginEnd(value, start);
        const QUrl url(value.left(start) + value.mid(at < 0 ? start : at + 1));
        source.dialect = Dialect::PostgreSQL;
        source.host = url.host();
        source.port = url.port(5432);
        source.database = url.path().mid(1);
        if (at >= 0) {
            const QString login = value.mid(start, at - start);
            const qsizetype colon = login.indexOf(':');
            source.user = QUrl::fromPercentEncoding(login.left(colon).toUtf8());
            source.password =
                colon < 0 ? QString() : QUrl::fromPercentEncoding(login.mid(colon + 1).toUtf8());
        }
        source.hasUser = !source.user.isEmpty();
        source.hasPassword = !source.password.isEmpty();
        if (!url.isValid() || source.host.isEmpty() || source.database.isEmpty() ||
            source.database.contains('/'))
            source.refusal = QString("O endereço do banco de dados %1 não é válido; use "
                                     "postgresql://[USUARIO[:SENHA]@]SERVIDOR[:PORTA]/BANCO.")
                                 .arg(maskedDataSource(value));
        else if (url.hasQuery() || url.hasFragment())
            // Left unused, a parameter such as sslmode would silently not apply.
            source.refusal = QString("O endereço do banco de dados %1 tem parâmetros (depois de '?' ou '#') "
                                     "que o sistema não usa; retire-os.")
                                 .arg(source.address());
    } else {
        source.dialect = Dialect::Odbc;
        source.database = value;
    }
    return source;
}

QString DataSource::address() const {
    switch (dialect) {
    case Dialect::SQLite:
        return path;
    case Dialect::PostgreSQL: {
        QString login;
        if (hasUser || hasPassword) login = user + (hasPassword ? ":***" : "") + '@';
        return QString("postgresql://%1%2:%3/%4").arg(login, host).arg(port).arg(database);
    }
    case Dialect::Odbc:
        return maskedDataSource(database);
    }
    return {};
}

QString odbcValue(const QString& value) {
    if (!value.contains(';') && !value.contains('{') && !value.contains('}') && value.trimmed() == value)
        return value;
    QString escaped = value;
    escaped.replace("}", "}}");
    return '{' + escaped + '}';
}

QString maskedDataSource(const QString& text) {
    QString masked = text;
    // The password of a URL: between the first ':' of its login and the '@' that ends the login.
    const qsizetype scheme = masked.indexOf("://");
    if (scheme >= 0) {
        const qsizetype start = scheme + 3;
        const qsizetype at = loginEnd(masked, start);
        const qsizetype colon = masked.indexOf(':', start);
        if (at >= start && colon >= 0 && colon < at) masked.replace(colon + 1, at - colon - 1, "***");
    }
    // An ODBC connection string's PWD=... or PASSWORD=..., a braced value ({...;...}, "}}" for "}") whole.
    static const QRegularExpression odbcPassword(
        "((?:^|;)\\s*(?:PWD|PASSWORD)\\s*=)(?:\\s*\\{(?:[^}]|\\}\\})*(?:\\}|$)|[^;]*)",
        QRegularExpression::CaseInsensitiveOption);
    masked.replace(odbcPassword, "\\1***");
    return masked;
}

QString databaseAddress(const QSqlDatabase& db) {
    const QString driver = db.driverName();
    if (driver == QLatin1String("QSQLITE")) {
        const QString name = db.databaseName();
        return name.startsWith("file:") ? QUrl(name).toLocalFile() : name;
    }
    if (driver == QLatin1String("QPSQL"))
        return QString("postgresql://%1:%2/%3")
            .arg(db.hostName())
            .arg(db.port() < 0 ? 5432 : db.port())
            .arg(db.databaseName());
    return maskedDataSource(db.databaseName());
}

static QString describeDatabaseError(const QSqlError& error, const QString& address) {
    const QString text = driverText(error);
    const QString code = error.nativeErrorCode();
    // SQLite's result codes are short numbers (extended ones carry the primary code in their low byte);
    // PostgreSQL's SQLSTATEs have five characters.
    bool number = false;
    const int value = code.toInt(&number);
    const int sqlite = number && code.size() < 5 ? (value & 0xff) : -1;
    const auto named = [&](const char* prefix) {
        return address.isEmpty() ? QString(prefix) : QString(prefix) + ' ' + address;
    };

    if (sqlite == 5 || sqlite == 6 || code == QLatin1String("55P03") || code == QLatin1String("40P01") ||
        text.contains("database is locked", Qt::CaseInsensitive))
        return named("O banco de dados") + " está em uso: outro programa está gravando; tente novamente.";
    if (code == QLatin1String("57014"))
        return named("O banco de dados") +
               " demorou demais para responder e o comando foi cancelado; tente novamente.";

    static const QRegularExpression sqliteMissing("no such (table|column): (\\S+)");
    // The first name: "column "x" of relation "t" does not exist" is about x.
    static const QRegularExpression pgMissing("(?:relation|column) \"?([^\" ]+)");
    QString missing;
    if (const QRegularExpressionMatch m = sqliteMissing.match(text); m.hasMatch())
        missing = (m.captured(1) == QLatin1String("table") ? "a tabela " : "a coluna ") + m.captured(2);
    else if (code == QLatin1String("42P01") || code == QLatin1String("42703"))
        missing =
            (code == QLatin1String("42P01") ? "a tabela " : "a coluna ") + pgMissing.match(text).captured(1);
    if (!missing.isEmpty())
        return named("O banco de dados") + " não tem " + missing.trimmed() +
               ": ele é de uma versão anterior do sistema; execute init-db para atualizá-lo.";

    if (sqlite == 26 || text.contains("file is not a database", Qt::CaseInsensitive))
        return named("O arquivo") + " não é um banco de dados do sistema.";
    if (sqlite == 8 || code == QLatin1String("25006"))
        return named("O banco de dados") + " só pode ser lido (arquivo protegido contra gravação, cópia de "
                                           "segurança ou relatório); nada foi gravado.";
    if (sqlite == 14)
        return named("Não foi possível abrir o arquivo de banco de dados") +
               "; verifique se ele existe e se a pasta pode ser lida.";
    if (sqlite == 13 || code == QLatin1String("53100"))
        return named("Não há espaço no disco para gravar no banco de dados") + "; nada foi gravado.";
    return named("Erro no banco de dados") + ": " + text;
}

QString describeDatabaseError(const QSqlDatabase& db, const QSqlError& error) {
    QString message = describeDatabaseError(error, databaseAddress(db));
    // Drivers may echo a connection string.
    if (!db.password().isEmpty()) message.replace(db.password(), "***");
    return message;
}

QSqlDatabase openDatabase(const DataSource& source, const QString& connectionName, const QString& user,
                          const QString& password, const ConnectionLimits& limits, Access access) {
    if (!source.refusal.isEmpty()) throw DataError(source.refusal);
    if (QSqlDatabase::contains(connectionName)) QSqlDatabase::removeDatabase(connectionName);
    static const char* drivers[] = {"QSQLITE", "QPSQL", "QODBC"};
    const char* driver = drivers[int(source.dialect)];
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw DataError(QString("O driver de banco de dados %1 não está instalado.").arg(driver));

    bool writing = access == Access::Write;
    bool switchToWal = false;
    // SQLite waits for another writer as PostgreSQL waits for a lock: as long as the setting says.
    const qint64 busyMs = limits.lockTimeoutSeconds > 0 ? qint64(limits.lockTimeoutSeconds) * 1000 : INT_MAX;
    QString sqliteOptions =
        QString("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(std::min<qint64>(busyMs, INT_MAX));
    QString sqliteName;
    SqliteHeader header;
    if (source.dialect == Dialect::SQLite) {
        // Opening a missing file would silently create an empty database.
        const QFileInfo file(source.path);
        if (!file.exists())
            throw DataError(QString("Arquivo de banco de dados não encontrado: %1").arg(source.path));
        if (!file.isFile())
            throw DataError(QString("%1 não é um arquivo de banco de dados.").arg(source.path));
        header = readSqliteHeader(source.path);
        if (!header.isDatabase)
            throw DataError(QString("O arquivo %1 não é um banco de dados do sistema.").arg(source.path));
        if (!isWritableFile(source.path)) {
            writing = false;
            sqliteOptions += ";QSQLITE_OPEN_READONLY";
            // Reading a WAL database makes SQLite create its -wal and -shm files, which a read-only
            // connection then leaves behind; with no -wal there no one is writing, so the file is
            // read as it stands.
            const bool immutable = header.wal && !QFileInfo::exists(source.path + "-wal");
            sqliteName = sqliteUri(source.path, immutable ? "mode=ro&immutable=1" : "mode=ro");
        } else {
            // mode=rw: a file removed meanwhile is not created empty.
            sqliteName = sqliteUri(source.path, "mode=rw");
            switchToWal = writing && !header.wal;
        }
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
    switch (source.dialect) {
    case Dialect::SQLite:
        db.setDatabaseName(sqliteName);
        db.setConnectOptions(sqliteOptions);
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
    if (source.dialect == Dialect::SQLite) noteOpened(source.path, {true, header.wal || switchToWal});
    // A login in the address stands for the installation's: its user with its own password.
    const QString secret = source.hasUser || source.hasPassword ? source.password : password;
    if (source.dialect != Dialect::SQLite) {
        const QString login = source.hasUser ? source.user : user;
        // Qt appends an ODBC login to the connection string as it stands: braces keep a ';' inside it.
        db.setUserName(source.dialect == Dialect::Odbc ? odbcValue(login) : login);
        db.setPassword(source.dialect == Dialect::Odbc ? odbcValue(secret) : secret);
    }
    if (!db.open()) {
        QString message = driverText(db.lastError());
        // As handed to the driver (braced for ODBC) and as written.
        for (const QString& hidden : {db.password(), secret})
            if (!hidden.isEmpty()) message.replace(hidden, "***");
        if (message.contains("authentication failed", Qt::CaseInsensitive))
            message += "\nVerifique o usuário e a senha (seção [Login] do Carvao.INI ou o endereço da "
                       "fonte de dados).";
        dropConnection(db, connectionName);
        throw DataError(QString("Não foi possível conectar ao banco de dados %1:\n%2")
                            .arg(source.address(), message.isEmpty() ? QString("sem resposta") : message));
    }
    try {
        if (source.dialect == Dialect::SQLite) {
            if (switchToWal) {
                // WAL keeps readers from blocking the writer, and is kept by the file once set.
                exec(db, "PRAGMA journal_mode=WAL");
            }
            // Both hold for this connection only; neither writes.
            if (writing)
                exec(db, "PRAGMA synchronous=FULL"); // each commit durable
            else
                exec(db, "PRAGMA query_only=1");
            exec(db, "PRAGMA foreign_keys=OFF");
        } else if (source.dialect == Dialect::PostgreSQL) {
            exec(db,
                 "SELECT set_config('lock_timeout', ?, false), set_config('statement_timeout', ?, false), "
                 "set_config('default_transaction_read_only', ?, false)",
                 {QString::number(qint64(limits.lockTimeoutSeconds) * 1000),
                  QString::number(qint64(limits.statementTimeoutSeconds) * 1000), writing ? "off" : "on"});
        }
    } catch (const DataError&) {
        dropConnection(db, connectionName);
        throw;
    }
    return db;
}

QSqlDatabase createSqliteDatabase(const QString& path, const QString& connectionName) {
    if (QSqlDatabase::contains(connectionName)) QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
    if (!db.open()) {
        const QString message = describeDatabaseError(db, db.lastError());
        dropConnection(db, connectionName);
        throw DataError(message);
    }
    noteOpened(path, {true, true});
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    return db;
}

std::optional<QString> openedDatabaseOf(const QString& path) {
    const auto id = fileIdentity(path);
    if (!id) return std::nullopt;
    std::lock_guard lock(openedMutex);
    for (const OpenedFile& f : openedFiles())
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            if (fileIdentity(f.path + QLatin1String(suffix)) == id) return f.path;
    return std::nullopt;
}

Dialect dialectOf(const QSqlDatabase& db) {
    const QString driver = db.driverName();
    if (driver == "QPSQL") return Dialect::PostgreSQL;
    if (driver == "QODBC") {
        // Behind an ODBC data source the SQL is that of the server it reaches.
        switch (db.driver() ? db.driver()->dbmsType() : QSqlDriver::UnknownDbms) {
        case QSqlDriver::PostgreSQL:
            return Dialect::PostgreSQL;
        case QSqlDriver::SQLite:
            return Dialect::SQLite;
        default:
            return Dialect::Odbc;
        }
    }
    return Dialect::SQLite;
}

QVariant toDbValue(const QDateTime& value, Dialect dialect) {
    if (!value.isValid()) return QVariant(QMetaType(QMetaType::QString));
    // Whole seconds everywhere: the same value reads back on both databases.
    const QDateTime t(value.date(), QTime(value.time().hour(), value.time().minute(), value.time().second()));
    if (dialect == Dialect::SQLite) return t.toString("yyyy-MM-dd HH:mm:ss");
    return t;
}

QDateTime fromDbDateTime(const QVariant& value) {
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

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values, bool forwardOnly) {
    QSqlQuery query(db);
    // A forward-only result on PostgreSQL streams rows and is lost when another statement runs on the
    // connection, so only callers that read to the end before querying again ask for it.
    query.setForwardOnly(forwardOnly);
    if (values.isEmpty()) {
        // Statements without values run unprepared: PostgreSQL cannot prepare DDL.
        if (!query.exec(sql)) throw DataError(describeDatabaseError(db, query.lastError()));
        return query;
    }
    if (!query.prepare(sql)) throw DataError(describeDatabaseError(db, query.lastError()));
    const Dialect dialect = dialectOf(db);
    for (const QVariant& v : values) {
        if (v.metaType().id() == QMetaType::QDateTime)
            query.addBindValue(toDbValue(v.toDateTime(), dialect));
        else if (v.metaType().id() == QMetaType::QDate)
            query.addBindValue(toDbValue(v.toDate().startOfDay(), dialect));
        else
            query.addBindValue(v);
    }
    if (!query.exec()) throw DataError(describeDatabaseError(db, query.lastError()));
    return query;
}

// On SQLite a write transaction takes the write lock at its start: a deferred one that reads first
// would fail at once with "database is locked" when it comes to write while another program writes,
// instead of waiting the connection's busy timeout.
Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db)), m_immediate(m_db.driverName() == QLatin1String("QSQLITE")) {
    if (m_immediate) {
        QSqlQuery q(m_db);
        if (!q.exec("BEGIN IMMEDIATE")) throw DataError(describeDatabaseError(m_db, q.lastError()));
        return;
    }
    if (!m_db.transaction()) throw DataError(describeDatabaseError(m_db, m_db.lastError()));
}

Transaction::~Transaction() {
    if (m_done) return;
    if (m_immediate)
        QSqlQuery(m_db).exec("ROLLBACK");
    else
        m_db.rollback();
}

void Transaction::commit() {
    if (m_immediate) {
        QSqlQuery q(m_db);
        if (!q.exec("COMMIT")) throw DataError(describeDatabaseError(m_db, q.lastError()));
    } else if (!m_db.commit()) {
        throw DataError(describeDatabaseError(m_db, m_db.lastError()));
    }
    m_done = true;
}

} // namespace brasalis::data
