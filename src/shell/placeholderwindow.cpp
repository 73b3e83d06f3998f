#include "shell/placeholderwindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brasalis::shell {

PlaceholderWindow::PlaceholderWindow(const QString& caption, QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(caption);
    auto* label = new QLabel(QStringLiteral("Em construção"), this);
    label->setObjectName(QStringLiteral("EmConstrucao"));
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    resize(360, 160);
}

} // namespace brasalis::shell
