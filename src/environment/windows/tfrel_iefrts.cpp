/*
 * Builds the IEF RTS selection window: the period opens on the 90 days up to today, and a state
 * box and an AD/Essência order choice follow below it. The window closes after the preview.
 */
#include "environment/windows/tfrel_iefrts.h"

#include "shell/appcontext.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace brasalis::environment {

TFRel_iefrts::TFRel_iefrts(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_iefrts", "IEF - RTS", parent) {
    setCloseAfterPreview(true);
    const QDate today = context.services.clock.today();
    // The dates come from the clock service; for example, with today as day 100 of a year, the
    // period runs from day 10 to day 100.
    setPeriod(today.addDays(-90), today);

    auto* ufGroup = new QGroupBox("UF", optionsArea());
    m_uf = new StateTableBox(context, ufGroup);
    (new QHBoxLayout(ufGroup))->addWidget(m_uf);

    auto* orderGroup = new QGroupBox("Ordem", optionsArea());
    orderGroup->setObjectName("Ordem");
    auto* byAuthorization = new QRadioButton("AD", orderGroup);
    byAuthorization->setObjectName("OrdemAd");
    // AD starts checked, so only m_byClass is kept: the options send "essencia" when it is checked
    // and "ad" otherwise.
    byAuthorization->setChecked(true);
    m_byClass = new QRadioButton("Essência", orderGroup);
    m_byClass->setObjectName("OrdemEssencia");
    auto* orderRow = new QHBoxLayout(orderGroup);
    orderRow->addWidget(byAuthorization);
    orderRow->addWidget(m_byClass);

    auto* row = new QHBoxLayout;
    row->addWidget(ufGroup);
    row->addWidget(orderGroup);
    optionsLayout(*this)->addLayout(row);

    options = [this]() -> std::optional<QVariantMap> {
        return QVariantMap{{"uf", m_uf->state()}, {"ordem", m_byClass->isChecked() ? "essencia" : "ad"}};
    };
}

} // namespace brasalis::environment
