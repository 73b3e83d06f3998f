/*
 * Keeps one read-only ODBC connection to the back-office data source per object and answers
 * counterpart-code look-ups through it, caching each answer. The constructor gives the connection
 * its own name and opens it, the destructor closes and unregisters it, and counterpartCode queries
 * CLIENTES or FORNECEDORES in between.
 */
#include "nfe/backoffice.h"

#include "data/database.h"

#include <QAtomicInt>
#include <QSqlQuery>

namespace brasalis::nfe {

namespace {
// Numbers the connection names so that each object registers its own QSqlDatabase connection.
QAtomicInt connectionCounter;
}

BackOfficeConnection::BackOfficeConnection(const NfeSettings& settings) {
    m_connection = QStringLiteral("nfe-backoffice-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    if (settings.dsnNFe.trimmed().isEmpty()) return;
    data::DataSource source;
    source.dialect = data::Dialect::Odbc;
    source.database = settings.dsnNFe.trimmed();
    try {
        data::ConnectionLimits limits;
        data::openDatabase(source, m_connection, settings.backOfficeUser, settings.backOfficePassword, limits,
                           data::Access::Read);
        m_open = true;
    } catch (const common::Error&) {
        m_open = false;
    }
}

BackOfficeConnection::~BackOfficeConnection() {
    if (QSqlDatabase::contains(m_connection)) {
        {
            // The handle lives in its own scope so it is destroyed before removeDatabase, which Qt
            // requires while a connection is still referenced.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString BackOfficeConnection::counterpartCode(bool sale, const QString& cnpj, const QString& inscEst) {
    if (!m_open) return {};
    // A sale to CNPJ 123 gives "C|123|" and a purchase with registration 45 gives "F|123|45";
    // customers leave the registration out, as their query does.
    const QString cacheKey = (sale ? QStringLiteral("C|") : QStringLiteral("F|")) + cnpj + QLatin1Char('|') +
                             (sale ? QString() : inscEst);
    const auto cached = m_codes.constFind(cacheKey);
    if (cached != m_codes.constEnd()) return *cached;
    QString code;
    try {
        const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        QSqlQuery q =
            sale ? data::exec(db, QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE CNPJ = ?"), {cnpj})
                 : data::exec(db,
                              QStringLiteral("SELECT CODIGO FROM FORNECEDORES WHERE CNPJ = ? "
                                             "AND INSCEST = ?"),
                              {cnpj, inscEst});
        if (q.next()) code = q.value(0).toString().trimmed();
    } catch (const common::Error&) {
        code.clear();
    }
    // Blank answers, whether not found or failed, are cached too, so the same key is never queried
    // twice.
    m_codes.insert(cacheKey, code);
    return code;
}

} // namespace brasalis::nfe
