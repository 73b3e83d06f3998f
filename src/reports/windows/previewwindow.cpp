#include "reports/windows/previewwindow.h"

#include "data/database.h"
#include "platform/currentprinter.h"
#include "platform/dialogs.h"
#include "reports/engine/export.h"
#include "reports/windows/printing.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace brasalis::reports {

// Paints one page on white at the preview's zoom.
class PageView : public QWidget {
  public:
    explicit PageView(QWidget* parent) : QWidget(parent) {}
    void setPage(const Page* page, double dotsPerMm) {
        m_page = page;
        m_dotsPerMm = dotsPerMm;
        const QSizeF size = page ? page->sizeMm : QSizeF(210, 297);
        setFixedSize(QSize(int(size.width() * dotsPerMm), int(size.height() * dotsPerMm)));
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.fillRect(rect(), Qt::white);
        if (m_page) paintPageOn(painter, *m_page, m_dotsPerMm);
    }

  private:
    const Page* m_page = nullptr;
    double m_dotsPerMm = 1;
};

namespace {
// Room for the window manager's title bar and borders, unknown until the window is shown.
const QSize kFrameRoom(16, 40);
const QString kExportFilter = QStringLiteral("Arquivo texto (*.txt);;Documento HTML (*.htm *.html);;"
                                             "Texto separado por vírgulas (*.csv);;PDF (*.pdf)");
const QString kPreparedFilter = QStringLiteral("Relatório preparado (*.qrp)");
} // namespace

PreviewWindow::PreviewWindow(QList<Page> pages, const QString& title, platform::Dialogs& dialogs,
                             platform::CurrentPrinter& currentPrinter, const platform::Clock& clock,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), m_pages(std::move(pages)), m_dialogs(dialogs),
      m_runPrinter(currentPrinter), m_clock(clock) {
    setObjectName("PreviewWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title.isEmpty() ? QStringLiteral("Visualização") : title);
    // The setup dialog opens on the run's printer, or on the PDF file.
    m_setup.setDocName(windowTitle());
    if (currentPrinter.toPdfFile()) {
        m_setup.setOutputFormat(QPrinter::PdfFormat);
        m_setup.setOutputFileName(currentPrinter.pdfFileFor(windowTitle()));
    } else {
        currentPrinter.apply(m_setup);
    }

    // Every command has a key, shown in its tooltip: a preview is read and sent from the keyboard.
    auto* toolbar = new QToolBar(this);
    auto add = [&](const QString& text, const QString& name, const QKeySequence& key, auto slot) {
        QAction* action = toolbar->addAction(text, this, slot);
        action->setObjectName(name);
        action->setShortcut(key);
        action->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        return action;
    };
    add("Página inteira", "zoomFit", QKeySequence(Qt::CTRL | Qt::Key_1), [this] { setZoom(Zoom::FitPage); });
    add("100 %", "zoom100", QKeySequence(Qt::CTRL | Qt::Key_2), [this] { setZoom(Zoom::Actual); });
    add("Largura da página", "zoomWidth", QKeySequence(Qt::CTRL | Qt::Key_3),
        [this] { setZoom(Zoom::PageWidth); });
    toolbar->addSeparator();
    add("|<", "firstPage", QKeySequence(Qt::Key_Home), &PreviewWindow::firstPage);
    add("<", "previousPage", QKeySequence(Qt::Key_PageUp), &PreviewWindow::previousPage);
    add(">", "nextPage", QKeySequence(Qt::Key_PageDown), &PreviewWindow::nextPage);
    add(">|", "lastPage", QKeySequence(Qt::Key_End), &PreviewWindow::lastPage);
    // Beside the page buttons, where a narrow window does not fold it away.
    m_pageLabel = new QLabel(this);
    toolbar->addWidget(m_pageLabel);
    toolbar->addSeparator();
    add("Configurar impressora", "printerSetup", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
        &PreviewWindow::printerSetup);
    add("Imprimir", "print", QKeySequence(Qt::CTRL | Qt::Key_P), &PreviewWindow::print);
    add("Salvar", "save", QKeySequence(Qt::CTRL | Qt::Key_S), &PreviewWindow::savePreparedReport);
    add("Abrir", "load", QKeySequence(Qt::CTRL | Qt::Key_O), &PreviewWindow::loadPreparedReport);
    add("Exportar", "export", QKeySequence(Qt::CTRL | Qt::Key_E), &PreviewWindow::exportReport);
    toolbar->addSeparator();
    add("Fechar", "close", QKeySequence(Qt::Key_Escape), &QWidget::close);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView(m_scroll);
    m_scroll->setWidget(m_view);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    layout->addWidget(m_scroll);
    // Large enough to read a page, small enough that the window and its frame fit the screen.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    resize(screen ? QSize(1000, 740).boundedTo(screen->availableGeometry().size() - kFrameRoom)
                  : QSize(1000, 740));
    setFocusProxy(m_scroll);
    showPage(0);
}

PreviewWindow::~PreviewWindow() = default;

double PreviewWindow::zoomFactor() const {
    const QSizeF size = m_pages.isEmpty() ? QSizeF(210, 297) : m_pages[m_current].sizeMm;
    const double screenDotsPerMm = logicalDpiX() / 25.4;
    const QSize area = m_scroll->viewport()->size() - QSize(8, 8);
    switch (m_zoom) {
    case Zoom::Actual:
        return 1.0;
    case Zoom::PageWidth: {
        // A page as wide as the view is taller than it: leave room for the vertical scroll bar it brings.
        const QScrollBar* bar = m_scroll->verticalScrollBar();
        const int width =
            area.width() - (bar->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        return std::max(0.1, width / (size.width() * screenDotsPerMm));
    }
    case Zoom::FitPage:
        return std::max(0.1, std::min(area.width() / (size.width() * screenDotsPerMm),
                                      area.height() / (size.height() * screenDotsPerMm)));
    }
    return 1.0;
}

void PreviewWindow::updateView() {
    m_view->setPage(m_pages.isEmpty() ? nullptr : &m_pages[m_current], zoomFactor() * logicalDpiX() / 25.4);
    m_pageLabel->setText(
        QString("  Página %1 de %2").arg(m_pages.isEmpty() ? 0 : m_current + 1).arg(m_pages.size()));
}

void PreviewWindow::showPage(int index) {
    m_current = m_pages.isEmpty() ? 0 : std::clamp(index, 0, int(m_pages.size()) - 1);
    updateView();
    m_scroll->verticalScrollBar()->setValue(0);
}

void PreviewWindow::firstPage() {
    showPage(0);
}
void PreviewWindow::previousPage() {
    showPage(m_current - 1);
}
void PreviewWindow::nextPage() {
    showPage(m_current + 1);
}
void PreviewWindow::lastPage() {
    showPage(int(m_pages.size()) - 1);
}

void PreviewWindow::setZoom(Zoom zoom) {
    m_zoom = zoom;
    updateView();
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scroll area takes its new size only after this event: fit the page once it has.
    QTimer::singleShot(0, this, &PreviewWindow::updateView);
}

void PreviewWindow::printerSetup() {
    // The dialog resets its printer to a queue as it is made.
    const QString pdfFile =
        m_setup.outputFormat() == QPrinter::PdfFormat ? m_setup.outputFileName() : QString();
    QPrintDialog dialog(&m_setup, this);
    dialog.setObjectName(QStringLiteral("PrinterDialog"));
    dialog.setWindowTitle(QStringLiteral("Configurar impressora"));
    platform::CurrentPrinter::prepareDialog(dialog, pdfFile);
    if (dialog.exec() == QDialog::Accepted) {
        m_setUp = true;
    } else if (!pdfFile.isEmpty()) {
        m_setup.setOutputFormat(QPrinter::PdfFormat);
        m_setup.setOutputFileName(pdfFile);
    }
}

// The queue or the PDF file of the printer setup; a PDF file named without a file (the dialog
// offers a folder) is asked for. False when the user gives none.
bool PreviewWindow::setUpFromSetup(QPrinter& printer) {
    printer.setDocName(windowTitle());
    printer.setCopyCount(m_setup.copyCount());
    printer.setCollateCopies(m_setup.collateCopies());
    printer.setColorMode(m_setup.colorMode());
    printer.setDuplex(m_setup.duplex());
    printer.setPageOrder(m_setup.pageOrder());
    if (m_setup.outputFormat() != QPrinter::PdfFormat) {
        printer.setPrinterName(m_setup.printerName());
        return true;
    }
    QString file = m_setup.outputFileName();
    const QFileInfo info(file);
    if (file.isEmpty() || info.isDir() || !info.dir().exists())
        file = platform::CurrentPrinter::askPdfFile(m_dialogs, windowTitle());
    if (file.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    return true;
}

void PreviewWindow::print() {
    // A printer of the job's own: one whose job failed to begin refuses every change after it.
    QPrinter printer(QPrinter::HighResolution);
    const bool ready =
        m_setUp ? setUpFromSetup(printer) : m_runPrinter.setUpJob(printer, m_dialogs, windowTitle());
    if (!ready) return;
    try {
        printPages(m_pages, printer);
    } catch (const data::DataError& e) {
        m_dialogs.error(e.message());
    }
}

void PreviewWindow::savePreparedReport() {
    const QString path = m_dialogs.saveFileName("Salvar relatório", kPreparedFilter);
    if (path.isEmpty()) return;
    try {
        savePrepared(m_pages, path);
    } catch (const data::DataError& e) {
        m_dialogs.error(e.message());
    }
}

void PreviewWindow::loadPreparedReport() {
    const QString path = m_dialogs.openFileName("Abrir relatório", kPreparedFilter);
    if (path.isEmpty()) return;
    try {
        m_pages = loadPrepared(path);
        showPage(0);
    } catch (const data::DataError& e) {
        m_dialogs.error(e.message());
    }
}

namespace {

// The format and file of an export: an extension of a known format typed with the name decides;
// otherwise the type chosen in the dialog does, and its extension is added to the name.
std::pair<ExportFormat, QString> exportTarget(const QString& typed, const QString& chosenFilter) {
    if (const auto typedFormat = exportFormatFromName(QFileInfo(typed).suffix()))
        return {*typedFormat, typed};
    // "Texto separado por vírgulas (*.csv)": the first pattern names the extension.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch match = pattern.match(chosenFilter);
    const std::optional<ExportFormat> chosen =
        match.hasMatch() ? exportFormatFromName(match.captured(1)) : std::nullopt;
    if (!chosen) return {ExportFormat::Text, typed};
    return {*chosen, typed + '.' + match.captured(1)};
}

} // namespace

void PreviewWindow::exportReport() {
    QString chosenFilter;
    const QString typed = m_dialogs.saveFileName("Exportar relatório", kExportFilter, &chosenFilter);
    if (typed.isEmpty()) return;
    const auto [format, path] = exportTarget(typed, chosenFilter);
    try {
        exportPages(m_pages, format, path, m_clock);
    } catch (const data::DataError& e) {
        m_dialogs.error(e.message());
    }
}

} // namespace brasalis::reports
