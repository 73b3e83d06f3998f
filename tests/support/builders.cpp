/*
 * Test fixtures that write rows straight through SQL. Each table-specific builder fills its
 * table's key columns and hands the map to insertRow, which turns any column map into a
 * parameterised INSERT. countRows reads the data back for checks, and entryView describes the
 * entry dataset the tests navigate.
 */
#include "support/builders.h"

#include "data/database.h"

#include <QSqlQuery>
#include <QStringList>

namespace brasalis::test {

qint64 insertRow(const QSqlDatabase& db, const QString& table, const QVariantMap& values) {
    QStringList columns;
    QVariantList bound;
    // QVariantMap iterates in key order, and columns and values are collected in the same pass, so
    // the i-th placeholder always receives the i-th column's value.
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns << it.key();
        bound << it.value();
    }
    // For {"Fato": "EF", "NRO_ENTRADA": 7} on ent_carvao this builds "INSERT INTO ent_carvao
    // (Fato, NRO_ENTRADA) VALUES (?, ?) RETURNING id". The table and column names go into the
    // text; only the values are bound.
    const QString sql = QString("INSERT INTO %1 (%2) VALUES (%3) RETURNING id")
                            .arg(table, columns.join(", "), QStringList(columns.size(), "?").join(", "));
    QSqlQuery q = data::exec(db, sql, bound);
    // The id is 0 when no row comes back.
    const qint64 id = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return id;
}

qint64 insertEntry(const QSqlDatabase& db, int nroEntrada, const QString& fato, const QVariantMap& extra) {
    QVariantMap values = extra;
    // These keys are set after extra is copied, so they replace entries in extra spelled exactly
    // the same; map keys are case-sensitive.
    values["NRO_ENTRADA"] = nroEntrada;
    values["Fato"] = fato;
    return insertRow(db, "ent_carvao", values);
}

qint64 insertInvoice(const QSqlDatabase& db, int nroEntrada, const QString& fato, int nroNfe,
                     const QVariantMap& extra) {
    QVariantMap values = extra;
    values["Nro_entrada"] = nroEntrada;
    values["Fato"] = fato;
    values["Nro_nfe"] = nroNfe;
    return insertRow(db, "nfe", values);
}

qint64 insertState(const QSqlDatabase& db, const QString& codUf, const QString& nome) {
    // An empty name falls back to the state code.
    return insertRow(db, "uf", {{"COD_UF", codUf}, {"NOM_UF", nome.isEmpty() ? codUf : nome}});
}

qint64 insertMunicipality(const QSqlDatabase& db, const QString& codUf, const QString& nome,
                          const QString& codMunicipio) {
    return insertRow(db, "municipio",
                     {{"COD_UF", codUf}, {"NOM_MUNICIPIO", nome}, {"COD_MUNICIPIO", codMunicipio}});
}

qint64 insertContractor(const QSqlDatabase& db, const QString& codigo, const QString& nome) {
    return insertRow(db, "empreteiros", {{"Codigo", codigo}, {"Nome", nome.isEmpty() ? codigo : nome}});
}

qint64 insertKiln(const QSqlDatabase& db, const QString& empreiteiro, const QString& carvoaria) {
    // The destination city is fixed and the name is derived from the kiln code: "07" gives
    // "CARVOARIA 07".
    return insertRow(db, "carvoarias",
                     {{"Empreteiro", empreiteiro},
                      {"Carvoaria", carvoaria},
                      {"Cidade_destino", "SETE LAGOAS"},
                      {"NomeCarvoaria", "CARVOARIA " + carvoaria}});
}

int countRows(const QSqlDatabase& db, const QString& table, const QString& where,
              const QVariantList& values) {
    // An empty where counts every row. The result is -1 when no row is read.
    QSqlQuery q = data::exec(
        db, "SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where), values);
    return q.next() ? q.value(0).toInt() : -1;
}

data::DatasetOptions entryView(bool keyset) {
    data::DatasetOptions o;
    o.name = "Ent_carvao";
    o.table = "ent_carvao";
    o.filterColumn = "Fato";
    o.filterValue = "EF";
    o.order = {"NRO_ENTRADA", "Fato"};
    o.keyset = keyset;
    return o;
}

} // namespace brasalis::test
