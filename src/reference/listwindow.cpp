#include "reference/listwindow.h"

#include "data/tdm.h"
#include "forms/binding.h"
#include "forms/navigator.h"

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

    m_navigator = new forms::DbNavigator(dialogs, this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator"));
    m_navigator->setDataset(&table);
    // A cell being typed in is written before the button acts, as leaving it would.
    m_navigator->beforeAction = [this](forms::DbNavigator::Button) {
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
