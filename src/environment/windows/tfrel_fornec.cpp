/*
 * Builds the selection window of the charcoal suppliers report: a state list and a class list sit
 * side by side below the period, and the text each one shows goes to the report as an option.
 */
#include "environment/windows/tfrel_fornec.h"

#include "shell/appcontext.h"
#include <QGroupBox>
#include <QHBoxLayout>

namespace brasalis::environment {

TFRel_fornec::TFRel_fornec(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_fornec", "Fornecedores de Carvão Vegetal", parent) {
    auto* ufGroup = new QGroupBox("UF", optionsArea());
    m_uf = stateList(ufGroup, context.dm.database(), "UF");
    (new QHBoxLayout(ufGroup))->addWidget(m_uf);
    auto* classGroup = new QGroupBox("Classificação", optionsArea());
    m_classe = classList(classGroup, context.dm.database(), "Classe");
    (new QHBoxLayout(classGroup))->addWidget(m_classe);
    auto* row = new QHBoxLayout;
    row->addWidget(ufGroup);
    // Stretch factor 1 gives the class group the spare width while the state group keeps its own
    // size.
    row->addWidget(classGroup, 1);
    optionsLayout(*this)->addLayout(row);
    options = [this]() -> std::optional<QVariantMap> {
        // Both values are read as shown text when the report runs, so a blank entry is passed as
        // an empty string.
        return QVariantMap{{"uf", m_uf->currentText()}, {"classe", m_classe->currentText()}};
    };
}

} // namespace brasalis::environment
