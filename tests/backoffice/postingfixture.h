#pragma once
// A company database and a stand-in back office for one posting test. The back office is reached as the
// program reaches it, through a real ODBC data source: a SQLite file through the SQLite ODBC driver, or
// a PostgreSQL database of its own through the test data source with its database named in the
// connection string.
#include "backoffice/tdtmcvprincipal.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace brasalis::test {

using data::exec;

class TestBackOffice {
  public:
    // Skips the test (GTEST_SKIP in the caller: check skipReason()) when no ODBC driver reaches it.
    explicit TestBackOffice(const std::string& backend);
    QString skipReason() const { return m_skip; }
    QSqlDatabase direct() const { return m_db->db(); } // a native connection, to fill and to check
    QString odbcSource() const { return m_odbc; }      // the DnsRetaguarda value
    QString user() const { return m_db->user(); }
    QString password() const { return m_db->password(); }
    // The registers and codes that defaultSettings() names.
    void fillRegisters();
    // The server process of an ODBC connection (PostgreSQL), to end it from outside.
    void terminate(qint64 backendPid);

  private:
    std::unique_ptr<TestDatabase> m_db;
    QString m_odbc, m_skip;
};

class PostingFixture {
  public:
    explicit PostingFixture(const std::string& backend);
    QString skipReason() const { return bo.skipReason(); }

    // An entry with its invoice; the entry and invoice columns given replace the defaults.
    void addInvoice(int nroNfe, const QString& fato = "EF", const QVariantMap& entry = {},
                    const QVariantMap& invoice = {});
    // A "VRC" unloading receipt of the entry of that invoice number.
    void addReceipt(int nroNfe, const QVariantMap& values = {});

    backoffice::IntegrationSettings settings; // the company's current settings
    // Runs the posting over a new ODBC connection and closes it; `companyDb` replaces the company's
    // own connection when given.
    backoffice::PostingResult post(const std::function<void(backoffice::TdtmCvPrincipal&)>& prepare = {},
                                   QSqlDatabase companyDb = {});
    QStringList messages;

    // Carvao.INI in the installation folder: the company, its login and its integration settings.
    void writeIni();

    QDate exportDate(int nroNfe, const QString& fato = "EF");
    QString fileText(const QString& name) const;
    // A back-office value: the first column of the first row.
    QVariant bo1(const QString& sql, const QVariantList& values = {}) const {
        return scalar(bo.direct(), sql, values);
    }
    int boCount(const QString& table, const QString& where = {}, const QVariantList& values = {}) const;

    TestDatabase company;
    TestBackOffice bo;
    FixedClock clock;
    QString home;
};

backoffice::IntegrationSettings defaultSettings();

} // namespace brasalis::test
