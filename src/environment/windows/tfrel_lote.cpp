/*
 * Builds the selection window of guide shipment lots. Besides the period, captioned as the receipt
 * period, it offers a state list read directly from the uf table and an optional range of guide
 * numbers. The options convert each typed number and stop the report at the first one that is not
 * a number.
 */
#include "environment/windows/tfrel_lote.h"

#include "common/conversion.h"
#include "data/database.h"
#include "data/tdm.h"
#include "forms/guard.h"
#include "shell/appcontext.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace brasalis::environment {

TFRel_lote::TFRel_lote(shell::AppContext& context, QWidget* parent)
    : reports::SelectionWindow(context, "TFRel_lote", "Rel. de lotes de remessas de guias", parent) {
    // The window deletes itself when it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setPeriodCaption("Periodo de Recebimento");
    // Here a vertical layout with no margins is set directly on the options area, not reached
    // through optionsLayout.
    auto* area = new QVBoxLayout(optionsArea());
    area->setContentsMargins(0, 0, 0, 0);

    auto* ufRow = new QHBoxLayout;
    m_uf = new QComboBox(optionsArea());
    m_uf->setObjectName("UF");
    // Read here rather than through the shared state table, whose current row other windows follow.
    forms::guard(context.services.dialogs, [&] {
        QSqlQuery q = data::exec(context.dm.database(), "SELECT COD_UF FROM uf ORDER BY COD_UF");
        while (q.next())
            m_uf->addItem(q.value(0).toString().trimmed());
    });
    // MG is selected when it is listed; otherwise findText gives -1 and max picks the first state,
    // and an empty list stays with nothing selected.
    m_uf->setCurrentIndex(std::max(0, m_uf->findText("MG")));
    ufRow->addWidget(new QLabel("UF", optionsArea()));
    ufRow->addWidget(m_uf);
    ufRow->addStretch();

    auto* numbers = new QGroupBox("Nº Guias ", optionsArea());
    m_from = new QLineEdit(numbers);
    m_from->setObjectName("De");
    m_to = new QLineEdit(numbers);
    m_to->setObjectName("Ate");
    auto* numbersLayout = new QHBoxLayout(numbers);
    numbersLayout->addWidget(new QLabel("De", numbers));
    numbersLayout->addWidget(m_from);
    numbersLayout->addWidget(new QLabel("a", numbers));
    numbersLayout->addWidget(m_to);
    for (QLineEdit* edit : {m_from, m_to})
        edit->setFixedWidth(90);

    area->addLayout(ufRow);
    area->addWidget(numbers);

    options = [this]() -> std::optional<QVariantMap> {
        QVariantMap chosen{{"uf", m_uf->currentText()}};
        // Blank edits are skipped, so either end of the range may be left open; every filled edit
        // must convert to an integer.
        for (const auto& [edit, name] : {std::pair{m_from, "de"}, std::pair{m_to, "ate"}}) {
            const QString typed = edit->text().trimmed();
            if (typed.isEmpty()) continue;
            try {
                chosen.insert(name, common::toInteger(typed));
            } catch (const common::ConversionError& e) {
                this->context().services.dialogs.error(e.message());
                edit->setFocus();
                // On a bad number the error is shown, focus goes to that edit and nullopt stops
                // the report; for example, "12a" in "Ate" returns nullopt even when "De" is valid.
                return std::nullopt;
            }
        }
        return chosen;
    };
}

} // namespace brasalis::environment
