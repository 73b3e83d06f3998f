#include "forms/focusflow.h"

#include "forms/binding.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QWidget>

namespace brasalis::forms {

namespace {
constexpr const char* kFlowName = "brasalisFocusFlow";
}

bool inside(const QWidget* widget, const QWidget* region) {
    return widget && region && (widget == region || region->isAncestorOf(widget));
}

// One hook for the whole program hands each focus change to the flow of the window it lands in, so a
// window whose flow nobody asked for yet still has its bound fields written on leaving.
void FocusFlow::followProgram() {
    static const bool hooked = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
            if (!now) return;
            FocusFlow& flow = FocusFlow::of(now);
            if (!flow.m_current && old && old->window() == flow.m_window) flow.m_current = old;
            flow.focusChanged(old, now);
        });
        return true;
    }();
    Q_UNUSED(hooked);
}

FocusFlow& FocusFlow::of(QWidget* widget) {
    followProgram();
    QWidget* window = widget->window();
    if (auto* flow = window->findChild<FocusFlow*>(QLatin1String(kFlowName), Qt::FindDirectChildrenOnly))
        return *flow;
    return *new FocusFlow(window);
}

FocusFlow::FocusFlow(QWidget* window) : QObject(window), m_window(window) {
    setObjectName(QLatin1String(kFlowName));
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() == window) m_current = focused;
}

void FocusFlow::moveQuietly(QWidget* widget) {
    if (!widget) return;
    QScopedValueRollback quiet(m_quiet, true);
    m_current = widget;
    // In a window that is not active, the widget gets the focus when the window does.
    widget->setFocus(Qt::OtherFocusReason);
}

void FocusFlow::focusChanged(QWidget*, QWidget* now) {
    // The focus elsewhere (a message box, a popup, another window) is no move of this window's.
    if (!now || now->window() != m_window) return;
    // Coming back to where it was is no move either.
    if (now == m_current) return;
    const QPointer<QWidget> from = m_current;
    const QPointer<QWidget> to = now;
    m_current = now;
    if (m_quiet) return;

    if (from) {
        Binding* binding = Binding::of(from);
        if (binding && !inside(now, binding->widget())) {
            if (!binding->commit()) {
                moveQuietly(binding->widget());
                return;
            }
            if (QApplication::focusWidget() != to) return;
            emit binding->left(now);
        }
        if (!from) return;
        emit left(from, now);
        if (!to || QApplication::focusWidget() != to) return;
    }
    emit entered(now, from);
    if (!to || QApplication::focusWidget() != to) return;
    Binding* binding = Binding::of(now);
    if (binding && !(from && inside(from, binding->widget()))) emit binding->entered(from);
}

void FocusFlow::watchRegion(QWidget* region, std::function<void(QWidget*)> onEnter,
                            std::function<void(QWidget*)> onLeave) {
    const QPointer<QWidget> guarded(region);
    if (onLeave)
        connect(this, &FocusFlow::left, region, [guarded, onLeave](QWidget* w, QWidget* to) {
            if (guarded && inside(w, guarded) && !inside(to, guarded)) onLeave(to);
        });
    if (onEnter)
        connect(this, &FocusFlow::entered, region, [guarded, onEnter](QWidget* w, QWidget* from) {
            if (guarded && inside(w, guarded) && !inside(from, guarded)) onEnter(from);
        });
}

} // namespace brasalis::forms
