// Connections to a company database: waiting for and giving up on another program's lock, reading
// without writing, addresses that name no database, logins in the address, and the messages a
// database failure reaches the user with.
#include "data/schemaddl.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace brasalis;
using namespace brasalis::data;
using brasalis::test::scalar;
using brasalis::test::Setup;
using brasalis::test::TestDatabase;

namespace {

class ConnectionTest : public ::testing::TestWithParam<std::string> {};

QString lockMessage(const TestDatabase& t) {
    return QString("O banco de dados %1 está em uso: outro programa está gravando; tente novamente.")
        .arg(t.dataSource().address());
}

TEST_P(ConnectionTest, StatementsGiveUpWithAMessageInsteadOfWaiting) {
    TestDatabase t(GetParam());
    const struct {
        const char* name;
        ConnectionLimits limits;
        const char* statement; // runs while another connection holds a lock on MG's row
        QVariantList values;
        QString message;
        bool postgresqlOnly;
    } cases[] = {
        {"row held by another program",
         {.lockTimeoutSeconds = 1},
         "UPDATE uf SET NOM_UF = NOM_UF WHERE COD_UF = ?",
         {"MG"},
         lockMessage(t),
         false},
        {"statement too long",
         {.lockTimeoutSeconds = 0, .statementTimeoutSeconds = 1},
         "SELECT pg_sleep(?)",
         {30},
         QString(
             "O banco de dados %1 demorou demais para responder e o comando foi cancelado; tente novamente.")
             .arg(t.dataSource().address()),
         true},
    };
    QSqlDatabase holder = t.openConnection();
    Transaction held(holder);
    exec(holder, "UPDATE uf SET NOM_UF = NOM_UF WHERE COD_UF = ?", {"MG"});
    for (const auto& c : cases) {
        if (c.postgresqlOnly && t.dialect() != Dialect::PostgreSQL) continue;
        SCOPED_TRACE(c.name);
        QSqlDatabase db = t.openConnection(c.limits);
        try {
            exec(db, c.statement, c.values);
            ADD_FAILURE() << "the statement did not give up";
        } catch (const DataError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        exec(db, "SELECT 1"); // the connection stays usable
    }
}

// Another program holding the lock for a second makes a write wait, not fail.
TEST_P(ConnectionTest, AWriteWaitsForALockReleasedWithinTheWait) {
    TestDatabase t(GetParam());
    std::atomic<bool> locked = false;
    std::thread holder([&] {
        const QString name = "connection-holder";
        {
            QSqlDatabase db = openDatabase(t.dataSource(), name, t.user(), t.password());
            Transaction held(db);
            exec(db, "UPDATE uf SET NOM_UF = ? WHERE COD_UF = ?", {"MINAS", "MG"});
            locked = true;
            std::this_thread::sleep_for(std::chrono::seconds(1));
            held.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    while (!locked)
        std::this_thread::yield();
    QSqlDatabase db = t.openConnection({.lockTimeoutSeconds = 10});
    try {
        Transaction unit(db);
        exec(db, "UPDATE uf SET NOM_UF = NOM_UF || ? WHERE COD_UF = ?", {" GERAIS", "MG"});
        unit.commit();
    } catch (const DataError& e) {
        ADD_FAILURE() << e.what();
    }
    holder.join();
    EXPECT_EQ(scalar(db, "SELECT NOM_UF FROM uf WHERE COD_UF = ?", {"MG"}).toString(), "MINAS GERAIS");
}

// A reading connection refuses a write with a message, whatever the file allows.
TEST_P(ConnectionTest, AReadingConnectionWritesNothing) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    QSqlDatabase reader =
        openDatabase(t.dataSource(), "connection-reader", t.user(), t.password(), {}, Access::Read);
    try {
        exec(reader, "UPDATE parametro SET NOM_EMPRESA = ?", {"ALTERADA"});
        ADD_FAILURE() << "a reading connection wrote";
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(),
                  QString("O banco de dados %1 só pode ser lido (arquivo protegido contra gravação, "
                          "cópia de segurança ou relatório); nada foi gravado.")
                      .arg(t.dataSource().address()));
    }
    EXPECT_EQ(scalar(reader, "SELECT COUNT(*) FROM parametro").toInt(), 1);
    reader = QSqlDatabase();
    QSqlDatabase::removeDatabase("connection-reader");
    EXPECT_TRUE(scalar(t.db(), "SELECT NOM_EMPRESA FROM parametro").isNull());
}

// What a user reads when the database lacks what the program expects: the database and the next step.
TEST_P(ConnectionTest, AnOlderDatabaseAsksForInitDb) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    exec(t.db(), "DROP TABLE gca");
    exec(t.db(), "ALTER TABLE classe DROP COLUMN Vlr_taxa");
    const QString next = ": ele é de uma versão anterior do sistema; execute init-db para atualizá-lo.";
    const struct {
        const char* statement;
        QString message;
    } cases[] = {
        {"SELECT Lote FROM gca",
         "O banco de dados " + t.dataSource().address() + " não tem a tabela gca" + next},
        {"SELECT DES_CLASSE, Vlr_taxa FROM classe",
         "O banco de dados " + t.dataSource().address() + " não tem a coluna Vlr_taxa" + next},
        {"UPDATE classe SET Vlr_taxa = 1",
         "O banco de dados " + t.dataSource().address() + " não tem a coluna Vlr_taxa" + next},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            exec(t.db(), c.statement);
            ADD_FAILURE() << "the statement ran";
        } catch (const DataError& e) {
            // PostgreSQL names the column as it folded it.
            EXPECT_EQ(e.message().toLower(), c.message.toLower());
        }
    }
}

// A login written in the address is used instead of the installation's; a wrong one is told without
// its password.
TEST_P(ConnectionTest, ALoginInTheAddressIsUsedAndItsPasswordNeverShown) {
    if (GetParam() != test::kPostgresql) GTEST_SKIP() << "SQLite has no login";
    TestDatabase t(GetParam(), Setup::Empty);
    const auto address = [&](const QString& password) {
        QUrl url;
        url.setScheme("postgresql");
        url.setHost(t.dataSource().host);
        url.setPort(t.dataSource().port);
        url.setPath('/' + t.dataSource().database);
        url.setUserName(t.user());
        url.setPassword(password);
        return url.toString();
    };
    const QString name = "connection-login";
    {
        QSqlDatabase db =
            openDatabase(DataSource::parse(address(t.password()), {}), name, "ninguem", "errada");
        EXPECT_EQ(scalar(db, "SELECT current_user").toString(), t.user());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);

    const QString wrong = "senha-errada-123";
    try {
        openDatabase(DataSource::parse(address(wrong), {}), name, t.user(), t.password());
        ADD_FAILURE() << "a wrong password in the address was not used";
    } catch (const DataError& e) {
        EXPECT_FALSE(e.message().contains(wrong)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString("postgresql://%1:***@").arg(t.user())))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Verifique o usuário e a senha")) << e.message().toStdString();
    }
    EXPECT_FALSE(QSqlDatabase::contains(name));
}

// init-db names the step it failed at.
TEST_P(ConnectionTest, InitNamesTheStepThatFailed) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    exec(t.db(), "DROP TABLE gca");
    exec(t.db(), "CREATE VIEW gca AS SELECT 1 AS Lote");
    try {
        initDatabase(t.db(), companySchema());
        ADD_FAILURE() << "a view was taken for the table";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().startsWith("Criando a tabela gca: Erro no banco de dados " +
                                           t.dataSource().address() + ": "))
            << e.message().toStdString();
    }
    exec(t.db(), "DROP VIEW gca");
    exec(t.db(), "UPDATE parametro SET VERSAO = ?", {"10.00.000"});
    try {
        initDatabase(t.db(), companySchema());
        ADD_FAILURE() << "a newer version was overwritten";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().startsWith("Atualizando a versão: O banco de dados " +
                                           t.dataSource().address() + " é da versão 10.00.000"))
            << e.message().toStdString();
    }
}

BRASALIS_INSTANTIATE_BACKENDS(ConnectionTest);

// ---- SQLite files -----------------------------------------------------------------------------------

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A standalone copy of the test database in the given journal mode, alone in its folder.
void copyDatabase(TestDatabase& t, const QString& path, const char* journalMode) {
    exec(t.db(), "VACUUM INTO ?", {path});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "connection-copy");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QString("PRAGMA journal_mode=%1").arg(journalMode)))
            << q.lastError().text().toStdString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("connection-copy");
}

// A report, a look-up or the desktop on a copy that cannot be written leaves it byte for byte as it
// was, with nothing beside it; a report does not switch a writable database to WAL either. Only the
// desktop on a writable file does, as it always has.
TEST(SqliteFileTest, ReadingLeavesTheFileAsItWas) {
    TestDatabase t(test::kSqlite, Setup::TablesOnly);
    exec(t.db(), "UPDATE parametro SET NOM_EMPRESA = ?", {"CARVOARIA COPIA"});
    const struct {
        const char* name;
        const char* journalMode;
        bool readOnlyFile;
        Access access;
        bool becomesWal;
    } cases[] = {
        {"read-only copy in rollback-journal mode, report", "DELETE", true, Access::Read, false},
        {"read-only copy in rollback-journal mode, desktop", "DELETE", true, Access::Write, false},
        {"read-only copy in WAL mode, report", "WAL", true, Access::Read, false},
        {"read-only copy in WAL mode, desktop", "WAL", true, Access::Write, false},
        {"writable database in rollback-journal mode, report", "DELETE", false, Access::Read, false},
        {"writable database in WAL mode, report", "WAL", false, Access::Read, false},
        {"writable database in rollback-journal mode, desktop", "DELETE", false, Access::Write, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QDir(t.folder()).filePath(QString("copia%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath("empresa.db");
        copyDatabase(t, path, c.journalMode);
        if (c.readOnlyFile) {
            ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        const QByteArray before = contents(path);
        ASSERT_FALSE(before.isEmpty());
        {
            QSqlDatabase db = openDatabase(DataSource::parse("sqlite:" + path, {}), "connection-read", {}, {},
                                           {}, c.access);
            EXPECT_EQ(scalar(db, "SELECT NOM_EMPRESA FROM parametro").toString(), "CARVOARIA COPIA");
            db.close();
        }
        QSqlDatabase::removeDatabase("connection-read");
        EXPECT_EQ(filesIn(folder), QStringList{"empresa.db"});
        const QByteArray after = contents(path);
        if (c.becomesWal)
            EXPECT_EQ(after.at(18), 2) << "the file's header names WAL";
        else
            EXPECT_TRUE(after == before) << "the file changed";
    }
}

// An address that names no SQLite database is refused by its path, and no file is made of it.
TEST(SqliteFileTest, AddressesThatNameNoDatabaseAreRefusedByPath) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("nao-existe.db");
    const QString folder = dir.filePath("pasta");
    const QString text = dir.filePath("notas.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("Relação de cotistas de 2026\n").repeated(20));
    file.close();
    const struct {
        QString dataSource;
        QString message;
    } cases[] = {
        {"sqlite:nao-existe.db", "Arquivo de banco de dados não encontrado: " + missing},
        {"sqlite:",
         "A fonte de dados \"sqlite:\" não indica o arquivo do banco de dados (use sqlite:CAMINHO)."},
        {"sqlite:pasta", folder + " não é um arquivo de banco de dados."},
        {"sqlite:notas.txt", "O arquivo " + text + " não é um banco de dados do sistema."},
    };
    for (const auto& c : cases) {
        for (const Access access : {Access::Read, Access::Write}) {
            SCOPED_TRACE(c.dataSource.toStdString() + (access == Access::Read ? " reading" : " writing"));
            try {
                openDatabase(DataSource::parse(c.dataSource, dir.path()), "connection-refused", {}, {}, {},
                             access);
                ADD_FAILURE() << "opened";
            } catch (const DataError& e) {
                EXPECT_EQ(e.message(), c.message);
            }
            EXPECT_FALSE(QSqlDatabase::contains("connection-refused"));
            EXPECT_EQ(filesIn(dir.path()), QStringList{"notas.txt"});
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList());
        }
    }
}

// ---- addresses --------------------------------------------------------------------------------------

// What messages, the command line and the company list show of an address: never its password.
TEST(DataSourceTest, PasswordsAreMaskedWhereverTheAddressIsShown) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"postgresql://ana:segredo@servidor:5433/carvao", "postgresql://ana:***@servidor:5433/carvao"},
        {"postgres://ana:s%40gredo@servidor/carvao", "postgres://ana:***@servidor/carvao"},
        {"postgresql://ana:se@gredo@servidor/carvao", "postgresql://ana:***@servidor/carvao"},
        {"postgresql://:segredo@servidor/carvao", "postgresql://:***@servidor/carvao"},
        {"postgresql://ana@servidor/carvao", "postgresql://ana@servidor/carvao"},
        {"postgresql://servidor:5432/carvao", "postgresql://servidor:5432/carvao"},
        {"DSN=Carvao;UID=ana;PWD=segredo", "DSN=Carvao;UID=ana;PWD=***"},
        {"DSN=Carvao;Password=segredo;UID=ana", "DSN=Carvao;Password=***;UID=ana"},
        // A login's password may hold the characters that end it elsewhere.
        {"postgresql://ana:se/gr@do@servidor/carvao", "postgresql://ana:***@servidor/carvao"},
        {"postgresql://ana:a/b:c@servidor:5433/carvao", "postgresql://ana:***@servidor:5433/carvao"},
        {"DSN=Carvao;PWD={se;gr}}e=do};UID=ana", "DSN=Carvao;PWD=***;UID=ana"},
        {"DSN=Carvao;UID=ana;PWD= {sem;fim", "DSN=Carvao;UID=ana;PWD=***"},
        {"sqlite:dados/empresa1.db", "sqlite:dados/empresa1.db"},
        {"Carvao", "Carvao"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskedDataSource(c.text), c.shown) << c.text;
}

// An address the program cannot use as written is refused before connecting, its password masked.
TEST(DataSourceTest, UnusableAddressesAreRefusedWithTheirPasswordMasked) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"postgresql://ana:segredo@servidor/",
         "O endereço do banco de dados postgresql://ana:***@servidor/ não é válido; use "
         "postgresql://[USUARIO[:SENHA]@]SERVIDOR[:PORTA]/BANCO."},
        {"postgresql://ana:segredo@/carvao",
         "O endereço do banco de dados postgresql://ana:***@/carvao não é válido; use "
         "postgresql://[USUARIO[:SENHA]@]SERVIDOR[:PORTA]/BANCO."},
        {"postgresql://ana:segredo@servidor/carvao?sslmode=require&password=segredo",
         "O endereço do banco de dados postgresql://ana:***@servidor:5432/carvao tem parâmetros (depois de "
         "'?' "
         "ou '#') que o sistema não usa; retire-os."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            openDatabase(DataSource::parse(c.text, {}), "connection-address", "ana", "outra");
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    const DataSource honoured = DataSource::parse("postgresql://ana:s%40gredo@servidor:5433/carvao", {});
    EXPECT_EQ(honoured.refusal, QString());
    EXPECT_EQ(honoured.user, "ana");
    EXPECT_EQ(honoured.password, "s@gredo");
    EXPECT_EQ(honoured.address(), "postgresql://ana:***@servidor:5433/carvao");

    // An address is read as one: the login up to the '@' before the server, whatever the password holds.
    const DataSource slashed = DataSource::parse("postgresql://ana:se/gr@do:x@servidor:5433/carvao", {});
    EXPECT_EQ(slashed.refusal, QString());
    EXPECT_EQ(slashed.user, "ana");
    EXPECT_EQ(slashed.password, "se/gr@do:x");
    EXPECT_EQ(slashed.host, "servidor");
    EXPECT_EQ(slashed.port, 5433);
    EXPECT_EQ(slashed.database, "carvao");
    EXPECT_EQ(slashed.address(), "postgresql://ana:***@servidor:5433/carvao");
    const DataSource anonymous = DataSource::parse("postgresql://servidor/carvao", {});
    EXPECT_FALSE(anonymous.hasUser);
    EXPECT_EQ(anonymous.database, "carvao");

    // Qt hands an ODBC login to the driver as it stands: a ';' in it is braced.
    EXPECT_EQ(odbcValue("segredo"), "segredo");
    EXPECT_EQ(odbcValue("se;gr}do"), "{se;gr}}do}");
}

} // namespace
