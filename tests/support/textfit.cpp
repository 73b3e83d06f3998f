#include "support/textfit.h"

#include "forms/window.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>

namespace brasalis::test {

namespace {

QString described(const QWidget* widget, const QString& text) {
    const QString name = widget->objectName().isEmpty()
                             ? QString::fromLatin1(widget->metaObject()->className())
                             : widget->objectName();
    return QStringLiteral("%1 \"%2\"").arg(name, text);
}

// The room a line edit leaves for its text: inside its frame, its text margins and the two pixels Qt
// keeps on each side.
int textRoom(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    return contents.marginsRemoved(edit->textMargins()).width() - 4;
}

// A sibling drawn over part of widget (a later child of the same parent whose rectangle meets it).
const QWidget* coveredBy(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    if (!parent) return nullptr;
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i) {
        const auto* s = qobject_cast<const QWidget*>(siblings[i]);
        if (s && s->isVisible() && !s->isWindow() && s->geometry().intersects(widget->geometry())) return s;
    }
    return nullptr;
}

bool hasText(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) return !label->text().trimmed().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return !button->text().isEmpty();
    return false;
}

} // namespace

QStringList cutTexts(const QWidget* window) {
    QStringList cut;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (hasText(w))
            if (const QWidget* above = coveredBy(w))
                cut << QStringLiteral("%1 sob %2").arg(w->objectName(), above->objectName());
        // A form wider than its window is cut by its scroll area.
        if (const auto* scroll = qobject_cast<const QScrollArea*>(w)) {
            if (scroll->horizontalScrollBar()->isVisible())
                cut << QStringLiteral("%1 rola na horizontal").arg(scroll->objectName());
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->text().trimmed().isEmpty() || label->wordWrap()) continue;
            const QSize hint = label->sizeHint();
            if (hint.width() > label->width() ||
                (label->text().contains('\n') && hint.height() > label->height()))
                cut << described(label, label->text());
        } else if (const auto* push = qobject_cast<const QPushButton*>(w)) {
            // A push button's hint has the style's least width and roomy margins; the text is cut only
            // when it does not fit inside the frame.
            if (push->text().isEmpty()) continue;
            const int frame = push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push);
            if (push->fontMetrics().horizontalAdvance(QString(push->text()).remove('&')) + 2 * frame + 4 >
                push->width())
                cut << described(push, push->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            if (button->text().isEmpty()) continue;
            if (button->sizeHint().width() > button->width()) cut << described(button, button->text());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
            if (group->title().isEmpty()) continue;
            if (group->fontMetrics().horizontalAdvance(group->title()) + 16 > group->width())
                cut << described(group, group->title());
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            if (qobject_cast<const QComboBox*>(w->parentWidget()) ||
                qobject_cast<const QAbstractSpinBox*>(w->parentWidget()))
                continue;
            const QString text = edit->displayText();
            if (!text.isEmpty() && edit->fontMetrics().horizontalAdvance(text) > textRoom(edit))
                cut << described(edit, text);
        }
    }
    return cut;
}

QSize sizeOnLargestScreen(const QWidget* window) {
    QSize size = window->sizeHint();
    // A scrolling form asks for its form's size within the screen less a margin (see forms::ScrollForm).
    for (const auto* form : window->findChildren<forms::ScrollForm*>()) {
        if (!form->widget()) continue;
        const QSize wanted =
            (form->widget()->sizeHint() + QSize(form->verticalScrollBar()->sizeHint().width(), 0))
                .boundedTo(QSize(1024 - 40, 768 - 120));
        size += (wanted - form->sizeHint()).expandedTo(QSize(0, 0));
    }
    return size.expandedTo(window->minimumSizeHint()).boundedTo(forms::kLargestWindow);
}

} // namespace brasalis::test
