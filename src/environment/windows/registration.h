#pragma once

namespace brasalis::environment {

// Puts the environmental-compliance reports in the report registry and the windows behind their
// menu entries.
void registerEnvironment();

} // namespace brasalis::environment
