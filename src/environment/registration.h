#pragma once

namespace brasalis::environment {

// Puts the environmental-compliance windows behind their menu entries and their reports in the
// report registry (command line).
void registerEnvironment();

// Each group registers its own.
void registerSiamExport();    // state forestry agency export file
void registerGuideListings(); // guides in transit, guides per lot
void registerIefReports();    // IEF, IBAMA and supply reports

} // namespace brasalis::environment
