#pragma once
// The back-office database (Korda) as the interchange files see it: a connection through an ODBC data
// source, and the counterpart code of a supplier or customer.
#include "nfe/settings.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

namespace brasalis::nfe {

class BackOfficeConnection {
  public:
    // Opens the data source DsnNFe with the back-office login; a failure leaves it closed, silently: the
    // files are still written, with blank counterpart codes.
    explicit BackOfficeConnection(const NfeSettings& settings);
    ~BackOfficeConnection();
    BackOfficeConnection(const BackOfficeConnection&) = delete;
    BackOfficeConnection& operator=(const BackOfficeConnection&) = delete;

    bool isOpen() const { return m_open; }

    // CODIGO of the customer (sale) or supplier (purchase, also by state registration) with that taxpayer
    // number, trimmed; blank when closed, not found or the look-up fails.
    QString counterpartCode(bool sale, const QString& cnpj, const QString& inscEst);

  private:
    QString m_connection;
    bool m_open = false;
    QHash<QString, QString> m_codes; // a producer's code is asked once per run
};

} // namespace brasalis::nfe
