#pragma once
// The rules of the guide lots, whichever window writes them: a new lot starts with a blank type and
// series "C", and is numbered after the highest lot when it is first saved.
#include "data/tdm.h"

namespace brasalis::guides {

// Attached once where the data module is composed.
void attachRules(data::TDm& dm);

// Makes the company selection attach them to the module it composes.
void registerRules();

} // namespace brasalis::guides
