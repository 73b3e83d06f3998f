/*
 * Builds the selection window of the report on entries for deforestation, which asks for one state
 * besides the period and closes after the preview.
 */
#include "environment/windows/tfrel_desm.h"

#include <QGroupBox>
#include <QHBoxLayout>

namespace brasalis::environment {

TFRel_desm::TFRel_desm(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_desm", "Relação das Entradas  de Aquisição p/ Processo de  Desmate",
                      parent) {
    setCloseAfterPreview(true);
    auto* ufGroup = new QGroupBox("UF", optionsArea());
    m_uf = new StateTableBox(context, ufGroup);
    auto* row = new QHBoxLayout(ufGroup);
    row->addWidget(m_uf);
    row->addStretch();
    optionsLayout(*this)->addWidget(ufGroup);
    // Only "uf" is passed, taken from the state box's state() at the moment the report runs.
    options = [this]() -> std::optional<QVariantMap> { return QVariantMap{{"uf", m_uf->state()}}; };
}

} // namespace brasalis::environment
