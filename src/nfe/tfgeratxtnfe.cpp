/*
 * Gathers a batch selection (emitter environment, series, number, issue date and CPF/CNPJ ranges,
 * sale and purchase kinds) and hands it to generateBatch, which writes the interchange files into
 * entryFolder of the install directory. The constructor builds the fields and seeds them from
 * BatchCriteria::withSeries for the configured series. criteria() reads the fields back as they
 * stand. generate() runs the batch inside forms::guard, driving the status label and a six-step
 * progress bar from the batch's step callback. It ends by reporting the folder and invoice count,
 * or kNothingSelected when no invoice matched.
 */
#include "nfe/tfgeratxtnfe.h"

#include "common/editmask.h"
#include "data/tdm.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "forms/window.h"
#include "shell/appcontext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QVBoxLayout>

namespace brasalis::nfe {

namespace {

// A start number equal to this text is not copied into the end field when focus leaves it (see the
// FocusFlow handler below).
const QString kNoNumber = QStringLiteral("0000000000");

// The hourglass for as long as the run lasts, whatever way it ends.
struct BusyCursor {
    // Qt stacks override cursors, so each push must be matched by exactly one restore; tying the
    // restore to the destructor keeps them matched even when generateBatch throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFGeraTxtNFe::TFGeraTxtNFe(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context),
      m_settings(NfeSettings::load(context.session.installDir, context.session.companyName)) {
    setObjectName("TFGeraTxtNFe");
    setWindowTitle("Geração de Arquivo Texto para NFe");
    // Closing, including through "&Sair", destroys the window, so nothing may keep a pointer to it
    // past close.
    setAttribute(Qt::WA_DeleteOnClose);

    // The defaults seed only the text fields: the operation box starts at index 0 ("TE") and both
    // kind boxes start checked.
    const BatchCriteria defaults = BatchCriteria::withSeries(m_settings.serie);
    m_operation = new QComboBox(this);
    m_operation->setObjectName("cbOperacao");
    // criteria() maps the item index to the code (0 "TE", 1 "PA", 2 "PR"), so this order and that
    // mapping must change together.
    m_operation->addItems({"TE - Teste", "PA - Paralelo", "PR - Produção"});

    // A maxLength of 0 leaves Qt's own limit in place; the width is fixed in pixels.
    auto edit = [this](const char* name, const QString& text, int maxLength, int width) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(name);
        if (maxLength > 0) e->setMaxLength(maxLength);
        e->setFixedWidth(width);
        return e;
    };
    m_serieFrom = edit("edSerieIni", defaults.serieFrom, 4, 60);
    m_serieTo = edit("edSerieFim", defaults.serieTo, 4, 60);
    m_numberFrom = edit("edNumeroIni", defaults.numberFrom, 0, 120);
    m_numberTo = edit("edNumeroFim", defaults.numberTo, 0, 120);
    // Only digits and "." can be typed.
    for (QLineEdit* e : {m_numberFrom, m_numberTo})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), e));
    // The masks are set before the default dates are put in, so those texts are entered through
    // the masks.
    const QString dateMask = common::toQtInputMask("!99/99/0000;1;_");
    m_issuedFrom = edit("edEmissaoIni", {}, 0, 100);
    m_issuedTo = edit("edEmissaoFim", {}, 0, 100);
    m_issuedFrom->setInputMask(dateMask);
    m_issuedTo->setInputMask(dateMask);
    m_issuedFrom->setText(defaults.issuedFrom);
    m_issuedTo->setText(defaults.issuedTo);
    // 14 characters is the length of a CNPJ typed as digits only.
    m_taxpayerFrom = edit("edCpfCnpjIni", defaults.taxpayerFrom, 14, 140);
    m_taxpayerTo = edit("edCpfCnpjFim", defaults.taxpayerTo, 14, 140);
    m_sales = new QCheckBox("Venda", this);
    m_sales->setObjectName("ckVenda");
    m_sales->setChecked(true);
    m_purchases = new QCheckBox("Compra", this);
    m_purchases->setObjectName("ckCompra");
    m_purchases->setChecked(true);

    auto* grid = new QGridLayout;
    int row = 0;
    // row is captured by reference and advanced on each call, so every call fills the next grid
    // row; the "a" label and end field go in columns 2 and 3 only for ranges.
    auto line = [&](const QString& caption, QWidget* from, QWidget* to) {
        grid->addWidget(new QLabel(caption, this), row, 0, Qt::AlignRight);
        grid->addWidget(from, row, 1);
        if (to) {
            grid->addWidget(new QLabel("a", this), row, 2, Qt::AlignCenter);
            grid->addWidget(to, row, 3);
        }
        ++row;
    };
    line("Operação :", m_operation, nullptr);
    line("Série :", m_serieFrom, m_serieTo);
    line("Número :", m_numberFrom, m_numberTo);
    line("Emissão :", m_issuedFrom, m_issuedTo);
    line("CPF/CNPJ :", m_taxpayerFrom, m_taxpayerTo);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(m_sales);
    kinds->addWidget(m_purchases);
    kinds->addStretch();
    // The kind boxes span columns 1 to 3 on the row after the last range; column 4 stretches so
    // the fixed-width fields stay packed to the left.
    grid->addLayout(kinds, row, 1, 1, 3);
    grid->setColumnStretch(4, 1);

    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("btOK");
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto* quit = new QPushButton("&Sair", this);
    quit->setObjectName("btSair");
    connect(ok, &QPushButton::clicked, this, &TFGeraTxtNFe::generate);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_status = new QLabel(this);
    m_status->setObjectName("StatusTexto");
    m_status->setMinimumWidth(260);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("Progresso");
    // The range matches the six steps the batch reports (1 to 6), so step 6 fills the bar.
    m_progress->setRange(0, 6);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    status->addWidget(m_status, 1);
    status->addWidget(m_progress, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(status);

    // The chain follows the visual order, field by field, ending on the two buttons.
    setTabOrder(m_operation, m_serieFrom);
    setTabOrder(m_serieFrom, m_serieTo);
    setTabOrder(m_serieTo, m_numberFrom);
    setTabOrder(m_numberFrom, m_numberTo);
    setTabOrder(m_numberTo, m_issuedFrom);
    setTabOrder(m_issuedFrom, m_issuedTo);
    setTabOrder(m_issuedTo, m_taxpayerFrom);
    setTabOrder(m_taxpayerFrom, m_taxpayerTo);
    setTabOrder(m_taxpayerTo, m_sales);
    setTabOrder(m_sales, m_purchases);
    setTabOrder(m_purchases, ok);
    setTabOrder(ok, quit);

    // A number typed as the start is also the end, so one invoice is one field to type.
    connect(&forms::FocusFlow::of(this), &forms::FocusFlow::left, this, [this](QWidget* widget, QWidget*) {
        // Runs only when focus leaves the start number: typing 1234 there sets the end to 1234,
        // and a larger end typed afterwards is kept.
        if (widget == m_numberFrom && m_numberFrom->text() != kNoNumber)
            m_numberTo->setText(m_numberFrom->text());
    });
    forms::FocusFlow::followProgram();
    // Enter generates wherever the cursor stands, as the default button.
    forms::onWindowKey(this, QKeySequence(Qt::Key_Return), [this, ok] {
        // With focus on another push button (such as "&Sair") Enter presses that button; on OK or
        // any field it generates.
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget()); button && button != ok) {
            button->click();
            return;
        }
        generate();
    });

    setMinimumWidth(560);
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    m_operation->setFocus(Qt::OtherFocusReason);
}

BatchCriteria TFGeraTxtNFe::criteria() const {
    BatchCriteria c;
    // Any index other than 0 or 1 gives "PR".
    c.operation = m_operation->currentIndex() == 0 ? "TE" : m_operation->currentIndex() == 1 ? "PA" : "PR";
    c.serieFrom = m_serieFrom->text();
    c.serieTo = m_serieTo->text();
    c.numberFrom = m_numberFrom->text();
    c.numberTo = m_numberTo->text();
    c.issuedFrom = m_issuedFrom->text();
    c.issuedTo = m_issuedTo->text();
    c.taxpayerFrom = m_taxpayerFrom->text();
    c.taxpayerTo = m_taxpayerTo->text();
    c.sales = m_sales->isChecked();
    c.purchases = m_purchases->isChecked();
    return c;
}

void TFGeraTxtNFe::generate() {
    platform::Dialogs& dialogs = m_context.services.dialogs;
    const BatchCriteria selection = criteria();
    // The selection and folder are fixed before the run starts, so nothing typed during it can
    // change them.
    const QString folder = entryFolder(m_context.session.installDir);
    RunResult result;
    // done is false when the guarded block did not complete; the bar is still reset below, and the
    // method then returns without a success message.
    const bool done = forms::guard(dialogs, [&] {
        BusyCursor busy;
        // The files are written without running the event loop: the status bar repaints, and no input
        // re-enters the window meanwhile.
        m_progress->setValue(0);
        m_status->setText("Selecionando NFs!");
        // repaint() paints at once; update() would only schedule a paint that the idle event loop
        // would not perform until the run ended.
        m_status->repaint();
        result = generateBatch(m_context.dm.database(), m_settings, selection, folder,
                               [this](int step, const QString& status) {
                                   m_status->setText(status);
                                   m_progress->setValue(step);
                                   m_status->repaint();
                                   m_progress->repaint();
                               });
    });
    // The reset runs whether the run completed or failed, so the bar never stays part-filled.
    m_progress->setValue(0);
    m_status->clear();
    if (!done) return;
    // A count of 0 means no row was selected and no file was written.
    if (result.invoices == 0) {
        dialogs.information(kNothingSelected);
        return;
    }
    // For 3 invoices this reads "Arquivos da NFe gravados em <folder>: 3 notas."; for 1 it says
    // "nota".
    dialogs.information(QString("Arquivos da NFe gravados em %1: %2 %3.")
                            .arg(QDir::toNativeSeparators(folder))
                            .arg(result.invoices)
                            .arg(result.invoices == 1 ? "nota" : "notas"));
}

} // namespace brasalis::nfe
