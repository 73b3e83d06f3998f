/*
 * A modal search over the natures query: the filter box and the code or name radio buttons drive
 * filterNaturezas, and its rows are copied into a read-only two-column item model. pick runs the
 * dialog and returns the code of the current row when it is closed by "&Sair" or Enter, and an
 * empty string otherwise. Each show clears the filter and fills the full list, and done empties
 * the model again.
 */
#include "reference/tfnaturezapesq.h"

#include "data/tdm.h"
#include "forms/guard.h"
#include "forms/window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace brasalis::reference {

TFNaturezaPesq::TFNaturezaPesq(shell::AppContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
    setObjectName(QStringLiteral("TFNaturezaPesq"));
    setWindowTitle(QStringLiteral("Pesquisa Naturezas"));

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("EdFiltro"));

    auto* options = new QGroupBox(QStringLiteral("Filtrar por :"), this);
    options->setObjectName(QStringLiteral("FiltrarPor"));
    m_byCodigo = new QRadioButton(QStringLiteral("&Código"), options);
    m_byCodigo->setObjectName(QStringLiteral("Codigo"));
    m_byNome = new QRadioButton(QStringLiteral("&Nome"), options);
    m_byNome->setObjectName(QStringLiteral("Nome"));
    // Code is the starting filter.
    m_byCodigo->setChecked(true);
    auto* optionsLayout = new QHBoxLayout(options);
    optionsLayout->addWidget(m_byCodigo);
    optionsLayout->addWidget(m_byNome);
    // The list follows every letter typed and the choice of code or name.
    connect(m_filter, &QLineEdit::textEdited, this, &TFNaturezaPesq::fill);
    // The two radio buttons share the group box and are auto-exclusive, so any change of choice
    // toggles m_byNome and one connection is enough.
    connect(m_byNome, &QRadioButton::toggled, this, [this] { fill(m_filter->text()); });

    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Codigo"), QStringLiteral("Nome")});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Rows are one text line plus six pixels high.
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Moving to another column is how the user says the row is chosen.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // previous is invalid when fill sets the first row after emptying the model, so
                // refilling the list does not move focus.
                if (current.isValid() && previous.isValid()) m_exit->setFocus();
            });

    m_exit = new QPushButton(QStringLiteral("&Sair"), this);
    m_exit->setObjectName(QStringLiteral("BtnSair"));
    // Without autoDefault, Enter in the filter box does not press "&Sair" and close the dialog.
    m_exit->setAutoDefault(false);
    connect(m_exit, &QPushButton::clicked, this, &TFNaturezaPesq::choose);
    // Enter on a row picks it.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        new QShortcut(QKeySequence(key), m_grid, this, &TFNaturezaPesq::choose, Qt::WidgetShortcut);
    // Down in the filter goes to the list.
    new QShortcut(
        QKeySequence(Qt::Key_Down), m_filter, this, [this] { m_grid->setFocus(); }, Qt::WidgetShortcut);

    auto* top = new QHBoxLayout;
    top->addWidget(m_filter, 1);
    top->addWidget(options);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(420, 360);
}

QString TFNaturezaPesq::pick(shell::AppContext& context, QWidget* parent) {
    // The dialog lives on the stack until pick returns, so chosenCode is read after exec ends.
    TFNaturezaPesq window(context, parent);
    window.exec();
    return window.chosenCode();
}

void TFNaturezaPesq::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::centreOnScreen(*this);
    // Each show starts afresh: no choice, no filter and the unfiltered list.
    m_chosen.clear();
    m_filter->clear();
    fill(QString());
    m_filter->setFocus();
}

void TFNaturezaPesq::fill(const QString& text) {
    // Old rows go first, so a failing query leaves an empty list.
    m_model->removeRows(0, m_model->rowCount());
    forms::guard(m_context.services.dialogs, [&] {
        const QList<Natureza> found =
            filterNaturezas(m_context.dm.qryNaturezaPesq(), text,
                            m_byNome->isChecked() ? NaturezaFilter::Nome : NaturezaFilter::Codigo);
        for (const Natureza& n : found)
            m_model->appendRow({new QStandardItem(n.codigo), new QStandardItem(n.nome)});
    });
    // The first row becomes current, so Enter or "&Sair" picks it without a click.
    if (m_model->rowCount() > 0) m_grid->setCurrentIndex(m_model->index(0, 0));
}

void TFNaturezaPesq::choose() {
    const QModelIndex current = m_grid->currentIndex();
    // With no current row, "&Sair" still closes the dialog as accepted and an empty code is
    // returned.
    m_chosen = current.isValid() ? m_model->item(current.row(), 0)->text() : QString();
    accept();
}

void TFNaturezaPesq::done(int result) {
    // Closed without "&Sair": nothing was chosen.
    if (result != QDialog::Accepted) m_chosen.clear();
    // The rows are dropped on every close, whatever the result.
    m_model->removeRows(0, m_model->rowCount());
    QDialog::done(result);
}

} // namespace brasalis::reference
