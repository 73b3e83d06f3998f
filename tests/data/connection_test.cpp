// A PostgreSQL connection gives up on a lock another program holds, or on a statement that runs too
// long, with a message instead of hanging an unattended job.
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::data;
using brasalis::test::TestDatabase;

namespace {

class ConnectionTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ConnectionTest, StatementsGiveUpWithAMessageInsteadOfWaiting) {
    if (GetParam() != "postgresql") GTEST_SKIP() << "SQLite waits its busy timeout instead";
    const struct {
        const char* name;
        ConnectionLimits limits;
        const char* statement; // runs while another connection holds a lock on MG's row
        QVariantList values;
        const char* message;
    } cases[] = {
        {"row held by another program",
         {.lockTimeoutSeconds = 1},
         "UPDATE uf SET NOM_UF = NOM_UF WHERE COD_UF = ?",
         {"MG"},
         "Outro programa está gravando estes dados; tente novamente."},
        {"statement too long",
         {.lockTimeoutSeconds = 0, .statementTimeoutSeconds = 1},
         "SELECT pg_sleep(?)",
         {30},
         "O banco de dados demorou demais para responder e o comando foi cancelado; tente novamente."},
    };
    TestDatabase t(GetParam());
    QSqlDatabase holder = t.openConnection();
    Transaction held(holder);
    exec(holder, "UPDATE uf SET NOM_UF = NOM_UF WHERE COD_UF = ?", {"MG"});
    for (const auto& c : cases) {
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

} // namespace

BRASALIS_INSTANTIATE_BACKENDS(ConnectionTest);
