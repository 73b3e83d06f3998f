#pragma once
// Room for what the reference windows show: every heading and every value readable at its declared
// width, and no window larger than the 1024×768 screens the clerks use.
#include <QSize>

namespace brasalis::forms {
class DbGrid;
class FieldEdit;
} // namespace brasalis::forms

namespace brasalis::reference {

// The largest window we open: a 1024×768 screen less the window manager's frame and a task bar.
inline constexpr QSize kLargestWindow{1000, 700};

// Widens the grid's columns so that every heading fits even when it is drawn bold (the current
// column's is); returns the width the grid needs to show every column without scrolling.
int fitHeadings(forms::DbGrid& grid);

// Makes the box wide enough for its column's declared length (at most maxChars characters).
void fitToColumn(forms::FieldEdit& field, int maxChars = 45);

} // namespace brasalis::reference
