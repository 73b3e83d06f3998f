#pragma once
// The electronic road of a complement by value: its interchange files, written with the entry number 0
// and its amount as the load's value, then the emitter run on them and its answer recorded.
#include "shell/appcontext.h"

#include <QString>
#include <functional>

namespace brasalis::documents {

// Writes the files of the complement (series as stored, number) into the installation's nfe/Entrada,
// runs the emitter and processes its return; returns the emitter's status ("0": authorized). progress
// is told each step's status text before the step (1 to 6). Throws common::Error with the message.
QString emitComplement(shell::AppContext& context, const QString& serie, int number,
                       const std::function<void(int step, const QString& status)>& progress = {});

} // namespace brasalis::documents
