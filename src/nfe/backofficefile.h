#pragma once
// A back office kept in a SQLite file and reached through the SQLite ODBC driver: what the demo
// installation ships, so that counterpart codes work out of the box.
#include <QList>
#include <QString>

namespace brasalis::nfe {

struct Counterpart {
    QString codigo, nome, cnpj, inscEst;
};

// Creates (or replaces) the file with the CLIENTES and FORNECEDORES registers. Throws common::Error.
void createBackOfficeFile(const QString& path, const QList<Counterpart>& suppliers,
                          const QList<Counterpart>& customers);

// The path of the SQLite ODBC driver library, empty when it is not installed.
QString sqliteOdbcDriver();

// An ODBC connection string (usable as DsnNFe) for the file; empty when the driver is not installed or
// the path holds ';' (which the driver cannot read).
QString sqliteOdbcConnection(const QString& path);

// Fills the back office of a demo installation from the producers and buyers of its companies' databases
// and points every company's DsnNFe at it, with demo values of the other NFe keys. False (nothing changed)
// when the SQLite ODBC driver is absent.
bool installDemoBackOffice(const QString& installDir);

} // namespace brasalis::nfe
