#pragma once
// Exports write through the one output rule of every file the program writes.
#include "data/outputfile.h"

namespace brasalis::reports {
using data::OutputFile;
using data::systemReason;
} // namespace brasalis::reports
