#pragma once
// The packing-list window "Romaneio": the transport document of the current exit of the sale window,
// printed as text lines on the pre-printed form.
#include "dispatch/packinglist.h"
#include "forms/fieldtable.h"
#include "forms/guard.h"
#include "shell/appcontext.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QGridLayout;
class QLineEdit;

namespace brasalis::forms {
class Binding;
class DbNavigator;
} // namespace brasalis::forms

namespace brasalis::dispatch {

class TFRomaneio : public QWidget {
    Q_OBJECT
  public:
    TFRomaneio(shell::AppContext& context, QWidget* parent = nullptr);
    ~TFRomaneio() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void refreshFields();
    void pickContractor();
    void issue();
    void cancelList();
    void leave();
    bool guard(const std::function<void()>& action) { return forms::guard(m_dialogs, action); }
    forms::Binding* binding(const QString& column) const { return m_fieldTable.binding(column); }

    shell::AppContext& m_context;
    platform::Dialogs& m_dialogs;
    PackingList m_list;
    forms::FieldTable m_fieldTable;
    forms::DbNavigator* m_navigator = nullptr;
    bool m_leaving = false; // "&Sair" or "Cancelar Romaneio" decided what happens to the changes
};

} // namespace brasalis::dispatch
