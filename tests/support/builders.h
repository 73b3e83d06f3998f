#pragma once
// Small fixture builders: rows written straight to the database, bypassing the table objects.
#include "data/dataset.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace brasalis::test {

// Inserts one row (column names as declared) and returns its id.
qint64 insertRow(const QSqlDatabase& db, const QString& table, const QVariantMap& values);

// An ent_carvao row of the truckload (nroEntrada, fato), with further columns in extra.
qint64 insertEntry(const QSqlDatabase& db, int nroEntrada, const QString& fato = "EF",
                   const QVariantMap& extra = {});
// An nfe row of the truckload (nroEntrada, fato).
qint64 insertInvoice(const QSqlDatabase& db, int nroEntrada, const QString& fato, int nroNfe,
                     const QVariantMap& extra = {});
qint64 insertState(const QSqlDatabase& db, const QString& codUf, const QString& nome = {});
qint64 insertMunicipality(const QSqlDatabase& db, const QString& codUf, const QString& nome,
                          const QString& codMunicipio = {});
qint64 insertContractor(const QSqlDatabase& db, const QString& codigo, const QString& nome = {});
qint64 insertKiln(const QSqlDatabase& db, const QString& empreiteiro, const QString& carvoaria);

// Rows of a table matching a condition with bound values ("" counts every row).
int countRows(const QSqlDatabase& db, const QString& table, const QString& where = {},
              const QVariantList& values = {});

// The entries as the data module shows them (movement kind EF in ticket order), navigated by keyset
// or held in memory.
data::DatasetOptions entryView(bool keyset);

} // namespace brasalis::test
