#pragma once
// The rules of the charcoal exits, whichever window writes them: those of every movement (see
// receiving/receivingrules.h) with the exit's own refusal to delete one with an invoice.
#include "data/tdm.h"

namespace brasalis::dispatch {

// Attached once where the data module is composed.
void attachRules(data::TDm& dm);

// Makes the company selection attach them to the module it composes.
void registerRules();

} // namespace brasalis::dispatch
