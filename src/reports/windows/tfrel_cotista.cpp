/*
 * Builds the selection window shared by both quota-holder reports. The public constructor only
 * supplies this report's class name and caption. The protected one, which TFRel_cotista2 also
 * uses, sets the period to yesterday and adds an editable "Cotista" list filled from
 * quotaHolderShortNames. options() passes a holder only when one is picked or typed.
 */
#include "reports/windows/tfrel_cotista.h"

#include "shell/appcontext.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace brasalis::reports {

TFRel_cotista::TFRel_cotista(shell::AppContext& context, QWidget* parent)
    : TFRel_cotista(context, "TFRel_cotista", "Entradas de Carvão por Cotistas", parent) {}

TFRel_cotista::TFRel_cotista(shell::AppContext& context, const QString& className, const QString& caption,
                             QWidget* parent)
    : SelectionWindow(context, className, caption, parent) {
    const QDate yesterday = context.services.clock.today().addDays(-1);
    setPeriod(yesterday, yesterday);

    auto* group = new QGroupBox("Cotista", optionsArea());
    group->setObjectName("Cotista");
    m_cotista = new QComboBox(group);
    m_cotista->setObjectName("ComboCotista");
    m_cotista->setEditable(true);
    m_cotista->addItems(quotaHolderShortNames(context.dm.database()));
    // Index -1 together with an empty edit text leaves no holder chosen at first, and options()
    // turns that into an empty map.
    m_cotista->setCurrentIndex(-1);
    m_cotista->setEditText({});
    (new QHBoxLayout(group))->addWidget(m_cotista);
    // A widget can have only one layout, so the group joins the options area's existing layout or
    // a new vertical one.
    QLayout* area = optionsArea()->layout();
    if (!area) area = new QVBoxLayout(optionsArea());
    area->addWidget(group);

    options = [this]() -> std::optional<QVariantMap> {
        const QString holder = m_cotista->currentText();
        // An empty text gives an empty map rather than nullopt, so the report still runs, just
        // without a "cotista" key.
        if (holder.isEmpty()) return QVariantMap{};
        return QVariantMap{{"cotista", holder}};
    };
}

} // namespace brasalis::reports
