/*
 * A window for filling in, issuing and cancelling the current entry's invoice. The constructor
 * opens the tables through m_invoice, builds the form with value fields bound to the invoices
 * dataset by m_fieldTable, wires the field rules, and prepares the invoice once. Until that
 * preparation succeeds (m_prepared), the rules and buttons do nothing. Entering or leaving bound
 * fields runs m_invoice's computations and checks, and the GCA group shows the guide found for
 * Nro_guia. Issue posts the invoice, locks its values and hands it to EntryEmission, and every
 * accepted close ends by closing the tables. Data calls go through guard, and a false result from
 * it makes the caller stop there.
 */
#include "invoicing/tfnfiscal.h"

#include "common/error.h"
#include "data/tdm.h"
#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "forms/window.h"
#include "shell/placeholderwindow.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace brasalis::invoicing {

using data::Dataset;

namespace {

// The fixed items of every guide list; showGuide appends a guide's value that is not among them.
const QStringList kGuideLists{QStringLiteral("APEF"), QStringLiteral("DCC"), QStringLiteral("IBAMA"),
                              QStringLiteral("PROMOTORIA")};

// The value fields of a stored invoice: only the series and the observations stay editable.
const QStringList kLockedWhenStored{"Nro_nfe", "Dat_nfe",  "Nro_guia",  "Nro_selo", "CFOP",       "Qtd_m3",
                                    "Vlr_m3",  "Vlr_inss", "Vlr_total", "Vlr_icms", "Data_Vencto"};

// Bottom-aligned so each caption sits right above the field in the grid row below it.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    return label;
}

} // namespace

// m_fieldTable is given m_invoice's invoices dataset, so it depends on m_invoice being initialised
// before it.
TFNFiscal::TFNFiscal(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs),
      m_invoice(context.dm), m_writer(interchangeWriter(context)),
      m_fieldTable(this, m_invoice.invoices(), m_dialogs) {
    setObjectName(QStringLiteral("TFNFiscal"));
    setWindowTitle(QStringLiteral("Emissão da NFE"));
    // A failure to open the tables is reported, and construction still goes on to build the form.
    guard([this] { m_invoice.openTables(); });
    buildForm();
    wireRules();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    // Preparation comes last because it fills, disables and focuses the widgets made by buildForm.
    prepare();
}

TFNFiscal::~TFNFiscal() = default;

bool TFNFiscal::guard(const std::function<void()>& action) {
    return forms::guard(m_dialogs, action);
}

forms::FieldEdit* TFNFiscal::binding(const QString& column) const {
    return m_fieldTable.edit(column);
}

// Index -1 leaves the list blank until showGuide selects a guide's value.
QComboBox* TFNFiscal::addGuideList(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(kGuideLists);
    box->setCurrentIndex(-1);
    // Taken from the guide found, never typed here.
    box->setEnabled(false);
    return box;
}

// Each bound field is made by m_fieldTable.make under its column name, which is how
// binding(column) finds it later. The field helper puts captions in even grid rows and edits in
// the odd row below: field(1, 2, …) places its caption at row 2 and its edit at row 3, column 2.
void TFNFiscal::buildForm() {
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 0);

    m_producer = new QLabel(this);
    m_producer->setObjectName(QStringLiteral("Nom_produtor"));
    QFont bold = m_producer->font();
    bold.setBold(true);
    m_producer->setFont(bold);
    main->addWidget(m_producer);

    auto* values = new QGridLayout;
    const auto field = [&](int row, int col, const QString& text, const QString& column, int chars) {
        values->addWidget(caption(text, this), row * 2, col);
        values->addWidget(m_fieldTable.make(this, {.column = column, .chars = chars})->edit(), row * 2 + 1,
                          col);
    };
    field(0, 0, QStringLiteral("Numero"), "Nro_nfe", 10);
    field(0, 1, QStringLiteral("Data"), "Dat_nfe", 10);
    field(0, 2, QStringLiteral("Qtd (m3)"), "Qtd_m3", 10);
    field(0, 3, QStringLiteral("Valor (m3)"), "Vlr_m3", 12);
    field(1, 0, QStringLiteral("Seg. Social"), "Vlr_inss", 12);
    field(1, 1, QStringLiteral("Total"), "Vlr_total", 14);
    field(1, 2, QStringLiteral("Valor ICMS"), "Vlr_icms", 12);
    field(1, 3, QStringLiteral("Data Vencto"), "Data_Vencto", 10);
    // The empty fifth column takes the spare width, so the four value columns keep their size on
    // the left.
    values->setColumnStretch(4, 1);
    main->addLayout(values);

    auto* gca = new QGroupBox(QStringLiteral("GCA"), this);
    gca->setObjectName(QStringLiteral("GCA"));
    m_guideGroup = gca;
    auto* gg = new QGridLayout(gca);
    m_includeGuide = new QPushButton(QStringLiteral("Inclui guia"), gca);
    m_includeGuide->setObjectName(QStringLiteral("IncluiGuia"));
    gg->addWidget(m_includeGuide, 1, 0);
    gg->addWidget(caption(QStringLiteral("Guia"), gca), 0, 1);
    gg->addWidget(m_fieldTable.make(gca, {.column = "Nro_guia", .chars = 10})->edit(), 1, 1);
    gg->addWidget(caption(QStringLiteral("Selo"), gca), 0, 2);
    gg->addWidget(m_fieldTable.make(gca, {.column = "Nro_selo", .chars = 10})->edit(), 1, 2);
    m_authorization = addGuideList(gca, QStringLiteral("Tipo_Autorizacao"));
    m_guideState = new QLineEdit(gca);
    m_guideState->setObjectName(QStringLiteral("COD_UF"));
    m_guideState->setReadOnly(true);
    m_guideState->setFocusPolicy(Qt::NoFocus);
    m_guideState->setMaximumWidth(m_guideState->fontMetrics().averageCharWidth() * 4 + 12);
    m_gcaGc = new QLineEdit(gca);
    m_gcaGc->setObjectName(QStringLiteral("Nro_GCA_GC"));
    m_gcaGc->setReadOnly(true);
    m_gcaGc->setFocusPolicy(Qt::NoFocus);
    m_transportDoc = addGuideList(gca, QStringLiteral("Tipo_Doc_Transporte"));
    m_issuer = addGuideList(gca, QStringLiteral("Orgao_Expedidor"));
    // Each caption is named after its widget plus "Caption", and showGuide uses that name to hide
    // or show the caption together with the widget.
    const QList<QPair<QString, QWidget*>> guideFields{{QStringLiteral("Tipo Autorização"), m_authorization},
                                                      {QStringLiteral("Estado"), m_guideState},
                                                      {QStringLiteral("Gca-GC"), m_gcaGc},
                                                      {QStringLiteral("Docto Transporte"), m_transportDoc},
                                                      {QStringLiteral("Orgão Expedidor"), m_issuer}};
    for (int i = 0; i < guideFields.size(); ++i) {
        QLabel* label = caption(guideFields[i].first, gca);
        label->setBuddy(guideFields[i].second);
        label->setObjectName(guideFields[i].second->objectName() + QStringLiteral("Caption"));
        gg->addWidget(label, 2, i);
        gg->addWidget(guideFields[i].second, 3, i);
    }
    gg->setColumnStretch(5, 1);
    main->addWidget(gca);

    auto* obs = new QGroupBox(QStringLiteral("Observações"), this);
    obs->setObjectName(QStringLiteral("Observacoes"));
    m_observations = obs;
    auto* ol = new QVBoxLayout(obs);
    ol->setSpacing(2);
    for (int i = 1; i <= 5; ++i)
        ol->addWidget(m_fieldTable.make(obs, {.column = QStringLiteral("Obs%1").arg(i), .chars = 50})->edit(),
                      0, Qt::AlignLeft);
    main->addWidget(obs);

    auto* bottom = new QHBoxLayout;
    m_issue = new QPushButton(QStringLiteral("&Emitir NFE"), this);
    m_issue->setObjectName(QStringLiteral("Emitir"));
    m_cancel = new QPushButton(QStringLiteral("&Cancelar NFE"), this);
    m_cancel->setObjectName(QStringLiteral("Cancelar"));
    m_exit = new QPushButton(QStringLiteral("&Sair"), this);
    m_exit->setObjectName(QStringLiteral("Sair"));
    bottom->addWidget(m_issue);
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_exit);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("Série"), this));
    QLineEdit* serie = m_fieldTable.make(this, {.column = "Serie", .chars = 4})->edit();
    // Series and CFOP are held to their minimum width so the stretch before them takes the rest of
    // the row.
    serie->setMaximumWidth(serie->minimumWidth());
    bottom->addWidget(serie);
    bottom->addWidget(new QLabel(QStringLiteral("CFOP"), this));
    QLineEdit* cfop = m_fieldTable.make(this, {.column = "CFOP", .chars = 6})->edit();
    cfop->setMaximumWidth(cfop->minimumWidth());
    bottom->addWidget(cfop);
    main->addLayout(bottom);

    m_statusBar = new QStatusBar(this);
    m_status = new QLabel(m_statusBar);
    m_status->setObjectName(QStringLiteral("Status"));
    m_progress = new QProgressBar(m_statusBar);
    m_progress->setObjectName(QStringLiteral("Progresso"));
    m_progress->setVisible(false);
    m_statusBar->addWidget(m_status, 1);
    m_statusBar->addWidget(m_progress, 1);
    main->addWidget(m_statusBar);

    // Tab runs through the eight value fields, the guide button, guide and seal, the five
    // observations, the three buttons, then series and CFOP. setTabOrder chains each pair in that
    // list.
    QList<QWidget*> order;
    for (const char* column :
         {"Nro_nfe", "Dat_nfe", "Qtd_m3", "Vlr_m3", "Vlr_inss", "Vlr_total", "Vlr_icms", "Data_Vencto"})
        order << binding(column)->widget();
    order << m_includeGuide << binding("Nro_guia")->widget() << binding("Nro_selo")->widget();
    for (int i = 1; i <= 5; ++i)
        order << binding(QStringLiteral("Obs%1").arg(i))->widget();
    order << m_issue << m_cancel << m_exit << serie << cfop;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Computed values are produced when focus enters their field (withholding, total, ICMS). The
// number, total and guide are checked when focus leaves. All rules except the guide and seal ones
// test m_prepared themselves.
void TFNFiscal::wireRules() {
    const auto onEntered = [this](const QString& column, std::function<void()> rule) {
        connect(binding(column), &forms::Binding::entered, this, std::move(rule));
    };
    const auto onLeft = [this](const QString& column, std::function<void()> rule) {
        connect(binding(column), &forms::Binding::left, this, std::move(rule));
    };
    onLeft("Nro_nfe", [this] {
        if (!m_prepared) return;
        bool replaced = false;
        // numberLeft returns true when it replaced the typed number, and only then does focus
        // return to the field.
        guard([&] { replaced = m_invoice.numberLeft(binding("Nro_nfe")->edit()->text()); });
        // The number fetched is shown where it was asked for.
        if (replaced) forms::FocusFlow::focusQuietly(binding("Nro_nfe")->widget());
    });
    onEntered("Vlr_inss", [this] {
        if (m_prepared) guard([this] { m_invoice.computeWithholding(); });
    });
    onEntered("Vlr_total", [this] {
        if (m_prepared) guard([this] { m_invoice.computeTotal(); });
    });
    onLeft("Vlr_total", [this] {
        if (m_prepared) guard([this] { m_invoice.notePriceDifference(); });
    });
    onEntered("Vlr_icms", [this] {
        if (m_prepared) guard([this] { m_invoice.computeIcms(); });
    });
    // guideLeft checks m_prepared itself.
    onLeft("Nro_guia", [this] { guideLeft(); });
    // After the seal come the observations; a move back into the invoice's fields is the user's own.
    connect(binding("Nro_selo"), &forms::Binding::left, this, [this](QWidget* to) {
        // The signal passes the widget taking focus. Focus going to anything outside these fields
        // and outside the observations group is moved to Obs1.
        QList<QWidget*> back{m_includeGuide};
        for (const char* column : {"Nro_nfe", "Dat_nfe", "Qtd_m3", "Vlr_m3", "Vlr_inss", "Vlr_total",
                                   "Vlr_icms", "Data_Vencto", "Nro_guia"})
            back << binding(column)->widget();
        if (!back.contains(to) && !forms::inside(to, m_observations))
            forms::FocusFlow::focusQuietly(binding("Obs1")->widget());
    });

    connect(m_includeGuide, &QPushButton::clicked, this, &TFNFiscal::includeGuide);
    connect(m_issue, &QPushButton::clicked, this, &TFNFiscal::issue);
    connect(m_cancel, &QPushButton::clicked, this, &TFNFiscal::cancelInvoice);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
}

// Done once, when the window opens: a message shown later (a guide not found, a refused CFOP) leaves
// what was typed as it is.
void TFNFiscal::prepare() {
    // The producer's name is shown only when the entries dataset is open and has a row.
    Dataset& e = m_invoice.entries();
    if (e.isOpen() && !e.isEmpty()) m_producer->setText(e.field("Nom_produtor").asString());
    EntryInvoice::Prepared prepared = EntryInvoice::Prepared::NoSeries;
    // Without a series no preparation is attempted, and a failed prepare is treated the same way:
    // both leave Prepared at NoSeries.
    if (m_invoice.series().isEmpty()) {
        m_dialogs.warning(kSeriesMissing);
    } else if (!guard([&] { prepared = m_invoice.prepare(); })) {
        prepared = EntryInvoice::Prepared::NoSeries;
    }
    // NoSeries disables every bound field and button except Exit. Stored locks the value fields
    // and focuses Obs1. Any other result leaves the fields editable and focuses Nro_nfe.
    m_prepared = prepared != EntryInvoice::Prepared::NoSeries;
    if (!m_prepared) {
        // Nothing can be filled in: the window can only be left.
        for (forms::Binding* b : std::as_const(m_fieldTable.bindings()))
            b->widget()->setEnabled(false);
        for (QPushButton* b : {m_includeGuide, m_issue, m_cancel})
            b->setEnabled(false);
        m_exit->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool stored = prepared == EntryInvoice::Prepared::Stored;
    lockStoredValues(stored);
    refreshAll();
    std::optional<Guide> guide;
    if (stored)
        guard([&] {
            // Only a stored invoice has a guide to look up. For a new one showGuide gets no guide
            // and takes the state from the producer.
            guide = m_invoice.findGuide(m_invoice.invoices().field("Nro_guia").value().toLongLong());
        });
    showGuide(guide);
    QWidget* first = stored ? binding("Obs1")->widget() : binding("Nro_nfe")->widget();
    first->setFocus(Qt::OtherFocusReason);
}

// Also called with true after a successful post in issue, so the posted values cannot be edited
// while the invoice is emitted.
void TFNFiscal::lockStoredValues(bool stored) {
    for (const QString& column : kLockedWhenStored)
        binding(column)->widget()->setEnabled(!stored);
    m_includeGuide->setEnabled(!stored);
}

void TFNFiscal::refreshAll() {
    m_fieldTable.refresh();
}

// An empty value selects index -1, which blanks the list. A value not in the list is appended and
// selected: "X" after the four fixed items becomes index 4.
void TFNFiscal::showGuide(const std::optional<Guide>& guide) {
    const auto show = [](QComboBox* box, const QString& value) {
        int index = value.isEmpty() ? -1 : box->findText(value);
        if (index < 0 && !value.isEmpty()) {
            box->addItem(value);
            index = box->count() - 1;
        }
        box->setCurrentIndex(index);
    };
    show(m_authorization, guide ? guide->tipoAutorizacao : QString());
    show(m_transportDoc, guide ? guide->tipoDocTransporte : QString());
    show(m_issuer, guide ? guide->orgaoExpedidor : QString());
    m_guideState->setText(guide ? guide->codUf : QString());
    m_gcaGc->setText(guide ? guide->nroGcaGc : QString());
    // Minas Gerais guides carry an authorization and a GCA; the others a transport document.
    const QString state = guide ? guide->codUf : m_invoice.producerState();
    // For "MG" the authorization and GCA-GC fields and their captions are shown and the transport
    // document and issuer hidden; for any other state the reverse.
    const bool mg = state == QLatin1String("MG");
    for (QWidget* w : {static_cast<QWidget*>(m_authorization), static_cast<QWidget*>(m_gcaGc)}) {
        w->setVisible(mg);
        if (QLabel* l = m_guideGroup->findChild<QLabel*>(w->objectName() + QStringLiteral("Caption")))
            l->setVisible(mg);
    }
    for (QWidget* w : {static_cast<QWidget*>(m_transportDoc), static_cast<QWidget*>(m_issuer)}) {
        w->setVisible(!mg);
        if (QLabel* l = m_guideGroup->findChild<QLabel*>(w->objectName() + QStringLiteral("Caption")))
            l->setVisible(!mg);
    }
}

// Reads the number from the invoices dataset. A 0 does nothing, leaving the guide display as it
// was.
void TFNFiscal::guideLeft() {
    if (!m_prepared) return;
    Dataset& nfe = m_invoice.invoices();
    const qint64 number = nfe.field("Nro_guia").value().toLongLong();
    if (number == 0) return;
    QWidget* guia = binding("Nro_guia")->widget();
    std::optional<Guide> guide;
    bool used = false;
    if (!guard([&] {
            guide = m_invoice.findGuide(number);
            // Whether the guide is used elsewhere is asked only for a guide that was found.
            if (guide) used = m_invoice.guideUsedElsewhere(number);
        }))
        return;
    // An unknown guide is cleared to 0 and the display emptied, and focus goes back to the guide
    // field.
    if (!guide) {
        m_dialogs.warning(kGuideNotFound);
        guard([&] { nfe.setValue("Nro_guia", 0); });
        showGuide(std::nullopt);
        forms::FocusFlow::focusQuietly(guia);
        return;
    }
    // Answering no keeps the guide and shows it. Answering yes clears it like an unknown one.
    if (used && m_dialogs.question(kGuideUsed)) {
        guard([&] { nfe.setValue("Nro_guia", 0); });
        showGuide(std::nullopt);
        forms::FocusFlow::focusQuietly(guia);
        return;
    }
    showGuide(guide);
}

void TFNFiscal::includeGuide() {
    if (!m_prepared) return;
    // The focused edit is committed first, and a refused commit stops the inclusion.
    if (!forms::Binding::commitFocused(this)) return;
    // Only a guide that window registers now replaces the one in the field.
    m_context.dm.setNroUltimaGuia(0);
    QPointer<QWidget> window;
    // Without a TFGca factory, or when its factory throws, a PlaceholderWindow titled "Recebimento
    // de guias" is opened instead.
    guard([&] {
        if (const shell::WindowRegistry::Factory factory =
                shell::WindowRegistry::factory(QStringLiteral("TFGca")))
            window = factory(m_context, this);
    });
    if (!window) window = new shell::PlaceholderWindow(QStringLiteral("Recebimento de guias"), this);
    window->setWindowModality(Qt::ApplicationModal);
    shell::execModal(*window);
    // The QPointer becomes null if the window deleted itself, and deleting null does nothing.
    delete window.data();
    // The guide that window registered, if any; closed without one, the guide typed before stays. Its
    // checks run when the field is left.
    if (m_context.dm.nroUltimaGuia() != 0)
        guard([this] { m_invoice.invoices().setValue("Nro_guia", m_context.dm.nroUltimaGuia()); });
    // Refreshed so the edit shows the dataset's value, whether it is the new guide or the one
    // kept.
    binding("Nro_guia")->refresh();
    std::optional<Guide> guide;
    const qint64 number = m_invoice.invoices().field("Nro_guia").value().toLongLong();
    if (number != 0) guard([&] { guide = m_invoice.findGuide(number); });
    showGuide(guide);
    forms::FocusFlow::focusQuietly(binding("Nro_guia")->widget());
}

// The order is: commit the focused edit, compute (a non-empty refusal stops), check the CFOP,
// post, lock, emit. The window closes only when emission raised nothing. After a failed emission
// it stays open with the posted values locked.
void TFNFiscal::issue() {
    if (!m_prepared) return;
    if (!forms::Binding::commitFocused(this)) return;
    QString refusal;
    if (!guard([&] { refusal = m_invoice.computeForIssue(); })) return;
    // Refreshed before the refusal check, so computed values show even when the issue is refused.
    refreshAll();
    if (!refusal.isEmpty()) {
        m_dialogs.warning(refusal);
        QWidget* total = binding("Vlr_total")->widget();
        // Focus goes to the total only when it is enabled, since a stored invoice has it locked.
        if (total->isEnabled()) forms::FocusFlow::focusQuietly(total);
        return;
    }
    const QString cfop = binding("CFOP")->edit()->text().trimmed();
    if (!m_invoice.cfopAllowed(cfop)) {
        m_dialogs.warning(kInvalidCfop);
        forms::FocusFlow::focusQuietly(binding("CFOP")->widget());
        return;
    }
    if (!guard([&] { m_invoice.post(); })) return;
    lockStoredValues(true);
    const bool done = guard([&] {
        EntryEmission emission(
            m_context, EmitterPrograms::load(m_context.session.installDir, m_context.session.companyName),
            m_writer, this);
        emission.emitInvoice(cfop);
    });
    if (done) close();
}

void TFNFiscal::cancelInvoice() {
    if (!m_prepared) return;
    // Nothing is cancelled without a yes, and the window stays open when cancelling fails.
    if (!m_dialogs.question(kConfirmCancel)) return;
    if (!guard([this] { m_invoice.cancelInvoice(); })) return;
    close();
}

void TFNFiscal::closeEvent(QCloseEvent* event) {
    // m_closing is set once a close has been accepted. A later close event skips the commit and
    // m_invoice.close, which also applies to a window that was never prepared.
    if (m_prepared && !m_closing) {
        if (!forms::Binding::commitFocused(this)) {
            event->ignore();
            return;
        }
        // A refused post (a required field left empty) keeps the window open on what was typed.
        if (!guard([this] { m_invoice.close(binding("Nro_nfe")->edit()->text()); })) {
            event->ignore();
            return;
        }
    }
    m_closing = true;
    // The tables are closed on every accepted close, prepared or not.
    m_invoice.closeTables();
    event->accept();
}

void TFNFiscal::setStatus(const QString& text) {
    m_status->setText(text);
    // repaint paints at once, so the text appears even while a long operation keeps the event loop
    // busy.
    m_status->repaint();
}

void TFNFiscal::setProgress(int value, int maximum) {
    // A maximum of 0 or less hides the bar. setProgress(3, 10) shows it at 3 of 10.
    m_progress->setVisible(maximum > 0);
    if (maximum > 0) {
        m_progress->setRange(0, maximum);
        m_progress->setValue(value);
        m_progress->repaint();
    }
}

} // namespace brasalis::invoicing
