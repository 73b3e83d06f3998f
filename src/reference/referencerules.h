#pragma once
// The rules of the reference tables, whichever window writes them: states and contractors kept while
// something refers to them, a new municipality's state and unique name, the defaults of a new price
// period, price band and income-tax table, and the company's municipality code.
#include "data/tdm.h"

namespace brasalis::reference {

// Attached once to the data module where it is composed.
void attachRules(data::TDm& dm);

// Makes the company selection attach them to the module it composes.
void registerRules();

} // namespace brasalis::reference
