/*
 * Declares the window that edits one charcoal entry. It owns the CharcoalEntry and a FieldTable,
 * and keeps pointers to the ticket box, the transporter and producer person-type radios, the
 * producer group, the quota combo, the record navigator and the municipality button. Private
 * builders assemble the form, the buttons and the quota list. Actions that may fail go through
 * guard, which hands them to forms::guard with the window's dialogs.
 */
#pragma once
// The charcoal entry window: one truckload at a time, found or created by its ticket number.
#include "forms/fieldtable.h"
#include "forms/guard.h"
#include "receiving/charcoalentry.h"
#include "shell/appcontext.h"

#include <QHash>
#include <QWidget>
#include <functional>

// Forward declarations are enough here because the header only holds pointers to these widgets.
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brasalis::forms {
class Binding;
class DbNavigator;
class FieldEdit;
class FieldLookup;
class FieldRadio;
} // namespace brasalis::forms

namespace brasalis::receiving {

class TFcompra : public QWidget {
    Q_OBJECT
  public:
    TFcompra(shell::AppContext& context, QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Tells checkTaxpayer which of the two parties of the load it is checking.
    enum class Party { Producer, Transporter };

    QComboBox* addLookup(QWidget* group, QGridLayout* grid, int row, int col, const QString& caption,
                         const QString& column, data::Dataset& list, const QString& listColumn);
    forms::FieldRadio* addPersonType(QWidget* group, QGridLayout* grid, int row, const QString& column,
                                     const QString& prefix, const QString& shownWhenEmpty);
    QWidget* buildForm();
    QLayout* buildButtons();
    void buildQuotaList();
    void reloadQuotaList();
    void showQuota();
    void wireRules();

    bool ticketStep(); // false when it failed (the message is shown)
    void showEntry();  // ticket text and every field of the current entry
    void refreshFields();
    void statesChanged();
    void checkTaxpayer(Party party);
    void afterNavigator();
    void documentButton(const QString& className, const QString& caption);
    void referenceButton(const QString& className, const QString& caption);
    // The result is whatever forms::guard returns for the action, so callers can stop when the
    // action fails.
    bool guard(const std::function<void()>& action) { return forms::guard(m_dialogs, action); }
    forms::Binding* binding(const QString& column) const;

    // Both references are bound at construction, so the context and its dialogs must outlive the
    // window.
    shell::AppContext& m_context;
    platform::Dialogs& m_dialogs;
    CharcoalEntry m_entry;
    forms::FieldTable m_fieldTable;
    QLineEdit* m_ticket = nullptr;
    forms::FieldRadio* m_transporterType = nullptr;
    forms::FieldRadio* m_producerType = nullptr;
    QGroupBox* m_producerGroup = nullptr;
    QComboBox* m_quota = nullptr;
    forms::DbNavigator* m_navigator = nullptr;
    QPushButton* m_municipioButton = nullptr;
    bool m_updating = false;
};

} // namespace brasalis::receiving
