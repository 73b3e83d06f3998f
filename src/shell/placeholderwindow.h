#pragma once
#include <QWidget>

namespace brasalis::shell {

// Stands in for a menu entry's window until that window is built.
class PlaceholderWindow : public QWidget {
    Q_OBJECT
  public:
    PlaceholderWindow(const QString& caption, QWidget* parent = nullptr);
};

} // namespace brasalis::shell
