#pragma once
// The rules of the charcoal movements, whichever window writes them: the defaults of a new movement, no
// deleting a movement with an invoice of its kind, the municipality codes of producer and transporter,
// and the receipt and freight payment made out from the current entry.
#include "data/tdm.h"

namespace brasalis::receiving {

// The rules of one view of the movement table (entries "EF", exits "SC"); deleteRefusal is told when
// the movement has an invoice of its kind.
void attachMovementRules(data::TDm& dm, data::Dataset& movements, const QString& fato,
                         const QString& deleteRefusal);

// The entries, their receipts and freight payments; attached once where the data module is composed.
void attachRules(data::TDm& dm);

// Makes the company selection attach them to the module it composes.
void registerRules();

} // namespace brasalis::receiving
