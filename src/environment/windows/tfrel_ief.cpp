/*
 * Builds the IEF selection window: a state box, an NFE/Guia order choice and an optional
 * single-class filter sit below the period. The class list stays hidden and empty until the box is
 * checked. Checking it leases the class table, fills the list and selects the current class; the
 * lease is kept until the next check or the window's end. The options send the class only when the
 * box is checked and a class is shown.
 */
#include "environment/windows/tfrel_ief.h"

#include "forms/guard.h"
#include "shell/appcontext.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace brasalis::environment {

TFRel_ief::TFRel_ief(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_ief", "IEF", parent) {
    setCloseAfterPreview(true);
    refuseBlankPeriod(*this, context.services.dialogs);

    auto* ufGroup = new QGroupBox("UF", optionsArea());
    m_uf = new StateTableBox(context, ufGroup);
    (new QHBoxLayout(ufGroup))->addWidget(m_uf);

    auto* orderGroup = new QGroupBox("Ordem", optionsArea());
    orderGroup->setObjectName("Ordem");
    auto* byInvoice = new QRadioButton("NFE", orderGroup);
    byInvoice->setObjectName("OrdemNfe");
    // NFE starts checked, so only m_byGuide has to be kept: the options send "guia" when it is
    // checked and "nfe" otherwise.
    byInvoice->setChecked(true);
    m_byGuide = new QRadioButton("Guia", orderGroup);
    m_byGuide->setObjectName("OrdemGuia");
    auto* orderLayout = new QHBoxLayout(orderGroup);
    orderLayout->addWidget(byInvoice);
    orderLayout->addWidget(m_byGuide);

    m_oneClass = new QCheckBox("Imprimir só uma essência", optionsArea());
    m_oneClass->setObjectName("SoUmaEssencia");
    m_classe = new QComboBox(optionsArea());
    m_classe->setObjectName("Classe");
    m_classe->setVisible(false);
    // Checking the box reopens the class list on the class the class table stands on.
    connect(m_oneClass, &QCheckBox::toggled, this, [this](bool checked) {
        m_classe->setVisible(checked);
        if (!checked) return;
        forms::guard(this->context().services.dialogs, [this] {
            // The previous lease is dropped before the new one is taken, so at most one lease of
            // the class table is held at a time.
            m_classes.reset();
            m_classes = std::make_unique<data::TableLease>(this->context().dm.lease("Classe"));
            m_classes->refresh();
            data::Dataset& classes = m_classes->table();
            m_classe->clear();
            for (int i = 0; i < classes.cachedRowCount(); ++i)
                m_classe->addItem(classes.cachedValue(i, "DES_CLASSE").toString().trimmed());
            // An empty table leaves nothing selected (-1); otherwise the current row's class is
            // selected, or nothing if findText does not find it.
            m_classe->setCurrentIndex(
                classes.isEmpty() ? -1
                                  : m_classe->findText(classes.value("DES_CLASSE").toString().trimmed()));
        });
    });

    auto* top = new QHBoxLayout;
    top->addWidget(ufGroup);
    top->addWidget(orderGroup);
    QBoxLayout* area = optionsLayout(*this);
    area->addLayout(top);
    area->addWidget(m_oneClass);
    area->addWidget(m_classe);

    options = [this]() -> std::optional<QVariantMap> {
        QVariantMap chosen{{"uf", m_uf->state()}, {"ordem", m_byGuide->isChecked() ? "guia" : "nfe"}};
        // A checked box with no class shown sends no "classe", just like an unchecked box.
        if (m_oneClass->isChecked() && !m_classe->currentText().isEmpty())
            chosen.insert("classe", m_classe->currentText());
        return chosen;
    };
}

// Destroying the window also releases the class table lease held in m_classes.
TFRel_ief::~TFRel_ief() = default;

} // namespace brasalis::environment
