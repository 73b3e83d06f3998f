/*
 * Lists the companies read from the installation's settings file, each beside its data source, and
 * on ENTRAR connects to the chosen company, builds the data module and opens its tables while a
 * progress bar steps, then runs the main window modally and closes itself once that window is
 * gone. m_busy guards the connect-and-open sequence: while it is set, enter() returns at once, the
 * buttons and company list are disabled and a close is refused. The connection is registered under
 * one fixed name, so one company is connected at a time; dropConnection removes it after a failed
 * connect and in the destructor. Exit and main-window behaviour can be replaced through
 * setExitHandler and setMainWindowHook.
 */
#include "shell/tfselempresa.h"

#include "common/inifile.h"
#include "data/database.h"
#include "data/outputfile.h"
#include "data/tdm.h"
#include "shell/modulerules.h"
#include "shell/tfmain.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QVBoxLayout>

namespace brasalis::shell {

namespace {

// Name under which the company connection is registered with QSqlDatabase; connectCompany opens it
// and dropConnection looks it up and removes it by this same name.
const QString kConnectionName = QStringLiteral("DBCarvao");

// Caption above each list: a raised panel with centred text.
QLabel* titleBar(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The default exit handler leaves the application's event loop with the code; openTables calls it
// with 1 when a table cannot be opened.
TFSelEmpresa::TFSelEmpresa(Services services, QString installDir, QWidget* parent)
    : QWidget(parent), m_services(services), m_exit([](int code) { QCoreApplication::exit(code); }) {
    // reloadCompanies and connectCompany use the install directory to find the settings file and
    // to resolve each data source.
    m_session.installDir = std::move(installDir);
    setObjectName(QStringLiteral("TFSelEmpresa"));
    setWindowTitle(QStringLiteral("Seleciona  Empresa"));

    auto* heading = new QLabel(QStringLiteral("Selecione a empresa para conexão e entrar no sistema"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);

    m_lbEmpresa = new QListWidget(this);
    m_lbEmpresa->setObjectName(QStringLiteral("LbEmpresa"));
    m_lbEmpresa->setSelectionMode(QAbstractItemView::SingleSelection);
    // The data-source list only mirrors the company list, so it stays disabled; its current row
    // follows the company row through the connection made below.
    m_lbOdbc = new QListWidget(this);
    m_lbOdbc->setObjectName(QStringLiteral("LbODBC"));
    m_lbOdbc->setEnabled(false);

    auto* companies = new QVBoxLayout;
    companies->addWidget(titleBar(QStringLiteral("Empresa a Conectar"), this));
    companies->addWidget(m_lbEmpresa);
    auto* sources = new QVBoxLayout;
    sources->addWidget(titleBar(QStringLiteral("ODBC  de   Conexão"), this));
    sources->addWidget(m_lbOdbc);
    auto* lists = new QHBoxLayout;
    lists->addLayout(companies);
    lists->addLayout(sources);

    auto* hint = new QLabel(
        QStringLiteral("Clique na empresa em que deseja trabalhar e pressione o botão  ENTRAR"), this);
    hint->setAlignment(Qt::AlignCenter);

    m_enter = new QPushButton(QStringLiteral("ENTRAR"), this);
    m_enter->setObjectName(QStringLiteral("ENTRAR"));
    m_enter->setDefault(true);
    m_quit = new QPushButton(QStringLiteral("&Sair"), this);
    m_quit->setObjectName(QStringLiteral("Sair"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_enter);
    buttons->addWidget(m_quit);
    buttons->addStretch();

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progresso"));
    // The range is set here so the bar starts empty; openTables sets it again before each run.
    m_progress->setRange(0, int(data::TDm::tableObjectNames().size()));
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Label2"));
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(lists);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    resize(560, 380);

    connect(m_enter, &QPushButton::clicked, this, &TFSelEmpresa::enter);
    // Sair only asks the window to close; closeEvent refuses while the tables are being opened.
    connect(m_quit, &QPushButton::clicked, this, &QWidget::close);
    // A double click enters exactly as the button does.
    connect(m_lbEmpresa, &QListWidget::itemDoubleClicked, this, &TFSelEmpresa::enter);
    // reloadCompanies fills both lists in the same order, so the same row index pairs a company
    // with its data source.
    connect(m_lbEmpresa, &QListWidget::currentRowChanged, m_lbOdbc,
            [this](int row) { m_lbOdbc->setCurrentRow(row); });
}

// The module built from the connection is freed before the connection is closed and removed;
// connectCompany's failure path keeps the same order.
TFSelEmpresa::~TFSelEmpresa() {
    m_dm.reset();
    dropConnection();
}

void TFSelEmpresa::setExitHandler(std::function<void(int)> handler) {
    m_exit = std::move(handler);
}

void TFSelEmpresa::setMainWindowHook(std::function<void(TFMain&)> hook) {
    m_mainHook = std::move(hook);
}

void TFSelEmpresa::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events from the window system, such as restoring a minimised window, are skipped, so
    // only the program's own show() reloads the list and resets the choice.
    if (event->spontaneous()) return;
    // The settings file is read again on every show, so a company added to it since the last show
    // appears.
    reloadCompanies();
    // Centred only on the first show; later shows keep wherever the user moved the window.
    if (!m_centred) {
        m_centred = true;
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
    // The first company is chosen already, so Enter alone enters it.
    if (m_lbEmpresa->count() > 0 && m_lbEmpresa->currentRow() < 0) m_lbEmpresa->setCurrentRow(0);
    // With the focus on the list, the arrow keys choose a company and Enter enters it.
    m_lbEmpresa->setFocus();
}

void TFSelEmpresa::closeEvent(QCloseEvent* event) {
    // The tables are being opened: the data module must not be left half built.
    if (m_busy) {
        // The event is ignored, so the window stays open and the table opening carries on.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// ENTRAR is the window's default button: the Enter key presses it.
void TFSelEmpresa::keyPressEvent(QKeyEvent* event) {
    // Return and the keypad's Enter both call enter() directly; any other key goes to the base
    // class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        enter();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Both lists are cleared first, so repeated reloads never duplicate rows; when the settings file
// fails to load, the company list and both widgets end up empty.
void TFSelEmpresa::reloadCompanies() {
    m_lbEmpresa->clear();
    m_lbOdbc->clear();
    common::IniFile ini;
    m_companies =
        ini.load(carvaoIniPath(m_session.installDir)) ? buildCompanyList(ini) : QList<CompanyLine>();
    for (const CompanyLine& line : m_companies) {
        m_lbEmpresa->addItem(line.name);
        // Only the widget shows the masked text; m_companies keeps the data source as written, and
        // connectCompany uses that.
        m_lbOdbc->addItem(data::maskedDataSource(line.dsn));
    }
}

void TFSelEmpresa::enter() {
    // openTables calls processEvents, so a second click or Enter can arrive while a company is
    // being opened; this guard drops it.
    if (m_busy) return;
    const int row = m_lbEmpresa->currentRow();
    // A current row can exist without being selected, for example after the user deselects it with
    // Ctrl-click; the company is then refused with a message, as it is when the list is empty (row
    // -1).
    if (row < 0 || row >= m_companies.size() || !m_lbEmpresa->currentItem()->isSelected()) {
        m_services.dialogs.information(QStringLiteral("Selecione uma empresa na lista."));
        return;
    }
    // A copy, so the line stays valid even if a reload replaces m_companies while the tables are
    // opening.
    const CompanyLine line = m_companies.at(row);
    // The session records the choice before connecting, so after a failure it still names the
    // company last tried.
    m_session.companyName = line.name;
    m_session.dataSource = line.dsn;

    setBusy(true);
    // Because of the short circuit, openTables runs only after a successful connect.
    // setBusy(false) comes before the main window, so this window's controls are usable again when
    // that window returns.
    const bool ready = connectCompany(line) && openTables();
    setBusy(false);
    // After a failed connect the window stays up for another choice; a failed table open has
    // already called the exit handler.
    if (ready) runMainWindow();
}

// Reads the login from the settings file and marks the settings file and every listed company's
// SQLite file as protected, then opens the chosen data source under kConnectionName and builds the
// data module from it with the company's settings. Any DataError drops the module and the
// connection, shows the message and returns false.
bool TFSelEmpresa::connectCompany(const CompanyLine& line) {
    common::IniFile ini;
    // The file is read again here rather than taken from the shown list, so the login and company
    // settings are the ones on disk when connecting.
    ini.load(carvaoIniPath(m_session.installDir));
    const Login login = readLogin(ini);
    // No file the program writes may replace a database of the installation or its settings.
    data::protectFile(carvaoIniPath(m_session.installDir));
    // Every company's file is protected, not only the chosen one, since one company's output could
    // otherwise land on another company's database.
    for (const CompanyLine& other : buildCompanyList(ini)) {
        const data::DataSource source = data::DataSource::parse(other.dsn.trimmed(), m_session.installDir);
        // Only SQLite sources with a path have a file to protect; other dialects are reached
        // through a server.
        if (source.dialect == data::Dialect::SQLite && !source.path.isEmpty()) data::protectFile(source.path);
    }
    try {
        const data::DataSource source = data::DataSource::parse(line.dsn.trimmed(), m_session.installDir);
        QSqlDatabase db =
            data::openDatabase(source, kConnectionName, login.user, login.password, login.limits);
        m_dm = std::make_unique<data::TDm>(db, readCompanySettings(ini, line.name), m_services.dialogs,
                                           m_services.clock);
        // Rules are attached to the module before openTables opens any table.
        ModuleRules::attachAll(*m_dm);
    } catch (const data::DataError& e) {
        m_dm.reset();
        dropConnection();
        m_services.dialogs.error(QStringLiteral("Não foi possível conectar ao banco de dados da empresa.\n") +
                                 e.message());
        return false;
    }
    return true;
}

// Worked example with three tables A, B and C, range 0 to 3. The callback for A takes no step. B's
// callback steps to 1 (A open), and C's steps to 2. When openAll returns without throwing, the
// last advance reaches 3.
bool TFSelEmpresa::openTables() {
    // One step per table object the module opens; a step is taken once its table is open, that is
    // at the next table's turn.
    m_progress->setRange(0, int(data::TDm::tableObjectNames().size()));
    m_progress->setValue(0);
    int opened = 0;
    // The repaint and processEvents let the bar and the label update during a long synchronous
    // run. They also deliver clicks and close requests, which is why m_busy guards enter and
    // closeEvent.
    auto advance = [this, &opened] {
        m_progress->setValue(++opened);
        repaint();
        QCoreApplication::processEvents();
    };
    QString current;
    try {
        m_dm->openAll([&](const QString& name) {
            // The first name has no earlier table to count as open.
            if (!current.isEmpty()) advance();
            current = name;
            m_status->setText(QStringLiteral("Abrindo: ") + name);
            m_status->repaint();
        });
        // The last table counts only when openAll returns without throwing.
        advance();
    } catch (const data::DataError&) {
        // current holds the last name the callback reported, so the message names the table whose
        // turn it was when the error came.
        m_services.dialogs.error(
            QStringLiteral("O banco de dados está desatualizado!\nTabela : %1\nO sistema sera fechado!")
                .arg(current));
        m_status->clear();
        // The window is hidden before the exit handler runs, and false keeps enter() from running
        // the main window.
        hide();
        m_exit(1);
        return false;
    }
    m_status->clear();
    return true;
}

void TFSelEmpresa::runMainWindow() {
    // The main window lives on the stack for this call; waitUntilClosed keeps execution here until
    // it closes, and it is destroyed on return.
    TFMain main(AppContext{*m_dm, m_services, m_session}, this);
    main.setWindowModality(Qt::ApplicationModal);
    // The whole screen even where no window manager maximises it.
    if (QScreen* s = screen()) main.setGeometry(s->availableGeometry());
    main.showMaximized();
    // The hook runs after the window is shown and before the wait. If it closes the window,
    // waitUntilClosed finds it hidden and returns at once.
    if (m_mainHook) m_mainHook(main);
    waitUntilClosed(main);
    // m_busy is already false here, so closeEvent accepts this close.
    close();
}

// m_lbOdbc is not touched, since it is always disabled.
void TFSelEmpresa::setBusy(bool busy) {
    m_busy = busy;
    m_enter->setEnabled(!busy);
    m_quit->setEnabled(!busy);
    m_lbEmpresa->setEnabled(!busy);
}

void TFSelEmpresa::dropConnection() {
    // With nothing registered under the name (no connect tried, or the connection already
    // dropped), nothing is done, so a second call is a no-op.
    if (!QSqlDatabase::contains(kConnectionName)) return;
    // database(name, false) fetches the handle without opening it. The handle is a temporary, gone
    // before removeDatabase, so no copy is held here when the connection is removed.
    QSqlDatabase::database(kConnectionName, false).close();
    QSqlDatabase::removeDatabase(kConnectionName);
}

} // namespace brasalis::shell
