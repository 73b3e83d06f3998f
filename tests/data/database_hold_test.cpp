// The process keeps its hold on a SQLite database it has open: a second connection to it, or an
// output guard asking whether a path is a database, never opens the file beside SQLite (closing
// such a descriptor would drop every lock SQLite holds on it, and another program's read would then
// delete the write-ahead log the program still writes in).
#include "data/database.h"
#include "reports/engine/export.h"
#include "reports/engine/outputfile.h"
#include "support/databasehold.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace brasalis;

namespace {

TEST(DatabaseHold, SecondConnectionsAndOutputGuardsLeaveTheLocksAndTheLog) {
    QTemporaryDir dir;
    const QString path = dir.filePath("empresa1.db");
    {
        QSqlDatabase created = data::createSqliteDatabase(path, "hold-create");
        data::exec(created, "CREATE TABLE t (n INTEGER)");
        created.close();
    }
    QSqlDatabase::removeDatabase("hold-create");
    const QString hardLink = dir.filePath("copia.txt");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);

    const data::DataSource source = data::DataSource::parse("sqlite:" + path, dir.path());
    {
        QSqlDatabase first = data::openDatabase(source, "hold-first", {}, {});
        data::exec(first, "INSERT INTO t VALUES (1)");
        data::exec(first, "SELECT count(*) FROM t");
        ASSERT_TRUE(test::holdsLock(path));
        ASSERT_EQ(test::heldWalDatabases(), QStringList{path});

        const struct {
            const char* name;
            std::function<void()> touch;
            QString refusal; // the output guard's message, when it refuses
        } cases[] = {
            {"a second connection",
             [&] {
                 QSqlDatabase second = data::openDatabase(source, "hold-second", {}, {});
                 data::exec(second, "SELECT count(*) FROM t");
                 second.close();
             },
             {}},
            {"a report written over the database through a hard link", [&] { reports::OutputFile out(hardLink); },
             "é um banco de dados e não pode ser substituído"},
            {"a report written over its log", [&] { reports::OutputFile out(path + "-wal"); },
             "pertence ao banco de dados"},
            {"a prepared report opened from the database", [&] { reports::loadPrepared(hardLink); },
             "não é um relatório preparado válido"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            try {
                c.touch();
                EXPECT_TRUE(c.refusal.isEmpty()) << "not refused";
            } catch (const data::DataError& e) {
                EXPECT_TRUE(!c.refusal.isEmpty() && e.message().contains(c.refusal)) << e.message().toStdString();
            }
            EXPECT_TRUE(test::holdsLock(path));
            QString error;
            EXPECT_TRUE(test::readFromAnotherProgram(path, &error)) << error.toStdString();
            EXPECT_TRUE(QFile::exists(path + "-wal"));
        }
        first.close();
    }
    QSqlDatabase::removeDatabase("hold-first");
    QSqlDatabase::removeDatabase("hold-second");
}

} // namespace
