/*
 * Gives each test its own database: a SQLite file in a temporary folder, or a newly created,
 * uniquely named PostgreSQL database. Schema is loaded as the setup asks. Every connection opened
 * for the test gets a unique name from a process-wide counter and is tracked, so the destructor
 * can close and remove them all before dropping a PostgreSQL database through the shared admin
 * connection. The free helpers read single values for assertions.
 */
#include "support/testdb.h"

#include "data/schemaddl.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace brasalis::test {

namespace {

QString pgServerText() {
    return qEnvironmentVariable("BRASALIS_TEST_PG").trimmed();
}

int nextNumber() {
    // Shared by test databases and extra connections, so no two connection names within the
    // process repeat.
    static int counter = 0;
    return ++counter;
}

// The test server's own database, through which the per-test databases are created and dropped
// (PostgreSQL cannot drop the database a connection is using).
QSqlDatabase adminConnection() {
    static const QString name = "brasalis_test_admin";
    // An open admin connection is reused; otherwise it is opened again under the same name.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name);
        if (db.isOpen()) return db;
    }
    return data::openDatabase(data::DataSource::parse(pgServerText(), {}), name,
                              qEnvironmentVariable("BRASALIS_TEST_PG_USER"),
                              qEnvironmentVariable("BRASALIS_TEST_PG_PASSWORD"));
}

} // namespace

std::vector<std::string> availableBackends() {
    std::vector<std::string> backends{kSqlite};
    // SQLite always runs; PostgreSQL is added only when BRASALIS_TEST_PG is set.
    if (!pgServerText().isEmpty()) backends.push_back(kPostgresql);
    return backends;
}

TestDatabase::TestDatabase(const std::string& backend, Setup setup) {
    if (!m_dir.isValid()) throw data::DataError("Não foi possível criar a pasta temporária do teste.");
    const QString connection = QString("brasalis_test_%1").arg(nextNumber());
    if (backend == kSqlite) {
        m_source.dialect = data::Dialect::SQLite;
        m_source.path = m_dir.filePath("empresa.db");
        m_db = data::createSqliteDatabase(m_source.path, connection);
    } else if (backend == kPostgresql) {
        m_source = data::DataSource::parse(pgServerText(), {});
        // Process id, counter and a random part keep names apart across concurrent test processes
        // and leftover databases, e.g. brasalis_t_4211_3_52817.
        m_source.database = QString("brasalis_t_%1_%2_%3")
                                .arg(QCoreApplication::applicationPid())
                                .arg(nextNumber())
                                .arg(QRandomGenerator::global()->generate() % 1000000);
        m_user = qEnvironmentVariable("BRASALIS_TEST_PG_USER");
        m_password = qEnvironmentVariable("BRASALIS_TEST_PG_PASSWORD");
        // Created through the admin connection, because the new database cannot be connected to
        // until it exists.
        data::exec(adminConnection(), "CREATE DATABASE " + m_source.database);
        m_db = data::openDatabase(m_source, connection, m_user, m_password);
    } else {
        throw data::DataError(
            QString("Banco de teste desconhecido: %1").arg(QString::fromStdString(backend)));
    }
    m_connections << connection;
    // Empty leaves no tables, TablesOnly loads the schema, and Full also loads states and
    // municipalities.
    if (setup != Setup::Empty)
        data::initDatabase(m_db, data::companySchema(),
                           {.loadStatesAndMunicipalities = setup == Setup::Full});
}

TestDatabase::~TestDatabase() {
    // Releases this object's handle first, so removeDatabase does not find the connection still in
    // use.
    m_db = QSqlDatabase();
    for (const QString& name : m_connections) {
        // Passing false fetches the connection without reopening it just to close it.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    if (m_source.dialect == data::Dialect::PostgreSQL && !m_source.database.isEmpty()) {
        try {
            // WITH (FORCE) ends any remaining sessions so the drop can proceed. A failure becomes
            // a test failure instead of escaping the destructor.
            data::exec(adminConnection(),
                       QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_source.database));
        } catch (const data::DataError& e) {
            ADD_FAILURE() << "could not drop " << m_source.database.toStdString() << ": " << e.what();
        }
    }
}

QString TestDatabase::dataSourceText() const {
    if (m_source.dialect == data::Dialect::SQLite) return "sqlite:" + m_source.path;
    // Carries no user or password; those stay in m_user and m_password.
    return QString("postgresql://%1:%2/%3").arg(m_source.host).arg(m_source.port).arg(m_source.database);
}

QSqlDatabase TestDatabase::openConnection(const data::ConnectionLimits& limits) {
    const QString name = QString("brasalis_test_%1").arg(nextNumber());
    QSqlDatabase db = data::openDatabase(m_source, name, m_user, m_password, limits);
    // Tracked so the destructor closes it before the database is dropped.
    m_connections << name;
    return db;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery q = data::exec(db, sql, values);
    // Returns the first column of the first row, or an invalid QVariant when the query yields no
    // row.
    return q.next() ? q.value(0) : QVariant();
}

QVariant storedValue(const QString& databasePath, const QString& sql, const QVariantList& values) {
    const QString name = QStringLiteral("stored-value");
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        if (db.open()) value = scalar(db, sql, values);
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

} // namespace brasalis::test
