#pragma once

namespace brasalis::environment {

// Puts the environmental-compliance reports in the report registry (command line).
void registerEnvironmentReports();

} // namespace brasalis::environment
