/*
 * Builds the IEF II selection window for lots of registered shipments, which asks only for a state
 * besides the period and reads it from the state box when the report runs.
 */
#include "environment/windows/tfrel_ief2.h"

#include <QGroupBox>
#include <QHBoxLayout>

namespace brasalis::environment {

TFRel_ief2::TFRel_ief2(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_ief2", "IEF II   por ordem de Lotes de Gca ( Remessas Cadastradas)",
                      parent) {
    auto* ufGroup = new QGroupBox("UF", optionsArea());
    m_uf = new StateTableBox(context, ufGroup);
    auto* row = new QHBoxLayout(ufGroup);
    row->addWidget(m_uf);
    // The stretch keeps the state box at its own width, on the left of the group.
    row->addStretch();
    optionsLayout(*this)->addWidget(ufGroup);
    options = [this]() -> std::optional<QVariantMap> { return QVariantMap{{"uf", m_uf->state()}}; };
}

} // namespace brasalis::environment
