#pragma once
// A company with one producer's truckload and its invoice, and the files a run writes, read back.
#include "nfe/settings.h"
#include "nfe/tdmnfe.h"
#include "support/testdb.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace brasalis::test {

// The settings of the fixtures: branch "01", series "1", PIS 1,65 and COFINS 7,6; no back office.
nfe::NfeSettings fixtureSettings();

// The issuing company (parametro row), its and the producer's municipality, the product and the
// income-tax row (persons' social-security rate 2,3 %).
void insertCompany(const QSqlDatabase& db, const QString& modeloNf = QStringLiteral("NFe"));

// A truckload of a person producer ("F") and its invoice of 31,5 m3 at 120,00 (CFOP 2.101); extra values
// override the entry's and the invoice's columns.
void insertTruckload(const QSqlDatabase& db, int nroEntrada, const QString& fato, int nroNfe,
                     const QVariantMap& entryExtra = {}, const QVariantMap& invoiceExtra = {});

// The lines of each file of a folder (cp1252, split at CR LF; the last, empty piece dropped), by name.
QMap<QString, QStringList> readFiles(const QString& folder);

// Characters pos..pos+width-1 (1-based) of a record.
inline QString field(const QString& record, int pos, int width) {
    return record.mid(pos - 1, width);
}

} // namespace brasalis::test
