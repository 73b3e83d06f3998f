#pragma once
// The record navigator: first, prior, next, last, insert, delete, edit, post, cancel, refresh, each on
// a button with its hint and on a key of the window (the key is named in the hint):
//   Alt+Home first, Alt+PgUp prior, Alt+PgDown next, Alt+End last, Alt+Insert insert,
//   Alt+Delete delete, Alt+F2 edit, Alt+Enter post, Alt+Backspace cancel, Alt+F5 refresh.
// Buttons follow the table object's state; delete asks "Excluir o registro?"; refresh first ends the
// editing of the row (posting what was changed). The focused widget's binding writes what was typed
// before a button acts; failures show their message.
#include "data/dataset.h"
#include "platform/dialogs.h"

#include <QKeySequence>
#include <QPointer>
#include <QWidget>
#include <functional>

class QShortcut;
class QToolButton;

namespace brasalis::forms {

class DbNavigator : public QWidget {
    Q_OBJECT
  public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

    DbNavigator(platform::Dialogs& dialogs, QWidget* parent = nullptr);
    void setDataset(data::Dataset* dataset);
    data::Dataset* dataset() const { return m_dataset; }
    // Default: all but edit and refresh; hidden ones have no key.
    void setVisibleButtons(const QList<Button>& buttons);
    void setHint(Button button, const QString& hint);
    // A window with two navigators gives each the part of the window its keys act in.
    void setKeyScope(QWidget* scope);
    QToolButton* button(Button button) const; // objectName "First", "Prior", ... for tests
    static QKeySequence key(Button button);
    // Runs before the button's own action; return false to stop it (the window shows its message).
    std::function<bool(Button)> beforeAction;

  public slots:
    void click(Button button);

  signals:
    void clicked(Button button); // after the action ran (also when it was refused)

  private:
    void updateButtons();
    void buildKeys(QWidget* scope);
    platform::Dialogs& m_dialogs;
    QPointer<data::Dataset> m_dataset;
    QList<QToolButton*> m_buttons;
    QList<QShortcut*> m_keys;
    QStringList m_hints;
};

} // namespace brasalis::forms
