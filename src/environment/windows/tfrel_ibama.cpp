/*
 * Builds the IBAMA Annex II selection windows: a protected constructor takes the class name and
 * caption, so the supplier variant reuses the same state box, class list and options under its own
 * name. Both variants close after the preview.
 */
#include "environment/windows/tfrel_ibama.h"

#include "shell/appcontext.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>

namespace brasalis::environment {

// Delegates to the protected constructor with this window's own class name and caption.
TFRel_ibama::TFRel_ibama(shell::AppContext& context, QWidget* parent)
    : TFRel_ibama(context, "TFRel_ibama", "IBAMA - Anexo II", parent) {}

TFRel_ibama::TFRel_ibama(shell::AppContext& context, const QString& className, const QString& caption,
                         QWidget* parent)
    : SelectionWindow(context, className, caption, parent) {
    setCloseAfterPreview(true);
    auto* ufGroup = new QGroupBox("UF", optionsArea());
    m_uf = new StateTableBox(context, ufGroup);
    (new QHBoxLayout(ufGroup))->addWidget(m_uf);
    auto* classGroup = new QGroupBox("Classificação", optionsArea());
    m_classe = classList(classGroup, context.dm.database(), "Classe");
    (new QHBoxLayout(classGroup))->addWidget(m_classe);
    auto* row = new QHBoxLayout;
    row->addWidget(ufGroup);
    // Stretch factor 1 lets the class group take the spare width.
    row->addWidget(classGroup, 1);
    optionsLayout(*this)->addLayout(row);

    options = [this]() -> std::optional<QVariantMap> {
        // The state comes from the state box's state() and the class from the shown text, both
        // read when the report runs.
        return QVariantMap{{"uf", m_uf->state()}, {"classe", m_classe->currentText()}};
    };
}

// Differs only in class name and caption, so every widget and option comes from the base
// constructor.
TFRel_ibamaForn::TFRel_ibamaForn(shell::AppContext& context, QWidget* parent)
    : TFRel_ibama(context, "TFRel_ibamaForn", "IBAMA - Anexo II p/ Fornecedor", parent) {}

} // namespace brasalis::environment
