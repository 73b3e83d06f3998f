/*
 * Derives the company's country code and checks the company's state and municipality against the
 * municipality rows already cached.
 */
#include "reference/companyaddress.h"

namespace brasalis::reference {

QString countryCodeFor(const QString& country) {
    // Upper-casing is the only normalisation, so surrounding blanks prevent a match.
    return country.toUpper() == QLatin1String("BRASIL") ? QStringLiteral("1058") : QString();
}

bool companyLocationValid(data::Dataset& parametro, data::Dataset& municipalities) {
    const QString state = parametro.field(QStringLiteral("END_EMPRESA_UF")).asString();
    const QString name = parametro.field(QStringLiteral("END_EMPRESA_nom_MUNIC")).asString();
    // Scans only the cached rows: an empty cache gives false. Both comparisons are exact and
    // case-sensitive.
    for (int row = 0; row < municipalities.cachedRowCount(); ++row)
        if (municipalities.cachedValue(row, QStringLiteral("COD_UF")).toString() == state &&
            municipalities.cachedValue(row, QStringLiteral("NOM_MUNICIPIO")).toString() == name)
            return true;
    return false;
}

} // namespace brasalis::reference
