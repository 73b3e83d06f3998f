#pragma once
// The Brazilian states and municipalities with their official (IBGE) codes, shipped with the
// program to fill the uf and municipio tables of a new company database.
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace brasalis::data {

struct Municipality {
    QString uf;        // "MG"
    QString stateName; // "Minas Gerais"
    QString code;      // 7-digit official code, "3106200"
    QString name;      // "Belo Horizonte", as officially written (accents kept)
};

// Every municipality, in the order of the shipped list (by state, then name).
const QList<Municipality>& municipalities();

// Inserts the 27 states (PER_ICMS left empty) and every municipality; the caller owns the transaction.
void insertStatesAndMunicipalities(const QSqlDatabase& db);

} // namespace brasalis::data
