/*
 * Builds the handover window, whose fields are plain widgets with no dataset behind them. It
 * leases and rereads the states and guides, fills the state list from the states' cached rows, and
 * checks the numbers as the cursor leaves them. OK gathers a HandoverRun from the fields and
 * passes it to handOver. It also passes a progress callback and a question for each guide that
 * fails to save. While the run lasts, m_running holds off the leaving checks, a second OK and
 * closing.
 */
#include "guides/tfguia.h"

#include "common/conversion.h"
#include "common/editmask.h"
#include "data/tdm.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "forms/window.h"
#include "guides/guidehandover.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::guides {

namespace {
const QString kDateMask = QStringLiteral("!99/99/0099;1;_");
} // namespace

TFGuia::TFGuia(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs) {
    setObjectName(QStringLiteral("TFGuia"));
    setWindowTitle(QStringLiteral("Entrega de guias para motoristas"));
    forms::guard(m_dialogs, [this] {
        // The leases are held in m_leases until the window closes, and are refreshed again after
        // each run.
        for (data::Dataset* t : {&m_context.dm.UF(), &m_context.dm.Guia()}) {
            m_leases.push_back(m_context.dm.lease(*t));
            m_leases.back().refresh();
        }
    });

    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("Estado"));
    m_stateName = new QLineEdit(this);
    m_stateName->setObjectName(QStringLiteral("NomeEstado"));
    m_stateName->setReadOnly(true);
    m_stateName->setFocusPolicy(Qt::NoFocus);
    m_stateName->setMinimumWidth(m_stateName->fontMetrics().averageCharWidth() * 30);
    fillStates();
    // Each item's data holds NOM_UF, which is shown beside the code. Index -1 gives empty data, so
    // the name field goes blank.
    connect(m_state, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_stateName->setText(m_state->itemData(index).toString()); });

    m_initial = new QLineEdit(this);
    m_initial->setObjectName(QStringLiteral("NumeroInicial"));
    m_final = new QLineEdit(this);
    m_final->setObjectName(QStringLiteral("NumeroFinal"));
    for (QLineEdit* e : {m_initial, m_final})
        e->setMaxLength(10);
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("DataEntrega"));
    // The date's mask text is translated into Qt's input-mask syntax; handOverRun parses the same
    // text to read the date back.
    m_date->setInputMask(common::toQtInputMask(kDateMask));
    m_driver = new QLineEdit(this);
    m_driver->setObjectName(QStringLiteral("Nome"));
    m_driver->setMaxLength(40);
    m_driver->setMinimumWidth(m_driver->fontMetrics().horizontalAdvance(QLatin1Char('N')) * 30);
    connect(m_driver, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Text that is already upper case is left alone. Otherwise, rewriting the text would move
        // the cursor to the end, hence the saved position.
        if (text == text.toUpper()) return;
        const int pos = m_driver->cursorPosition();
        m_driver->setText(text.toUpper());
        m_driver->setCursorPosition(pos);
    });

    auto* form = new QFormLayout;
    auto* stateRow = new QHBoxLayout;
    stateRow->addWidget(m_state);
    stateRow->addWidget(m_stateName, 1);
    form->addRow(QStringLiteral("Estado"), stateRow);
    form->addRow(QStringLiteral("Numero inicial"), m_initial);
    form->addRow(QStringLiteral("Numero final"), m_final);
    auto* driverGroup = new QGroupBox(QStringLiteral("Motorista"), this);
    auto* driverForm = new QFormLayout(driverGroup);
    driverForm->addRow(QStringLiteral("Data entrega"), m_date);
    driverForm->addRow(QStringLiteral("Nome"), m_driver);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_exit = new QPushButton(QStringLiteral("&Sair"), this);
    m_exit->setObjectName(QStringLiteral("Sair"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);

    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(driverGroup);
    main->addLayout(buttons);

    QWidget* order[] = {m_state, m_initial, m_final, m_date, m_driver, m_ok, m_exit};
    // Tab order is set pairwise along the array: state, numbers, date, driver, OK, Sair.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(&forms::FocusFlow::of(this), &forms::FocusFlow::left, this, &TFGuia::checkLeaving);
    connect(m_ok, &QPushButton::clicked, this, &TFGuia::handOverRun);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    m_state->setFocus(Qt::OtherFocusReason);
}

void TFGuia::fillStates() {
    m_state->clear();
    data::Dataset& uf = m_context.dm.UF();
    if (!uf.isOpen()) return;
    for (int row = 0; row < uf.cachedRowCount(); ++row)
        m_state->addItem(uf.cachedValue(row, "COD_UF").toString(), uf.cachedValue(row, "NOM_UF"));
    // No state is chosen after filling, so the name stays blank until one is picked.
    m_state->setCurrentIndex(-1);
}

// The numbers are checked as the cursor leaves them; leaving the window is never held up.
void TFGuia::checkLeaving(QWidget* field, QWidget* to) {
    // A click on "&Sair" leaves the window without the checks.
    if (m_running || (to == m_exit && QApplication::mouseButtons() != Qt::NoButton)) return;
    std::optional<NumberCheck> failed;
    if (field == m_initial)
        failed = checkInitial(m_initial->text());
    else if (field == m_final || field == m_driver)
        failed = checkFinal(m_initial->text(), m_final->text());
    if (!failed) return;
    m_dialogs.warning(failed->message);
    // The cursor goes back to whichever number the check names, which need not be the field that
    // was left.
    QLineEdit* back = failed->backTo == NumberCheck::Initial ? m_initial : m_final;
    forms::FocusFlow::focusQuietly(back);
    back->selectAll(); // typed over, as on entering it
}

void TFGuia::handOverRun() {
    // The progress dialog processes events, so OK can be pressed again during a run; that second
    // press does nothing.
    if (m_running) return;
    HandoverRun run;
    if (!forms::guard(m_dialogs, [&] {
            run.first = common::toInteger(m_initial->text());
            run.last = common::toInteger(m_final->text());
            // A reversed range does nothing and says nothing: first 120 and last 100 ends here,
            // before the date is read. Returning only leaves the lambda, so the check is repeated
            // below.
            if (run.last < run.first) return;
            run.date =
                common::toDate(common::storedValue(common::parseEditMask(kDateMask), m_date->displayText()));
        }))
        return;
    if (run.last < run.first) return;
    // With no state chosen, the run gets an empty state.
    run.uf = m_state->currentIndex() >= 0 ? m_state->currentText() : QString();
    run.driver = m_driver->text();

    // Long runs show their progress and can be stopped; the window stays responsive meanwhile.
    QPointer<TFGuia> self(this);
    // A maximum of 0 shows a busy bar until handOver reports a total. The dialog appears only for
    // runs longer than half a second, and stays open until closed below.
    QProgressDialog progress(QStringLiteral("Entregando guias..."), QStringLiteral("Cancelar"), 0, 0, this);
    progress.setObjectName(QStringLiteral("Progresso"));
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumWidth(progress.fontMetrics().averageCharWidth() * 50);
    m_running = true;
    forms::guard(m_dialogs, [&] {
        handOver(
            m_context.dm.database(), run,
            [&](int done, int total) {
                if (progress.maximum() != total) progress.setMaximum(total);
                progress.setValue(done);
                // Returning false tells handOver to stop, either because the window is gone or
                // because Cancelar was pressed.
                return self && !progress.wasCanceled();
            },
            [&](int number) { return m_dialogs.question(saveFailureQuestion(number)); });
    });
    // Cleared even after a failure, since guard catches the error.
    m_running = false;
    progress.close();
    // A destroyed window must not be touched, so nothing more is done.
    if (!self) return;
    // Rereading the tables brings in the guide rows the run wrote.
    for (data::TableLease& lease : m_leases)
        lease.refresh();
    forms::FocusFlow::focusQuietly(m_initial);
    m_initial->selectAll();
}

void TFGuia::closeEvent(QCloseEvent* event) {
    // A run under way ends first (its guides stay saved); the window closes once it has.
    if (m_running) {
        // The close is ignored, not queued: the user closes again once the run has ended.
        event->ignore();
        return;
    }
    m_leases.clear();
    event->accept();
}

} // namespace brasalis::guides
