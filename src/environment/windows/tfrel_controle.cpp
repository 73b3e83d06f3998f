/*
 * Builds the selection window of the control report on consumption and use of forest products,
 * adding a state list and a registration field below the period and passing both to the report as
 * options.
 */
#include "environment/windows/tfrel_controle.h"

#include "shell/appcontext.h"
#include <QFormLayout>
#include <QLineEdit>

namespace brasalis::environment {

TFRel_controle::TFRel_controle(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_controle",
                      "Controle de Consumo e Uilização de Produtos e Subprodutos Florestais", parent) {
    m_uf = stateList(optionsArea(), context.dm.database(), "UF");
    m_registration = new QLineEdit(optionsArea());
    m_registration->setObjectName("RegFemago");
    auto* form = new QFormLayout;
    form->addRow("UF", m_uf);
    form->addRow("Nº REG. FEMAGO", m_registration);
    optionsLayout(*this)->addLayout(form);
    // The callback reads the widgets only when the report runs, so edits made until then count,
    // and the registration goes exactly as typed, blank included.
    options = [this]() -> std::optional<QVariantMap> {
        return QVariantMap{{"uf", m_uf->currentText()}, {"registro-femago", m_registration->text()}};
    };
}

} // namespace brasalis::environment
