/*
 * Declares the window for the company's parameter row. It keeps references to three datasets of
 * the data module, the leases that keep them open, and the field table that builds and binds most
 * of its boxes.
 */
#pragma once
// The company's parameters: the single row of parametro (name, registrations, address, telephone,
// electronic invoices and the printed-document model).
#include "data/tdm.h"
#include "forms/fieldtable.h"
#include "reference/companyaddress.h"
#include "shell/appcontext.h"

#include <QWidget>

class QComboBox;
class QFormLayout;
class QLineEdit;

namespace brasalis::data {
class Dataset;
}

namespace brasalis::forms {
class FieldEdit;
class FieldLookup;
} // namespace brasalis::forms

namespace brasalis::reference {

class TFParametro : public QWidget {
    Q_OBJECT
  public:
    explicit TFParametro(shell::AppContext& context, QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QComboBox* addChoices(const QString& caption, const QString& column, const QStringList& choices);
    void followState();
    void countryWritten();

    shell::AppContext& m_context;
    std::vector<data::TableLease> m_leases;
    data::Dataset& m_parametro;
    data::Dataset& m_states;
    data::Dataset& m_municipalities;
    // Declared after the three dataset references, which it needs at construction. Because members
    // are destroyed in reverse order, it goes before the leases are released.
    forms::FieldTable m_fieldTable;
    QComboBox* m_state = nullptr;
    forms::FieldLookup* m_municipality = nullptr;
    forms::FieldEdit* m_municipalityCode = nullptr;
    QFormLayout* m_form = nullptr;
};

} // namespace brasalis::reference
