/*
 * Builds the IEF II selection window for unregistered shipments, which replaces the period with
 * one limit date and lists the guide lots of the chosen state. fillLots reads that state's lots
 * from the gca table when the window opens, again whenever a state is activated and whenever focus
 * enters the lot list, and keeps the earlier choice if it is still listed. The options send the
 * state, the limit date as typed and the first six characters of the chosen lot line.
 */
#include "environment/windows/tfrel_ief3.h"

#include "common/conversion.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "shell/appcontext.h"
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace brasalis::environment {

TFRel_ief3::TFRel_ief3(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_ief3", "IEF II   por ordem de Lotes de Gca ( Remessas nao Cadastradas)",
                      parent) {
    // A guide listing of its own: one limit date instead of the period.
    for (QGroupBox* group : findChildren<QGroupBox*>())
        if (group->title() == "Periodo") group->hide();

    auto* limitGroup = new QGroupBox("Data limite de Guias Utilizadas", optionsArea());
    m_limit = dateEdit(limitGroup, "DataLimite");
    // The limit starts at today's date as given by the clock service.
    m_limit->setText(common::formatDate(context.services.clock.today()));
    auto* limitRow = new QHBoxLayout(limitGroup);
    limitRow->addWidget(m_limit);
    limitRow->addStretch();

    auto* ufGroup = new QGroupBox("UF", optionsArea());
    m_uf = new StateTableBox(context, ufGroup);
    auto* ufRow = new QHBoxLayout(ufGroup);
    ufRow->addWidget(m_uf);
    ufRow->addStretch();

    auto* lotGroup = new QGroupBox("Nº Guias ", optionsArea());
    m_lots = new QComboBox(lotGroup);
    m_lots->setObjectName("Lotes");
    // A fixed-width font makes the lot lines line up under the column heading.
    QFont fixed("Liberation Mono");
    m_lots->setFont(fixed);
    auto* heading =
        new QLabel("Nº Lote       Data Retirada         Nº Inicial               Nº  Final   ", lotGroup);
    heading->setFont(fixed);
    auto* lotLayout = new QVBoxLayout(lotGroup);
    lotLayout->addWidget(heading);
    lotLayout->addWidget(m_lots);

    QBoxLayout* area = optionsLayout(*this);
    area->addWidget(limitGroup);
    area->addWidget(ufGroup);
    area->addWidget(lotGroup);
    fillLots();
    // activated fires only when the user picks a state, so changing the state from code does not
    // reload the lots.
    connect(m_uf, &QComboBox::activated, this, &TFRel_ief3::fillLots);
    // Entering the list reads the lots again, of the state shown.
    connect(&forms::FocusFlow::of(this), &forms::FocusFlow::entered, this, [this](QWidget* w) {
        if (w == m_lots) fillLots();
    });
    // Focus starts on the limit date, with the cursor at its first character.
    m_limit->setFocus(Qt::OtherFocusReason);
    m_limit->setCursorPosition(0);

    options = [this]() -> std::optional<QVariantMap> {
        return QVariantMap{
            {"uf", m_uf->state()}, {"data-limite", m_limit->text()}, {"lote", m_lots->currentText().left(6)}};
    };
}

void TFRel_ief3::fillLots() {
    // The current text is saved before clearing, so the same lot can be selected again after the
    // reload.
    const QString chosen = m_lots->currentText();
    m_lots->clear();
    // The blank first entry allows choosing no lot and is the fallback selection.
    m_lots->addItem({});
    forms::guard(context().services.dialogs, [this] {
        // ORDER BY Lote keeps the list in lot order, filtered to the state the box shows now.
        QSqlQuery q =
            data::exec(context().dm.database(),
                       "SELECT Lote, Entrega, Num_ini, Num_fim FROM gca WHERE Estado = ? ORDER BY Lote",
                       {m_uf->state()});
        while (q.next())
            m_lots->addItem(lotLine(q.value(0).toInt(), data::fromDbDateTime(q.value(1)).date(),
                                    q.value(2).toLongLong(), q.value(3).toLongLong()));
    });
    // findText gives -1 when the earlier lot is gone, and max turns that into 0, the blank entry.
    m_lots->setCurrentIndex(std::max(0, m_lots->findText(chosen)));
}

} // namespace brasalis::environment
