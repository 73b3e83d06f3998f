#include "reference/tfpreco.h"

#include "data/datasetmodel.h"
#include "data/tdm.h"
#include "forms/binding.h"
#include "forms/navigator.h"
#include "forms/guard.h"
#include "forms/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace brasalis::reference {

// ---------------------------------------------------------------------------------------------------------
// TFPreco

TFPreco::TFPreco(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_periods(context.dm.Vigencia_preco()),
      m_bands(context.dm.Preco()) {
    setObjectName(QStringLiteral("TFPreco"));
    setWindowTitle(QStringLiteral("Tabela de Preços"));
    platform::Dialogs& dialogs = context.services.dialogs;
    forms::guard(dialogs, [this] {
        m_periods.open();
        m_bands.open();
    });

    m_navigator = new forms::DbNavigator(dialogs, this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator1"));
    m_navigator->setFocusPolicy(Qt::StrongFocus);
    m_navigator->setDataset(&m_periods);

    m_start = new QLineEdit(this);
    m_start->setObjectName(QStringLiteral("DAT_INICIO_VIG"));
    m_fields << new forms::FieldEdit(m_start, m_periods, QStringLiteral("DAT_INICIO_VIG"), dialogs, this);
    auto* humidity = new QLineEdit(this);
    humidity->setObjectName(QStringLiteral("PER_UMIDADE"));
    m_fields << new forms::FieldEdit(humidity, m_periods, QStringLiteral("PER_UMIDADE"), dialogs, this);

    m_grid = new DetailGrid(m_bands, dialogs,
                            {{QStringLiteral("MAX_FAIXA"), QStringLiteral("Até  (Kg)")},
                             {QStringLiteral("VLR_M3"), QStringLiteral("Preço (m3)")}},
                            this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    connect(m_grid, &DetailGrid::entered, this, &TFPreco::enterBands);
    connect(m_grid, &DetailGrid::left, this, &TFPreco::leaveBands);

    auto* exit = new QPushButton(QStringLiteral("&Sair"), this);
    exit->setObjectName(QStringLiteral("BtSair"));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Data/Hora da vigência"), m_start);
    form->addRow(QStringLiteral("Tolerância de umidade"), humidity);
    auto* bandsBox = new QGroupBox(QStringLiteral("Preços por faixa"), this);
    bandsBox->setObjectName(QStringLiteral("GroupBox1"));
    (new QVBoxLayout(bandsBox))->addWidget(m_grid);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_navigator);
    layout->addLayout(form);
    layout->addWidget(bandsBox);
    layout->addWidget(exit, 0, Qt::AlignRight);
    setTabOrder(m_navigator, m_start);
    setTabOrder(m_start, humidity);
    setTabOrder(humidity, m_grid);
    setTabOrder(m_grid, exit);
    resize(420, 380);

    // Enter and Escape act wherever the focus is in this window, before the focused box sees them.
    qApp->installEventFilter(this);
}

void TFPreco::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    forms::centreOnScreen(*this);
}

bool TFPreco::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) m_navigator->setFocus(Qt::ActiveWindowFocusReason);
    return QWidget::event(event);
}

bool TFPreco::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    if (static_cast<QWidget*>(watched)->window() != this) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        startNewPeriod();
        return true;
    case Qt::Key_Escape:
        cancelChanges();
        return true;
    default:
        return false;
    }
}

// A box still being typed in is written as leaving it would write it.
bool TFPreco::commitTypedFields() {
    for (forms::FieldEdit* field : m_fields)
        if (!field->commit()) return false;
    return true;
}

void TFPreco::startNewPeriod() {
    if (!m_grid->commitEditor() || !commitTypedFields()) return;
    platform::Dialogs& dialogs = m_context.services.dialogs;
    if (m_bands.isEditing() && !forms::guard(dialogs, [this] { m_bands.post(); })) return;
    // insert() first saves a period being edited, as any move does.
    if (!forms::guard(dialogs, [this] { m_periods.insert(); })) return;
    m_start->setFocus(Qt::OtherFocusReason);
}

void TFPreco::cancelChanges() {
    m_grid->finishEditing(false);
    m_bands.cancel();
    m_periods.cancel();
    for (forms::FieldEdit* field : m_fields) {
        field->edit()->setModified(false);
        field->refresh();
    }
}

// Bands refer to their period by its date: the period must be stored first.
void TFPreco::enterBands() {
    if (!commitTypedFields()) return;
    if (m_periods.isEditing() && !forms::guard(m_context.services.dialogs, [this] { m_periods.post(); }))
        m_start->setFocus(Qt::OtherFocusReason);
}

void TFPreco::leaveBands() {
    if (!m_grid->commitEditor()) {
        m_grid->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!m_bands.isEditing()) return;
    const bool saved = forms::guard(m_context.services.dialogs, [this] {
        m_bands.post();
        // Reread so the grid shows the period's bands as stored.
        m_bands.close();
        m_bands.open();
    });
    if (!saved) m_grid->setFocus(Qt::OtherFocusReason);
}

void TFPreco::closeEvent(QCloseEvent* event) {
    m_grid->finishEditing(false);
    m_bands.cancel();
    m_periods.cancel();
    event->accept();
}

} // namespace brasalis::reference
