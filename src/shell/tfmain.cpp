/*
 * Builds the main window from the menu table, shows the current company's name in red on its face,
 * and keeps a status bar with the database and system versions, the date in words and a ticking
 * clock. It holds a lease on the company table, refreshes it at start and again whenever a window
 * it opened is destroyed, and its name label follows that table's signals. Closing first asks each
 * open window to close, and only then stops the clock and releases the lease.
 */
#include "shell/tfmain.h"

#include "data/tdm.h"
#include "forms/window.h"
#include "shell/dateinwords.h"
#include "shell/placeholderwindow.h"
#include "shell/version.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace brasalis::shell {

namespace {

QLabel* faceLabel(const QString& text, const QString& name, int pointSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* statusPanel(const QString& name, int width, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedWidth(width);
    return label;
}

} // namespace

TFMain::TFMain(AppContext context, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_context(std::move(context)) {
    setObjectName(QStringLiteral("TFMain"));
    setWindowTitle(QStringLiteral("Brasalis  V. 1.1"));
    buildFace();
    buildMenu();
    buildStatusBar();

    data::Dataset& empresa = m_context.dm.tblempresa();
    connect(&empresa, &data::Dataset::opened, this, &TFMain::updateCompanyName);
    connect(&empresa, &data::Dataset::currentChanged, this, &TFMain::updateCompanyName);
    connect(&empresa, &data::Dataset::fieldChanged, this, &TFMain::updateCompanyName);
    // A failed lease or refresh is reported and the window still opens; the name label is then
    // empty if the table is closed or has no rows.
    try {
        m_company = m_context.dm.lease(empresa);
        m_company.refresh();
    } catch (const data::DataError& e) {
        m_context.services.dialogs.error(e.message());
    }
    updateCompanyName();

    // The timer is started only on the first show, so the time panel stays empty until then.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TFMain::updateClock);
}

TFMain::~TFMain() {
    // The windows still open go with this one; they must not call back into it.
    for (QObject* child : children())
        disconnect(child, &QObject::destroyed, this, nullptr);
}

void TFMain::buildFace() {
    auto* face = new QWidget(this);
    auto* layout = new QVBoxLayout(face);
    layout->addStretch();
    layout->addWidget(faceLabel(QStringLiteral("CONTROLE"), QStringLiteral("Titulo1"), 36, face));
    layout->addWidget(
        faceLabel(QStringLiteral(" DE ENTRADA E SAÍDA DE"), QStringLiteral("Titulo2"), 36, face));
    layout->addWidget(faceLabel(QStringLiteral("CARVÃO "), QStringLiteral("Titulo3"), 36, face));
    layout->addSpacing(40);
    m_companyName = faceLabel(QString(), QStringLiteral("NomEmpresa"), 28, face);
    QPalette palette = m_companyName->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    m_companyName->setPalette(palette);
    layout->addWidget(m_companyName);
    layout->addStretch();
    setCentralWidget(face);
}

void TFMain::buildMenu() {
    // Menus are looked up by their exact text, so rows that name the same menu share one QMenu.
    QHash<QString, QMenu*> menus;
    for (const MenuEntry& entry : mainMenuEntries()) {
        QMenu* menu = nullptr;
        if (!entry.menu.isEmpty()) {
            menu = menus.value(entry.menu);
            if (!menu) {
                menu = menuBar()->addMenu(entry.menu);
                menus.insert(entry.menu, menu);
            }
        }
        // A separator row needs a non-empty menu, because menu is null here for a menu-bar row.
        if (entry.action == MenuAction::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu ? menu->addAction(entry.caption) : menuBar()->addAction(entry.caption);
        action->setObjectName(entry.className);
        switch (entry.action) {
        case MenuAction::SelectPrinter:
            connect(action, &QAction::triggered, this, &TFMain::selectPrinter);
            break;
        case MenuAction::Quit:
            connect(action, &QAction::triggered, this, &QWidget::close);
            break;
        default:
            // The entry is captured by value, so each lambda keeps its own copy of the row.
            connect(action, &QAction::triggered, this, [this, entry] { openWindow(entry); });
        }
    }
}

void TFMain::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    bar->addWidget(statusPanel(QStringLiteral("PainelEspaco"), 1, bar));
    m_databaseVersion = statusPanel(QStringLiteral("PainelBanco"), 180, bar);
    m_systemVersion = statusPanel(QStringLiteral("PainelVersao"), 180, bar);
    m_date = statusPanel(QStringLiteral("PainelData"), 250, bar);
    m_time = statusPanel(QStringLiteral("PainelHora"), 80, bar);
    for (QLabel* panel : {m_databaseVersion, m_systemVersion, m_date, m_time})
        bar->addWidget(panel);
}

QString TFMain::storedVersion() {
    data::Dataset& parametro = m_context.dm.Parametro();
    // Returns empty text when Parametro is closed or has no rows, and the version check in
    // showEvent then gets that empty text.
    if (!parametro.isOpen() || parametro.isEmpty()) return QString();
    return parametro.field(QStringLiteral("VERSAO")).asString();
}

void TFMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show reads the version, warns and starts the clock; later show events run
    // only the base handler.
    if (m_shown) return;
    m_shown = true;
    const QString version = storedVersion();
    if (const auto warning = versionWarning(version)) m_context.services.dialogs.warning(*warning);
    // The text is trimmed only for display; versionWarning gets the value as stored.
    m_databaseVersion->setText(QStringLiteral("Versão do Banco: ") + version.trimmed());
    m_systemVersion->setText(QStringLiteral("Versão Atual: ") + kSystemVersion);
    m_date->setText(dateInWords(m_context.services.clock.today()));
    updateClock();
    m_clock->start();
}

// Each open window is closed first, newest first, so that each asks its own closing question about
// unsaved work; one that stays open keeps the main window, and the program, running.
bool TFMain::closeOpenWindows() {
    // Only direct children are candidates. Walking the list from its back reaches the most
    // recently added child first.
    const QList<QWidget*> windows = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* window = *it;
        // Hidden children and widgets that are not windows, such as the central face, are skipped.
        if (window->isWindow() && window->isVisible() && !window->close()) return false;
    }
    return true;
}

void TFMain::closeEvent(QCloseEvent* event) {
    if (!closeOpenWindows()) {
        event->ignore();
        return;
    }
    // Set before the lease is released, so a window destroyed later during teardown does not lease
    // the company table again.
    m_closing = true;
    m_clock->stop();
    m_company.release();
    event->accept();
}

void TFMain::updateCompanyName() {
    data::Dataset& empresa = m_context.dm.tblempresa();
    // A closed or empty company table clears the label instead of reading a field.
    m_companyName->setText(empresa.isOpen() && !empresa.isEmpty()
                               ? empresa.field(QStringLiteral("NOM_EMPRESA")).asString()
                               : QString());
}

// A window may have changed the company's name (the parameters window does).
void TFMain::rereadCompanyName() {
    if (m_closing) return;
    try {
        // Takes the lease again when it is empty, for example when it was released or when the
        // constructor's lease failed.
        if (!m_company) m_company = m_context.dm.lease(m_context.dm.tblempresa());
        m_company.refresh();
    } catch (const data::DataError& e) {
        m_context.services.dialogs.error(e.message());
    }
    updateCompanyName();
}

void TFMain::updateClock() {
    // Zero-padded 24-hour time, for example 09:05:03.
    m_time->setText(m_context.services.clock.now().time().toString(QStringLiteral("hh:mm:ss")));
}

QWidget* TFMain::openWindow(const MenuEntry& entry) {
    QWidget* window = nullptr;
    // A missing factory, or one that returns null, leads to the "Em construção" window, titled
    // with the caption without its & markers, so Com&pra de Carvão becomes Compra de Carvão.
    if (const WindowRegistry::Factory factory = WindowRegistry::factory(entry.className))
        window = factory(m_context, this);
    if (!window) window = new PlaceholderWindow(QString(entry.caption).remove(QLatin1Char('&')), this);
    // Only an unnamed window takes the class name, so a name set by a factory is kept.
    if (window->objectName().isEmpty()) window->setObjectName(entry.className);
    window->setWindowFlag(Qt::Window);
    // Deletion on close makes destroyed fire, so the company name is reread after every window
    // opened here goes away.
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &QObject::destroyed, this, &TFMain::rereadCompanyName);
    // Wholly on the screen and centred, at the size its layout gives it.
    if (QLayout* layout = window->layout()) layout->activate();
    forms::centreOnScreen(*window);
    // A modal window runs inside execModal and nullptr is returned, so callers get a pointer only
    // for windows opened without a modal loop.
    if (entry.modal) {
        execModal(*window);
        return nullptr;
    }
    window->show();
    return window;
}

void TFMain::selectPrinter() {
    // The dialog lists the queues CUPS knows and "Imprimir para arquivo (PDF)"; with the PDF file
    // chosen, every job asks for its file.
    QPrinter printer;
    QString pdfFile;
    // When printing goes to a PDF file, the dialog is prepared with the file named for
    // "impressao"; otherwise the current printer's settings are first applied to the QPrinter.
    if (m_context.services.currentPrinter.toPdfFile())
        pdfFile = m_context.services.currentPrinter.pdfFileFor(QStringLiteral("impressao"));
    else
        m_context.services.currentPrinter.apply(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrinterDialog"));
    dialog.setWindowTitle(QStringLiteral("Selecionar impressora"));
    platform::CurrentPrinter::prepareDialog(dialog, pdfFile);
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintToFile);
    // Only an accepted dialog changes the current printer; cancelling leaves it as it was.
    if (dialog.exec() == QDialog::Accepted) m_context.services.currentPrinter.choose(printer);
}

} // namespace brasalis::shell
