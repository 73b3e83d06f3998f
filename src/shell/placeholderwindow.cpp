/*
 * Builds a top-level window titled with the given caption that shows a centred "Em construção"
 * label above a centred Fechar button. The button, Enter while it has the focus, and Escape
 * anywhere in the window each close it.
 */
#include "shell/placeholderwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace brasalis::shell {

// Qt::Window makes it a separate window even when a parent is given, while the parent still owns
// it.
PlaceholderWindow::PlaceholderWindow(const QString& caption, QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(caption);
    auto* label = new QLabel(QStringLiteral("Em construção"), this);
    label->setObjectName(QStringLiteral("EmConstrucao"));
    label->setAlignment(Qt::AlignCenter);

    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    close->setObjectName(QStringLiteral("Fechar"));
    close->setAutoDefault(true); // Enter presses it, as Space does
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label, 1);
    layout->addLayout(buttons);
    resize(360, 160);
}

} // namespace brasalis::shell
