#pragma once
// Every database test runs once per backend: SQLite always, PostgreSQL when BRASALIS_TEST_PG is set.
//   class FooTest : public ::testing::TestWithParam<std::string> {};
//   TEST_P(FooTest, Bar) { TestDatabase t(GetParam()); exec(t.db(), "..."); }
//   BRASALIS_INSTANTIATE_BACKENDS(FooTest);  // INSTANTIATE_TEST_SUITE_P over availableBackends()
#include "data/database.h"
#include "support/printers.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brasalis::test {

inline constexpr const char* kSqlite = "sqlite";
inline constexpr const char* kPostgresql = "postgresql";

// "sqlite", and "postgresql" when BRASALIS_TEST_PG names a server
// (postgresql://HOST:PORT/DATABASE, login in BRASALIS_TEST_PG_USER and BRASALIS_TEST_PG_PASSWORD).
std::vector<std::string> availableBackends();

struct BackendName {
    std::string operator()(const ::testing::TestParamInfo<std::string>& info) const { return info.param; }
};

#define BRASALIS_INSTANTIATE_BACKENDS(suite)                                                                 \
    INSTANTIATE_TEST_SUITE_P(Backends, suite, ::testing::ValuesIn(::brasalis::test::availableBackends()),    \
                             ::brasalis::test::BackendName())

enum class Setup {
    Full,       // initDatabase: every table, the parametro row, the states and municipalities
    TablesOnly, // initDatabase without the states and municipalities
    Empty,      // no table at all
};

// A fresh database for one test, dropped at the end: a SQLite file in a temporary folder, or a
// PostgreSQL database of its own created on the test server.
class TestDatabase {
  public:
    explicit TestDatabase(const std::string& backend, Setup setup = Setup::Full);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QSqlDatabase db() const { return m_db; }
    data::Dialect dialect() const { return m_source.dialect; }
    const data::DataSource& dataSource() const { return m_source; }
    // The [DsnEmpresa] value that names this database, for a test's Carvao.INI.
    QString dataSourceText() const;
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // A temporary folder of the test (the SQLite file lives in it), e.g. for Carvao.INI.
    QString folder() const { return m_dir.path(); }

    // One more connection to the same database; closed when the fixture ends.
    QSqlDatabase openConnection(const data::ConnectionLimits& limits = {});

  private:
    QTemporaryDir m_dir;
    data::DataSource m_source;
    QString m_user, m_password;
    QSqlDatabase m_db;
    QStringList m_connections;
};

// The first column of the first row (an invalid QVariant when there is no row).
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// The same on a SQLite file, read beside the program that has it open, on a connection of its own.
QVariant storedValue(const QString& databasePath, const QString& sql, const QVariantList& values = {});

} // namespace brasalis::test
