/*
 * Builds the selection window of the supplier annex report. The period starts empty and the window
 * closes after the preview. Three lists (state, class, municipality) each start on a blank item.
 * The municipality list is refilled each time the focus leaves the state list, and options() sends
 * only the lists that are not blank.
 */
#include "reports/windows/tfrel_nfe_forn.h"

#include "forms/focusflow.h"
#include "forms/guard.h"
#include "shell/appcontext.h"
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QVBoxLayout>

namespace brasalis::reports {

TFRel_Nfe_Forn::TFRel_Nfe_Forn(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_Nfe_Forn", "IBAMA - Anexo II p/ Fornecedor", parent) {
    setPeriod({}, {});
    setCloseAfterPreview(true);

    // The lists are read here rather than through the shared table objects, so closing this window
    // leaves the state and class tables of the other windows as they were.
    const QSqlDatabase db = context.dm.database();
    // Each list starts with a blank item selected, so a list left untouched adds no key. Only the
    // municipality list accepts typed text.
    const auto list = [this](const char* name, const QStringList& items, bool editable) {
        auto* box = new QComboBox(optionsArea());
        box->setObjectName(name);
        box->setEditable(editable);
        box->addItem({});
        box->addItems(items);
        box->setCurrentIndex(0);
        return box;
    };
    m_uf = list("UF", stateCodes(db), false);
    m_classe = list("Classe", classNames(db), false);
    m_municipio = list("Municipio", {}, true);
    // Leaving the state offers its municipalities.
    connect(&forms::FocusFlow::of(this), &forms::FocusFlow::left, this, [this](QWidget* w) {
        if (w != m_uf) return;
        m_municipio->clear();
        m_municipio->addItem({});
        forms::guard(this->context().services.dialogs, [this] {
            m_municipio->addItems(municipalityNames(this->context().dm.database(), m_uf->currentText()));
        });
    });

    auto* form = new QFormLayout;
    form->addRow("UF", m_uf);
    form->addRow("Classificação", m_classe);
    form->addRow("Municipio", m_municipio);
    // The form is nested in the options area's box layout, or in a new vertical layout when the
    // area has none.
    auto* area = qobject_cast<QBoxLayout*>(optionsArea()->layout());
    if (!area) area = new QVBoxLayout(optionsArea());
    area->addLayout(form);

    // Blank lists are left out. For example, UF "MG" with class and municipality blank gives
    // {"uf": "MG"}. This function never returns nullopt.
    options = [this]() -> std::optional<QVariantMap> {
        QVariantMap chosen;
        if (!m_uf->currentText().isEmpty()) chosen.insert("uf", m_uf->currentText());
        if (!m_classe->currentText().isEmpty()) chosen.insert("classe", m_classe->currentText());
        if (!m_municipio->currentText().isEmpty()) chosen.insert("municipio", m_municipio->currentText());
        return chosen;
    };
}

} // namespace brasalis::reports
