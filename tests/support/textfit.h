#pragma once
// Texts a window shows cut at its present size: a caption, button, check box or group title narrower
// than its text or partly under another widget, a field whose text is wider than its box, a form that
// scrolls sideways. Only what is on the screen counts (the widgets of a tab not shown are left out).
// Each is named by its object name and its text.
#include <QSize>
#include <QStringList>

class QWidget;

namespace brasalis::test {

QStringList cutTexts(const QWidget* window);

// The size window takes when it opens on a 1024x768 screen, whatever the test's screen: its own size
// hint, a scrolling form's as it is on such a screen, within the largest window.
QSize sizeOnLargestScreen(const QWidget* window);

} // namespace brasalis::test
