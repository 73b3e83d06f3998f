#pragma once
// The rules of the company's address in the parameters row.
#include "data/dataset.h"

#include <QString>

namespace brasalis::reference {

// The country code filled in for a country typed as Brazil, in any case; empty for anything else
// (a leading blank is no match).
QString countryCodeFor(const QString& country);

// Whether the municipality list of the current state holds a row with the parameter row's state
// (END_EMPRESA_UF) and municipality name (END_EMPRESA_nom_MUNIC).
bool companyLocationValid(data::Dataset& parametro, data::Dataset& municipalities);

} // namespace brasalis::reference
