#pragma once

namespace brasalis::documents {

// Puts the entry's document windows (freight payment, receipt, complementary invoice) behind the
// entry window's buttons.
void registerWindows();

} // namespace brasalis::documents
