/*
 * Loads the states and municipalities from a semicolon-separated list in the program's resources
 * on first use and keeps it for the rest of the run. insertStatesAndMunicipalities then turns that
 * list into rows for the uf and municipio tables.
 */
#include "data/municipios.h"

#include "data/database.h"
#include "data/schemaddl.h"

#include <QFile>
#include <QSet>

// Resources of a static library must be registered by name, outside any namespace.
static void registerDataResources() {
    Q_INIT_RESOURCE(data);
}

namespace brasalis::data {

const QList<Municipality>& municipalities() {
    // A static initialised by a lambda is parsed once; if the lambda throws, the next call tries
    // again.
    static const QList<Municipality> list = [] {
        registerDataResources();
        QFile file(":/data/municipios.csv");
        if (!file.open(QIODevice::ReadOnly))
            throw DataError("A lista de municípios não foi encontrada nos recursos do programa.");
        QList<Municipality> rows;
        bool header = true;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // The first line is the header; empty lines are skipped.
            if (header || line.isEmpty()) {
                header = false;
                continue;
            }
            const QStringList f = line.split(';');
            // Any line without exactly four fields is dropped; the fields map in order to uf,
            // stateName, code, name.
            if (f.size() != 4) continue;
            rows.push_back({f[0], f[1], f[2], f[3]});
        }
        return rows;
    }();
    return list;
}

void insertStatesAndMunicipalities(const QSqlDatabase& db) {
    QList<QVariantList> states;
    QList<QVariantList> towns;
    QSet<QString> seen;
    for (const Municipality& m : municipalities()) {
        // Each state is added once, at its first municipality, so states keep the list's order.
        if (!seen.contains(m.uf)) {
            states.push_back({m.uf, m.stateName});
            seen.insert(m.uf);
        }
        towns.push_back({m.uf, m.name, m.code});
    }
    insertRows(db, "uf", {"COD_UF", "NOM_UF"}, states);
    insertRows(db, "municipio", {"COD_UF", "NOM_MUNICIPIO", "COD_MUNICIPIO"}, towns);
}

} // namespace brasalis::data
