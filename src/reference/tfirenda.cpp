/*
 * Builds the income-tax window: a navigator and four bound fields over the shared Irenda table,
 * with its IRenda_faixa brackets in a detail grid below. Both tables are leased from the data
 * module, not owned by the window. Entering the grid stores the header first, leaving it stores
 * the bracket row, and closing cancels unposted edits of both unless another window shares the
 * tables, then releases the leases.
 */
#include "reference/tfirenda.h"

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

namespace brasalis::reference {

TFIrenda::TFIrenda(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_tables(context.dm.Irenda()),
      m_brackets(context.dm.IRenda_faixa()), m_fieldTable(this, m_tables, context.services.dialogs) {
    setObjectName(QStringLiteral("TFIrenda"));
    setWindowTitle(QStringLiteral("Tabela de Imposto de Renda"));
    forms::placeWhenShown(*this);
    platform::Dialogs& dialogs = context.services.dialogs;
    // Leasing runs inside guard, so a failed lease does not stop the window from being built and
    // the lease members stay as they were constructed.
    forms::guard(dialogs, [this] {
        m_tablesLease = m_context.dm.lease(m_tables);
        m_bracketsLease = m_context.dm.lease(m_brackets);
    });

    auto* navigator = new forms::DbNavigator(dialogs, this);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    navigator->setDataset(&m_tables);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // clang-format off
    m_fieldTable.place(this, form, {
        {.caption = "Data referencia", .column = "Dat_referencia", .fit = 45},
        {.caption = "Desc / dependente", .column = "Vlr_desc_dep", .fit = 45},
        {.caption = "Base frete (%)", .column = "Per_base_frete", .fit = 45},
        {.caption = "Seg. Social  Fis. (%)", .column = "Per_seg_social_fis", .fit = 45},
    });
    // clang-format on
    m_date = m_fieldTable.edit(QStringLiteral("Dat_referencia"))->edit();

    // Each bracket row holds an upper value, a percentage and a deduction.
    m_grid = new forms::DetailGrid(m_brackets, dialogs,
                                   {{QStringLiteral("Vlr_max_faixa"), QStringLiteral("Até")},
                                    {QStringLiteral("Per_faixa"), QStringLiteral("% ")},
                                    {QStringLiteral("Vlr_desconto"), QStringLiteral("Desconto")}},
                                   this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setMinimumWidth(m_grid->fitColumns());
    // DetailGrid reports focus arriving in the grid and leaving it; the two handlers store the
    // header and then the bracket, in that order.
    connect(m_grid, &forms::DetailGrid::entered, this, &TFIrenda::enterBrackets);
    connect(m_grid, &forms::DetailGrid::left, this, &TFIrenda::leaveBrackets);
    // A bracket being typed is written before the navigator moves to another table.
    navigator->beforeAction = [this](forms::DbNavigator::Button) { return m_grid->commitEditor(); };

    auto* exit = new QPushButton(QStringLiteral("&Sair"), this);
    exit->setObjectName(QStringLiteral("BtSair"));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto* bracketsBox = new QGroupBox(QStringLiteral("Faixas"), this);
    bracketsBox->setObjectName(QStringLiteral("GroupBox1"));
    (new QVBoxLayout(bracketsBox))->addWidget(m_grid);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(navigator, 0, Qt::AlignLeft);
    layout->addLayout(form);
    layout->addWidget(bracketsBox);
    layout->addWidget(exit, 0, Qt::AlignRight);
    // The window starts at 460 by 420 at least, or larger when the layout asks for more.
    resize(sizeHint().expandedTo(QSize(460, 420)));
}

// Brackets refer to their table by its reference date: the header must be stored first, and one
// that cannot be stored keeps the user in the header.
void TFIrenda::enterBrackets() {
    // Only a header in edit is posted; if posting fails, the reference date field takes focus
    // back.
    if (m_tables.isEditing() && !forms::guard(m_context.services.dialogs, [this] { m_tables.post(); }))
        forms::FocusFlow::focusQuietly(m_date);
}

void TFIrenda::leaveBrackets() {
    // A cell that cannot be committed keeps focus in the grid, and nothing is posted.
    if (!m_grid->commitEditor()) {
        forms::FocusFlow::focusQuietly(m_grid);
        return;
    }
    // The current bracket row is posted on leaving; a failed post returns focus to the grid.
    if (m_brackets.isEditing() && !forms::guard(m_context.services.dialogs, [this] { m_brackets.post(); }))
        forms::FocusFlow::focusQuietly(m_grid);
}

void TFIrenda::closeEvent(QCloseEvent* event) {
    // The cell editor is ended with false, as the deposits window's Escape does before it cancels
    // a row.
    m_grid->finishEditing(false);
    // Rows another open window is editing are left to it.
    if (!m_tablesLease.isShared() && !m_bracketsLease.isShared())
        forms::guard(m_context.services.dialogs, [this] {
            // Brackets are cancelled before the table they belong to.
            m_brackets.cancel();
            m_tables.cancel();
        });
    // The leases are released in every case, after the cancel, brackets first.
    m_bracketsLease.release();
    m_tablesLease.release();
    // Closing is never refused: edits not yet posted are dropped unless another window shares the
    // tables.
    event->accept();
}

} // namespace brasalis::reference
