#pragma once
// The demo installation's stand-in for the NFe emitter: a program of ours, clearly named as a
// simulator, answering every invoice as authorized.
#include <QString>

namespace brasalis::invoicing {

// The simulator's file name, built beside the programs.
inline constexpr const char* kEmitterSimulator = "simulador-emissor-nfe";

// Copies the simulator into installDir/nfe/, makes the default emitter and DANFE paths (nfe/EmissorNFE,
// nfe/EmissorDanfe) links to it, and creates the folders the emission uses (nfe/Entrada, nfe/Retorno).
// Throws common::Error (Portuguese) when a file cannot be written.
void installEmitterSimulator(const QString& installDir, const QString& simulatorProgram);

} // namespace brasalis::invoicing
