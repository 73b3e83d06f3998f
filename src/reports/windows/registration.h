#pragma once

namespace brasalis::reports {

// Puts every report in the report registry and its selection window behind its menu entry.
void registerReports();

} // namespace brasalis::reports
