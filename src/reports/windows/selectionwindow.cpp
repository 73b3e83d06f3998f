#include "reports/windows/selectionwindow.h"

#include "common/conversion.h"
#include "common/editmask.h"
#include "data/database.h"
#include "data/tdm.h"
#include "forms/window.h"
#include "reports/engine/export.h"
#include "reports/windows/previewwindow.h"
#include "shell/appcontext.h"
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace brasalis::reports {

namespace {

// The width a title bar needs to show the caption whole beside the window's buttons.
int titleBarWidth(const QString& caption) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int buttons = 3 * QApplication::style()->pixelMetric(QStyle::PM_TitleBarButtonSize);
    return QFontMetrics(font).horizontalAdvance(caption) + buttons + 48;
}

} // namespace

struct SelectionWindow::Private {
    shell::AppContext& context;
    QString className;
    QLineEdit* from = nullptr;
    QLineEdit* to = nullptr;
    QWidget* options = nullptr;
    QPushButton* print = nullptr;
    QPushButton* quit = nullptr;
    bool closeAfterPreview = false;
    QPointer<QWidget> preview;
};

SelectionWindow::SelectionWindow(shell::AppContext& context, const QString& className, const QString& caption,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      d(std::make_unique<Private>(
          Private{context, className, nullptr, nullptr, nullptr, nullptr, nullptr, false, {}})) {
    setObjectName(className);
    setWindowTitle(caption);

    const QString mask = common::toQtInputMask("!99/99/9900;1; ");
    auto* period = new QGroupBox("Periodo", this);
    period->setObjectName("Periodo");
    d->from = new QLineEdit(period);
    d->from->setObjectName("DataIni");
    d->to = new QLineEdit(period);
    d->to->setObjectName("DataFim");
    auto* periodLayout = new QHBoxLayout(period);
    periodLayout->addWidget(d->from);
    periodLayout->addWidget(new QLabel("a", period));
    periodLayout->addWidget(d->to);
    periodLayout->addStretch();
    for (QLineEdit* edit : {d->from, d->to}) {
        edit->setInputMask(mask);
        edit->setFixedWidth(90);
    }
    setPeriod(context.services.clock.today(), context.services.clock.today());

    d->options = new QWidget(this);
    d->options->setObjectName("optionsArea");

    auto* printButton = new QPushButton("Imprimir", this);
    printButton->setObjectName("Imprimir");
    auto* quitButton = new QPushButton("&Sair", this);
    quitButton->setObjectName("Sair");
    d->print = printButton;
    d->quit = quitButton;
    connect(printButton, &QPushButton::clicked, this, &SelectionWindow::print);
    connect(quitButton, &QPushButton::clicked, this, &QWidget::close);
    // Enter goes from field to field; on the last one it prints.
    forms::enterMovesThenPresses(this, printButton);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(quitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(period);
    layout->addWidget(d->options);
    layout->addLayout(buttons);
    // The window is as narrow as its fields, but the caption in its title bar must be read whole.
    layout->addSpacerItem(
        new QSpacerItem(titleBarWidth(caption), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The clerk types the start date over the one shown: masked boxes type in place from the cursor.
    d->from->setFocus(Qt::OtherFocusReason);
    d->from->setCursorPosition(0);
}

SelectionWindow::~SelectionWindow() {
    // The preview goes with this window; this window is not to be closed again by it.
    if (d->preview) disconnect(d->preview, nullptr, this, nullptr);
}

void SelectionWindow::closePreview() {
    if (!d->preview) return;
    disconnect(d->preview, nullptr, this, nullptr);
    d->preview->close();
}

void SelectionWindow::showEvent(QShowEvent* event) {
    // The report's options are added after this frame, so they would come after "&Sair"; the clerk
    // tabs from the period through the options (in the order the report chained them) to the buttons.
    QList<QWidget*> options;
    for (QWidget* w = d->to->nextInFocusChain(); w != d->to; w = w->nextInFocusChain())
        if (d->options->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            options << w;
    QWidget* previous = d->to;
    for (QWidget* w : options) {
        setTabOrder(previous, w);
        previous = w;
    }
    setTabOrder(previous, d->print);
    setTabOrder(d->print, d->quit);
    QWidget::showEvent(event);
}

void SelectionWindow::closeEvent(QCloseEvent* event) {
    closePreview();
    QWidget::closeEvent(event);
}

QWidget* SelectionWindow::optionsArea() const {
    return d->options;
}
QWidget* SelectionWindow::preview() const {
    return d->preview;
}
void SelectionWindow::setCloseAfterPreview(bool close) {
    d->closeAfterPreview = close;
}
shell::AppContext& SelectionWindow::context() const {
    return d->context;
}

void SelectionWindow::setPeriod(const QDate& from, const QDate& to) {
    d->from->setText(common::formatDate(from));
    d->to->setText(common::formatDate(to));
}

void SelectionWindow::setPeriodCaption(const QString& caption) {
    findChild<QGroupBox*>("Periodo", Qt::FindDirectChildrenOnly)->setTitle(caption);
}

void SelectionWindow::print() {
    platform::Dialogs& dialogs = d->context.services.dialogs;
    Period period;
    // The dates are converted with their times, so a bad date names the whole value.
    const std::pair<QLineEdit*, QString> fields[] = {{d->from, " 00:00:00"}, {d->to, " 23:59:59"}};
    for (const auto& [edit, time] : fields) {
        QDateTime converted;
        try {
            converted = common::toDateTime(edit->text().trimmed() + time);
        } catch (const common::ConversionError&) {
        }
        if (!converted.isValid() || edit->text().trimmed().isEmpty()) {
            dialogs.error(QString("'%1' is not a valid date and time").arg(edit->displayText() + time));
            edit->setFocus();
            return;
        }
        (edit == d->from ? period.from : period.to) = converted.date();
    }
    std::optional<QVariantMap> chosen = options ? options() : QVariantMap();
    if (!chosen) return;

    const ReportEntry* entry = ReportRegistry::find(d->className);
    if (!entry) return;
    try {
        ReportInput input;
        input.db = d->context.dm.database();
        input.companyName = companyName(input.db);
        input.period = period;
        input.options = *chosen;
        input.printedAt = d->context.services.clock.now();
        input.settings = d->context.dm.settings();
        ReportRun run = runReport(*entry, input);
        if (!run.report) {
            dialogs.information(run.noDataMessage);
            d->from->setFocus();
            return;
        }
        PageCollector pages;
        layOut(*run.report, pages);
        closePreview();
        // A window of its own, but owned by this one: whatever window this one was opened from,
        // modal or not, the preview takes input, and it goes when this window goes.
        auto* preview =
            new PreviewWindow(pages.pages, run.report->title, dialogs, d->context.services.currentPrinter,
                              d->context.services.clock, this);
        d->preview = preview;
        if (d->closeAfterPreview) connect(preview, &QObject::destroyed, this, &QWidget::close);
        forms::centreOnScreen(*preview);
        preview->show();
    } catch (const data::DataError& e) {
        dialogs.error(e.message());
    }
}

} // namespace brasalis::reports
