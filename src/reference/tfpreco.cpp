/*
 * Edits price validity periods and their weight bands. A navigator and two bound fields cover the
 * periods; a detail grid covers each period's bands. Enter starts a new period after saving
 * pending work, and Escape drops pending edits or, when there are none, closes the window.
 * Entering the grid stores the period first; leaving it saves the bands and rereads them. Closing
 * cancels unsaved rows only when no other window shares the tables, then releases both leases.
 */
#include "reference/tfpreco.h"

#include "data/tdm.h"
#include "forms/binding.h"
#include "forms/fieldtable.h"
#include "forms/focusflow.h"
#include "forms/grid.h"
#include "forms/guard.h"
#include "forms/navigator.h"
#include "forms/window.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace brasalis::reference {

TFPreco::TFPreco(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_periods(context.dm.Vigencia_preco()),
      m_bands(context.dm.Preco()), m_fieldTable(this, m_periods, context.services.dialogs) {
    setObjectName(QStringLiteral("TFPreco"));
    setWindowTitle(QStringLiteral("Tabela de Preços"));
    forms::placeWhenShown(*this);
    platform::Dialogs& dialogs = context.services.dialogs;
    // If either lease cannot be taken, its message is shown and the window is still built.
    forms::guard(dialogs, [this] {
        m_periodsLease = m_context.dm.lease(m_periods);
        m_bandsLease = m_context.dm.lease(m_bands);
    });

    m_navigator = new forms::DbNavigator(dialogs, this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator1"));
    m_navigator->setFocusPolicy(Qt::StrongFocus);
    m_navigator->setDataset(&m_periods);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // clang-format off
    m_fields = m_fieldTable.place(this, form, {
        {.caption = "Data/Hora da vigência", .column = "DAT_INICIO_VIG", .fit = 45},
        {.caption = "Tolerância de umidade", .column = "PER_UMIDADE", .fit = 45},
    });
    // clang-format on
    m_start = m_fields.first()->edit();

    // Each pair is a band column and its header: the weight limit and the price per m3.
    m_grid = new forms::DetailGrid(m_bands, dialogs,
                                   {{QStringLiteral("MAX_FAIXA"), QStringLiteral("Até  (Kg)")},
                                    {QStringLiteral("VLR_M3"), QStringLiteral("Preço (m3)")}},
                                   this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    // The minimum width is what the two columns need, so neither is cut.
    m_grid->setMinimumWidth(m_grid->fitColumns());
    connect(m_grid, &forms::DetailGrid::entered, this, &TFPreco::enterBands);
    connect(m_grid, &forms::DetailGrid::left, this, &TFPreco::leaveBands);
    // A band being typed is written before the navigator moves to another period.
    m_navigator->beforeAction = [this](forms::DbNavigator::Button) { return m_grid->commitEditor(); };

    auto* exit = new QPushButton(QStringLiteral("&Sair"), this);
    exit->setObjectName(QStringLiteral("BtSair"));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto* bandsBox = new QGroupBox(QStringLiteral("Preços por faixa"), this);
    bandsBox->setObjectName(QStringLiteral("GroupBox1"));
    (new QVBoxLayout(bandsBox))->addWidget(m_grid);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_navigator, 0, Qt::AlignLeft);
    layout->addLayout(form);
    layout->addWidget(bandsBox);
    layout->addWidget(exit, 0, Qt::AlignRight);
    // Tab order runs navigator, period fields, band grid, Sair. It is applied only after every
    // widget exists.
    m_fieldTable.tabOrder().prepend(m_navigator);
    m_fieldTable.tabOrder() << m_grid << exit;
    m_fieldTable.applyTabOrder();
    // The window opens at least 420 by 380 even when the layout would need less.
    resize(sizeHint().expandedTo(QSize(420, 380)));

    // Enter and Escape act wherever the focus is in this window, before the focused box sees them.
    forms::onWindowKey(this, QKeySequence(Qt::Key_Return), [this] { startNewPeriod(); });
    forms::onWindowKey(this, QKeySequence(Qt::Key_Escape), [this] { cancelChanges(); });
    m_navigator->setFocus();
}

// Steps run in order: commit the cell being typed, commit the focused box, post bands in edit,
// insert the period. Each failure stops the chain, so no new period starts over unsaved work.
void TFPreco::startNewPeriod() {
    if (!m_grid->commitEditor() || !forms::Binding::commitFocused(this)) return;
    platform::Dialogs& dialogs = m_context.services.dialogs;
    if (m_bands.isEditing() && !forms::guard(dialogs, [this] { m_bands.post(); })) return;
    // insert() first saves a period being edited, as any move does.
    if (!forms::guard(dialogs, [this] { m_periods.insert(); })) return;
    // The cursor goes to the new period's start date.
    forms::FocusFlow::focusQuietly(m_start);
}

void TFPreco::cancelChanges() {
    // With nothing to drop, Escape leaves the window as in every other one.
    const bool typing = std::any_of(m_fields.begin(), m_fields.end(),
                                    [](const forms::FieldEdit* f) { return f->edit()->isModified(); });
    // Pending work means a changed period box, a cell being typed, or either table in edit; with
    // none of these, Escape closes.
    if (!typing && !m_grid->isEditingCell() && !m_bands.isEditing() && !m_periods.isEditing()) {
        close();
        return;
    }
    // The grid's editor is ended first; then the bands are cancelled before the period they belong
    // to.
    m_grid->finishEditing(false);
    forms::guard(m_context.services.dialogs, [this] {
        m_bands.cancel();
        m_periods.cancel();
    });
    // Each box shows the stored value again, since cancelling the tables does not undo text typed
    // but not yet committed.
    for (forms::FieldEdit* field : m_fields)
        field->revert();
}

// Bands refer to their period by its date: the period must be stored first.
void TFPreco::enterBands() {
    // A period that cannot be stored sends the cursor back to its start date, because bands cannot
    // refer to it.
    if (m_periods.isEditing() && !forms::guard(m_context.services.dialogs, [this] { m_periods.post(); }))
        forms::FocusFlow::focusQuietly(m_start);
}

void TFPreco::leaveBands() {
    // A cell that cannot be committed keeps the focus in the grid.
    if (!m_grid->commitEditor()) {
        forms::FocusFlow::focusQuietly(m_grid);
        return;
    }
    // With no band in edit there is nothing to save or reread.
    if (!m_bands.isEditing()) return;
    // Saved and reread, so the grid shows the period's bands in their order.
    if (!forms::guard(m_context.services.dialogs, [this] { m_bands.refresh(); }))
        forms::FocusFlow::focusQuietly(m_grid);
}

// Closing is never refused: pending edits are dropped or left to another window, and the window
// always closes.
void TFPreco::closeEvent(QCloseEvent* event) {
    m_grid->finishEditing(false);
    // Rows another open window is editing are left to it.
    if (!m_periodsLease.isShared() && !m_bandsLease.isShared())
        forms::guard(m_context.services.dialogs, [this] {
            m_bands.cancel();
            m_periods.cancel();
        });
    // Released in the reverse of the order they were taken.
    m_bandsLease.release();
    m_periodsLease.release();
    event->accept();
}

} // namespace brasalis::reference
