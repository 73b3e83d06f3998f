#include "reference/listwindow.h"

#include "data/tdm.h"
#include "shell/dbwidgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace brasalis::reference {

DbGrid::DbGrid(data::Dataset& dataset, platform::Dialogs& dialogs, QWidget* parent)
    : QTableView(parent), m_model(new data::DatasetModel(dataset, this)), m_dialogs(dialogs) {
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(m_model, &data::DatasetModel::errorOccurred, this,
            [this](const QString& m) { m_dialogs.error(m); });
    connect(m_model, &data::DatasetModel::currentRowChanged, this, [this] { showCurrent(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { showCurrent(); });
    connect(qApp, &QApplication::focusChanged, this, &DbGrid::focusMoved);
}

void DbGrid::setColumns(const QList<GridColumn>& columns) {
    QStringList names, titles;
    for (const GridColumn& c : columns) {
        names << c.field;
        titles << c.title;
    }
    m_model->setColumns(names, titles);
    fitColumns();
}

void DbGrid::setReadOnlyColumns(const QStringList& fields) {
    m_model->setReadOnlyColumns(fields);
}

int DbGrid::fitColumns() {
    const QFontMetrics metrics(font());
    const int charWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    int total = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const data::Field* f = dataset().findField(m_model->columns().at(c));
        const int length = f && f->def().length > 0 ? qMin(f->def().length, 40) : 12;
        const QString title = m_model->headerData(c, Qt::Horizontal).toString();
        const int width = qMax(metrics.horizontalAdvance(title) + 16, length * charWidth * 3 / 4 + 12);
        setColumnWidth(c, width);
        total += width;
    }
    return total;
}

bool DbGrid::isEditingCell() const {
    return state() == QAbstractItemView::EditingState;
}

void DbGrid::finishEditing(bool commit) {
    if (!isEditingCell()) return;
    QWidget* editor = QApplication::focusWidget();
    if (!editor || !viewport()->isAncestorOf(editor)) editor = indexWidget(currentIndex());
    if (!editor) return;
    if (commit) commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DbGrid::showCurrent(int column) {
    const int row = m_model->currentRow();
    if (column < 0) column = qMax(currentIndex().column(), 0);
    if (row < 0 || m_model->columnCount() == 0) return;
    const QModelIndex wanted = m_model->index(row, qMin(column, m_model->columnCount() - 1));
    if (wanted == currentIndex()) return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid() || current.row() == m_model->currentRow()) return;
    // The table object decides: a refused move brings the selection back through currentRowChanged.
    m_model->setCurrentRow(current.row());
}

void DbGrid::keyPressEvent(QKeyEvent* event) {
    if (!isEditingCell() && event->modifiers() == Qt::NoModifier) {
        try {
            if (event->key() == Qt::Key_Insert) {
                dataset().insert();
                showCurrent();
                return;
            }
            if (event->key() == Qt::Key_Escape && dataset().isEditing()) {
                dataset().cancel();
                return;
            }
        } catch (const data::DataError& e) {
            m_dialogs.error(e.message());
            return;
        } catch (const data::Abort&) {
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool DbGrid::inside(QWidget* widget) const {
    return widget && (widget == this || isAncestorOf(widget));
}

void DbGrid::focusMoved(QWidget* old, QWidget* now) {
    // A window losing the focus as a whole is not a move inside it.
    if (inside(old) && now && !inside(now) && now->window() == window()) emit left();
}

void keepOpen(QObject* owner, data::Dataset& table, platform::Dialogs& dialogs) {
    QPointer<data::Dataset> guard(&table);
    QObject::connect(&table, &data::Dataset::closed, owner, [guard, &dialogs, owner] {
        QTimer::singleShot(0, owner, [guard, &dialogs] {
            if (!guard || guard->isOpen()) return;
            try {
                guard->open();
            } catch (const data::DataError& e) {
                dialogs.error(e.message());
            }
        });
    });
}

bool reopen(data::Dataset& table, platform::Dialogs& dialogs) {
    try {
        table.close();
        table.open();
        return true;
    } catch (const data::DataError& e) {
        dialogs.error(e.message());
    }
    return false;
}

ListWindow::ListWindow(shell::AppContext& context, data::Dataset& table, const QString& caption,
                       const QList<GridColumn>& columns, OnCreate onCreate, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), m_context(context), m_table(&table) {
    setWindowTitle(caption);
    platform::Dialogs& dialogs = context.services.dialogs;
    if (onCreate == ReopenOnCreate) {
        reopen(table, dialogs);
    } else {
        try {
            table.open();
        } catch (const data::DataError& e) {
            dialogs.error(e.message());
        }
    }

    m_grid = new DbGrid(table, dialogs, this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setColumns(columns);

    m_navigator = new shell::DbNavigator(dialogs, this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator"));
    m_navigator->setDataset(&table);
    // A cell being typed in is written before the button acts, as leaving it would.
    m_navigator->beforeAction = [this](shell::DbNavigator::Button) {
        m_grid->finishEditing(true);
        return true;
    };

    m_exit = new QPushButton(QStringLiteral("&Sair"), this);
    m_exit->setObjectName(QStringLiteral("BtnSair"));
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_navigator);
    bottom->addStretch();
    bottom->addWidget(m_exit);
    layout->addLayout(bottom);

    const int gridWidth = m_grid->fitColumns() + m_grid->verticalHeader()->sizeHint().width() + 24;
    setFixedSize(qMax(gridWidth, 420) + 2 * layout->contentsMargins().left(), 320);
    keepOpen(this, table, dialogs);
}

void ListWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_centred) return;
    m_centred = true;
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void ListWindow::closeEvent(QCloseEvent* event) {
    m_grid->finishEditing(false);
    m_table->cancel();
    reopen(*m_table, m_context.services.dialogs);
    event->accept();
}

} // namespace brasalis::reference
