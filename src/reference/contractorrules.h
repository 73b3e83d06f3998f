#pragma once
// The rules of the contractors window, usable without it. They throw DataError (a refused save)
// like the table object does.
#include "data/dataset.h"

namespace brasalis::reference {

// The unbound "Codigo" box.
namespace contractorcode {
// Entering the box: a contractor being edited or inserted is saved when the box is not blank.
void enter(data::Dataset& contractors, const QString& text);
enum class LeaveResult { Nothing, Found, NotFound, Assigned };
// Leaving the box: a new contractor takes the text as its code; otherwise a non-blank text moves
// to the contractor with that code (NotFound leaves the current one).
LeaveResult leave(data::Dataset& contractors, const QString& text);
} // namespace contractorcode

// Ends the editing of the kiln, then of the contractor (an untouched new row is dropped rather than
// refused), and stands again on the kiln the user stood on, as saving rereads the kilns.
void saveContractorAndKiln(data::Dataset& contractors, data::Dataset& kilns);

} // namespace brasalis::reference
