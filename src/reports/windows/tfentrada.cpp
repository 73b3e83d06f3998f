/*
 * Builds the selection window of the coal entries listing. Both period dates default to yesterday,
 * and two text options are added to the options area: the authorised price and the forest refund
 * rate. When "Imprimir" runs, options() hands their texts to the report.
 */
#include "reports/windows/tfentrada.h"

#include "shell/appcontext.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace brasalis::reports {

TFEntrada::TFEntrada(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFEntrada", "Listagem das Entradas de Carvão", parent) {
    // Yesterday comes from the context's clock service. For example, a clock today of 2026-06-01
    // puts 2026-05-31 in both date fields.
    const QDate yesterday = context.services.clock.today().addDays(-1);
    setPeriod(yesterday, yesterday);

    auto* grid = new QGridLayout(optionsArea());
    // Each option is a line edit starting at "0" with a label that has the edit as its buddy,
    // placed in column 0 and column 1 of the given grid row.
    const auto addOption = [&](int row, const QString& caption, const QString& name) {
        auto* edit = new QLineEdit("0", optionsArea());
        edit->setObjectName(name);
        auto* text = new QLabel(caption, optionsArea());
        text->setBuddy(edit);
        grid->addWidget(text, row, 0);
        grid->addWidget(edit, row, 1);
        // An option left empty counts as zero.
        connect(edit, &QLineEdit::editingFinished, edit, [edit] {
            if (edit->text().isEmpty()) edit->setText("0");
        });
        return edit;
    };
    m_price = addOption(0, "Entre com o \npreço autorizado:......", "PrecoAutorizado");
    m_rate = addOption(1, "Entre com o valor da \nTaxa de Reembolso \nFlorestal:..................",
                       "TaxaReembolso");
    setTabOrder(m_price, m_rate);

    // The texts go to the report exactly as typed, with no conversion to numbers. This function
    // never returns nullopt, so it never stops a print.
    options = [this]() -> std::optional<QVariantMap> {
        return QVariantMap{{kPrecoAutorizado, m_price->text()}, {kTaxaReembolso, m_rate->text()}};
    };
}

} // namespace brasalis::reports
