#pragma once
// The one place where a failure of an action meets the user: a window runs each action it starts
// (a button, a field's rule, opening its tables) through guard(), so no failure ends the program.
#include "platform/dialogs.h"

#include <functional>

namespace brasalis::forms {

// Runs action. A common::Error shows its message; data::Abort is silent (the table event has said
// what it had to), and so is platform::PrintCancelled (the user gave up a print job); anything else
// shows a generic message instead of ending the program.
// Returns false when the action failed.
bool guard(platform::Dialogs& dialogs, const std::function<void()>& action);

} // namespace brasalis::forms
