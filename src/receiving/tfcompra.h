#pragma once
// The charcoal entry window: one truckload at a time, found or created by its ticket number.
#include "receiving/charcoalentry.h"
#include "shell/appcontext.h"
#include "forms/binding.h"
#include "forms/navigator.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brasalis::receiving {

class TFcompra : public QWidget {
    Q_OBJECT
  public:
    TFcompra(shell::AppContext& context, QWidget* parent = nullptr);
    ~TFcompra() override;

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    enum class Party { Producer, Transporter };
    struct PersonType {
        QGroupBox* group = nullptr;
        QRadioButton* fisica = nullptr;
        QRadioButton* juridica = nullptr;
        QString column;
    };

    QLineEdit* addEdit(QGroupBox* group, QGridLayout* grid, int row, int col, const QString& caption,
                       const QString& column, bool upper = false, int maxLength = 0);
    QComboBox* addLookup(QGroupBox* group, QGridLayout* grid, int row, int col, const QString& caption,
                         const QString& column, data::Dataset& list, const QString& listColumn);
    PersonType addPersonType(QGroupBox* group, QGridLayout* grid, int row, const QString& column,
                             const QString& prefix);
    void buildQuotaList(QComboBox* box);
    void reloadQuotaList();
    void showQuota();

    void onFocusChanged(QWidget* old, QWidget* now);
    void entered(QWidget* w, QWidget* from);
    void left(QWidget* w, QWidget* to);
    void focusDirectly(QWidget* w);
    bool insideGroup(QWidget* w, QGroupBox* group) const;

    // The ticket step with its messages; false when it failed.
    bool ticketStep();
    void showEntry(); // ticket text and person types of the current entry
    void showPersonTypes();
    void storePersonType(const PersonType& type);
    void refreshFields();
    void statesChanged();
    bool commitFocused();
    void checkTaxpayer(Party party);
    void afterNavigator();
    void documentButton(const QString& className, const QString& caption);
    void referenceButton(const QString& className, const QString& caption);
    bool run(const std::function<void()>& action); // shows DataError/ConversionError, false on failure
    void keepListOpen(data::Dataset& table);

    shell::AppContext& m_context;
    platform::Dialogs& m_dialogs;
    CharcoalEntry m_entry;
    QLineEdit* m_ticket = nullptr;
    QHash<QString, forms::FieldEdit*> m_edits;
    QHash<QString, forms::FieldLookup*> m_lookups;
    QList<QWidget*> m_tabOrder;
    PersonType m_transporterType, m_producerType;
    QGroupBox* m_producerGroup = nullptr;
    QGroupBox* m_freight = nullptr;
    QRadioButton* m_cif = nullptr;
    QRadioButton* m_fob = nullptr;
    QComboBox* m_quota = nullptr;
    forms::DbNavigator* m_navigator = nullptr;
    QPushButton* m_municipioButton = nullptr;
    bool m_closing = false;
    bool m_updating = false;
    bool m_directFocus = false;
};

} // namespace brasalis::receiving
