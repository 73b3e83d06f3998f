#pragma once

namespace brasalis::reports {

// Puts every report's builder in the report registry, by its selection window's class name.
void registerReportBuilders();

} // namespace brasalis::reports
