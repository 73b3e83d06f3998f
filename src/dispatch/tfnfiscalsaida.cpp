/*
 * TFNFiscalSaida is the exit-invoice window over m_invoice's invoices dataset. The constructor
 * opens the tables, binds the invoice columns and the five observation fields, adds the buttons,
 * wires the keys and the computed fields, and prepares the invoice once. A stored invoice has its
 * kLocked fields disabled. Issuing runs: commit the focused edit, confirm, computeForIssue, check
 * the CFOP, post, print through the picker, close. m_done marks an issue or cancel as finished, so
 * closeEvent does not post or cancel again. m_refused, set when prepare fails, closes the window
 * as soon as it is shown.
 */
#include "dispatch/tfnfiscalsaida.h"

#include "dispatch/exitinvoiceform.h"
#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/window.h"
#include "shell/placeholderwindow.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace brasalis::dispatch {

using data::Dataset;

namespace {

const QString kConfirmIssue = QStringLiteral("Confirma Emissão da Nota Fiscal?");
const QString kConfirmCancel = QStringLiteral("Confirma cancelamento da nota");
const QString kInvalidCfop = QStringLiteral("CFOP Invalido");
// Fields of a stored invoice that no longer change.
const QStringList kLocked{"Nro_nfe", "Dat_nfe", "Nro_guia", "Nro_selo", "Qtd_m3", "Vlr_m3"};

} // namespace

TFNFiscalSaida::TFNFiscalSaida(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs),
      m_invoice(context.dm), m_picker([this](QWidget* parent) {
          // A new chooser is built for every print, from the dialogs and current printer of the
          // services.
          platform::QtPrintChooser chooser(m_context.services.dialogs, m_context.services.currentPrinter);
          return chooser.choose(true, parent);
      }),
      m_fieldTable(this, m_invoice.invoices(), m_dialogs) {
    setObjectName(QStringLiteral("FNFiscalSaida"));
    setWindowTitle(QStringLiteral("Emissão da NFE Saída"));
    guard([this] { m_invoice.openTables(); });

    auto* main = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    // clang-format off
    m_fieldTable.place(this, fields, {
        {.caption = QStringLiteral("Numero"), .column = "Nro_nfe", .chars = 9},
        {.caption = QStringLiteral("Série"), .column = "Serie", .col = 1, .chars = 4},
        {.caption = QStringLiteral("Data Emissão"), .column = "Dat_nfe", .col = 2, .chars = 11},
        {.caption = QStringLiteral("Data Saída"), .column = "Dat_saida", .col = 3, .chars = 11},
        {.caption = QStringLiteral("Hora Saída"), .column = "Hora_saida", .col = 4, .chars = 6},
        {.caption = QStringLiteral("Guia"), .column = "Nro_guia", .row = 2, .chars = 10},
        {.caption = QStringLiteral("Selo"), .column = "Nro_selo", .row = 2, .col = 1, .chars = 10},
        {.caption = QStringLiteral("CFOP"), .column = "CFOP", .row = 2, .col = 2, .chars = 6},
        {.caption = QStringLiteral("Qtd (m3)"), .column = "Qtd_m3", .row = 2, .col = 3, .chars = 9},
        {.caption = QStringLiteral("Valor (m3)"), .column = "Vlr_m3", .row = 2, .col = 4, .chars = 9},
        {.caption = QStringLiteral("Total"), .column = "Vlr_total", .row = 4, .chars = 11},
        {.caption = QStringLiteral("Valor ICMS"), .column = "Vlr_icms", .row = 4, .col = 1, .chars = 10},
        {.caption = QStringLiteral("Vr. Frete"), .column = "Vlr_frete", .row = 4, .col = 2, .chars = 10},
        {.caption = QStringLiteral("Data Vencto"), .column = "Data_Vencto", .row = 4, .col = 3, .chars = 11},
    });
    // clang-format on
    main->addLayout(fields);
    auto* obs = new QGroupBox(QStringLiteral("Observações"), this);
    auto* og = new QGridLayout(obs);
    // Obs1 to Obs5, each about 52 average characters wide.
    for (int i = 1; i <= 5; ++i) {
        QLineEdit* edit = m_fieldTable.make(obs, {.column = QStringLiteral("Obs%1").arg(i)})->edit();
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 52);
        og->addWidget(edit, i - 1, 0);
    }
    main->addWidget(obs);

    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](const QString& caption, const QString& name, void (TFNFiscalSaida::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        // Buttons join the tab order after the fields, in creation order. applyTabOrder is called
        // only after the last button has been added.
        m_fieldTable.tabOrder() << b;
        connect(b, &QPushButton::clicked, this, slot);
    };
    addButton(QStringLiteral("&Emitir NFE"), QStringLiteral("EmitirNFE"), &TFNFiscalSaida::issue);
    addButton(QStringLiteral("&Cancelar NFE"), QStringLiteral("CancelarNFE"), &TFNFiscalSaida::cancelInvoice);
    addButton(QStringLiteral("Inclui guia"), QStringLiteral("IncluiGuia"), &TFNFiscalSaida::includeGuide);
    buttons->addStretch();
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("Sair"));
    sair->setAutoDefault(false);
    connect(sair, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(sair);
    m_fieldTable.tabOrder() << sair;
    main->addLayout(buttons);
    m_fieldTable.applyTabOrder();

    // Return and Enter both issue; Escape asks to cancel the invoice rather than just closing.
    forms::onWindowKey(this, QKeySequence(Qt::Key_Return), [this] { issue(); });
    forms::onWindowKey(this, QKeySequence(Qt::Key_Enter), [this] { issue(); });
    forms::onWindowKey(this, QKeySequence(Qt::Key_Escape), [this] { cancelInvoice(); });

    connect(binding("Nro_guia"), &forms::Binding::left, this, &TFNFiscalSaida::guideLeft);
    // Entering one of these fields runs its computation only when the invoice is open and in edit.
    // The fields are refreshed either way.
    const auto computed = [this](const QString& column, std::function<void()> compute) {
        connect(binding(column), &forms::Binding::entered, this, [this, column, compute] {
            Dataset& nf = m_invoice.invoices();
            if (nf.isOpen() && nf.isEditing()) guard(compute);
            refreshFields();
        });
    };
    computed("Vlr_frete", [this] { m_invoice.computeWithholding(); });
    computed("Vlr_total", [this] { m_invoice.computeTotal(); });
    computed("Vlr_icms", [this] { m_invoice.computeIcms(); });

    // Prepared once, when opened: a message box or another window coming to the front leaves what was
    // typed as it is.
    prepare();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
}

TFNFiscalSaida::~TFNFiscalSaida() = default;

void TFNFiscalSaida::prepare() {
    bool stored = false;
    // A thrown error marks the window as refused; a stored invoice locks its fields.
    m_refused = !guard([&] { stored = m_invoice.prepare(); });
    lockFields(stored);
    refreshFields();
}

void TFNFiscalSaida::lockFields(bool stored) {
    for (const QString& column : kLocked)
        binding(column)->widget()->setEnabled(!stored);
}

void TFNFiscalSaida::refreshFields() {
    m_fieldTable.refresh();
}

void TFNFiscalSaida::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_refused) {
        // The close is queued with a zero timer, so it runs after the show has finished.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    QWidget* first = binding("Nro_nfe")->widget();
    // A stored invoice has its number disabled, so focus starts on the series.
    forms::FocusFlow::focusQuietly(first->isEnabled() ? first : binding("Serie")->widget());
}

void TFNFiscalSaida::guideLeft() {
    Dataset& nf = m_invoice.invoices();
    if (!nf.isOpen() || nf.isEmpty()) return;
    const int guide = nf.field("Nro_guia").asInteger();
    // A guide of 0 means none was typed, and it is not checked.
    if (guide == 0) return;
    QString refusal;
    if (!guard([&] { refusal = m_invoice.guideRefusal(guide); }) || refusal.isEmpty()) return;
    m_dialogs.warning(refusal);
    // A refused guide is reset to 0, shown again, and focus goes back to it.
    guard([&] { nf.setValue("Nro_guia", 0); });
    binding("Nro_guia")->refresh();
    forms::FocusFlow::focusQuietly(binding("Nro_guia")->widget());
}

// Registers guides received with the load; the exit invoice's guide stays what the clerk types in it.
void TFNFiscalSaida::includeGuide() {
    forms::Binding::commitFocused(this);
    // QPointer becomes null if the window is destroyed during the modal run, so the delete below
    // does nothing then.
    QPointer<QWidget> window;
    guard([&] {
        if (const shell::WindowRegistry::Factory factory =
                shell::WindowRegistry::factory(QStringLiteral("TFGca")))
            window = factory(m_context, this);
    });
    // With no TFGca factory, or when building it failed, a placeholder window opens instead.
    if (!window) window = new shell::PlaceholderWindow(QStringLiteral("Recebimento de Guias"), this);
    window->setWindowModality(Qt::ApplicationModal);
    shell::execModal(*window);
    delete window.data();
}

void TFNFiscalSaida::issue() {
    // A focused edit that does not commit stops the issue.
    if (!forms::Binding::commitFocused(this)) return;
    Dataset& nf = m_invoice.invoices();
    if (!nf.isOpen() || nf.isEmpty()) return;
    if (!m_dialogs.question(kConfirmIssue)) return;
    QString refusal;
    if (!guard([&] { refusal = m_invoice.computeForIssue(); })) return;
    refreshFields();
    if (!refusal.isEmpty()) {
        m_dialogs.warning(refusal);
        QWidget* total = binding("Vlr_total")->widget();
        // Focus goes to the total only when its field is enabled.
        if (total->isEnabled()) forms::FocusFlow::focusQuietly(total);
        return;
    }
    // The CFOP is trimmed for the check. The print below is given the text as stored.
    const QString cfop = nf.field("CFOP").asString().trimmed();
    if (!m_invoice.cfopAllowed(cfop)) {
        m_dialogs.warning(kInvalidCfop);
        forms::FocusFlow::focusQuietly(binding("CFOP")->widget());
        return;
    }
    // A failed post leaves the window open with the invoice still in edit.
    if (!guard([&] { nf.post(); })) return;
    // Set before printing and closing, so closeEvent neither posts nor cancels again.
    m_done = true;
    print();
    close();
}

void TFNFiscalSaida::print() {
    const std::optional<platform::PrintTarget> destination = m_picker(this);
    // When the picker is cancelled, the invoice stays posted but is not printed.
    if (!destination) return;
    guard([&] {
        const QStringList lines = exitInvoiceLines(
            exitInvoicePrintFrom(m_context.dm, m_invoice.invoices().field("CFOP").asString()));
        printRaw(*destination, lines, m_context.services.processes);
    });
}

void TFNFiscalSaida::cancelInvoice() {
    if (!m_dialogs.question(kConfirmCancel)) return;
    if (!guard([&] { m_invoice.cancelInvoice(); })) return;
    m_done = true;
    close();
}

void TFNFiscalSaida::closeEvent(QCloseEvent* event) {
    Dataset& nf = m_invoice.invoices();
    // Closing without an issue or cancel while editing: an empty number cancels the invoice, and
    // any other number posts it.
    if (!m_done && nf.isOpen() && nf.isEditing()) {
        forms::Binding::commitFocused(this);
        // The text typed in the number's edit decides, even when commitFocused could not store it.
        const QString number = static_cast<forms::FieldEdit*>(binding("Nro_nfe"))->edit()->text().trimmed();
        if (number.isEmpty()) {
            guard([&] { nf.cancel(); });
        } else if (!guard([&] { nf.post(); })) {
            event->ignore(); // the message said what is missing; the clerk fixes it or empties the number
            return;
        }
    }
    // The tables are closed on every close that is accepted.
    m_invoice.closeTables();
    event->accept();
}

} // namespace brasalis::dispatch
