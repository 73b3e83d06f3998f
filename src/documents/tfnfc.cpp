/*
 * Window over the NFE table for the current entry's complementary invoices. The constructor lays
 * out the fields bound to NFE columns, the complement-kind radio group, the buttons and the
 * navigator. It then wires the field rules and calls prepare, which positions on the entry's first
 * invoice or starts one. Until prepare has run (m_prepared), the include, issue and cancel actions
 * do nothing. Issuing either prints the complement lines and posts, or, for an electronic setup,
 * posts and hands the number to the electronic emission while the status bar shows progress.
 * Closing discards any unsaved edit and releases the tables.
 */
#include "documents/tfnfc.h"

#include "documents/complementaryinvoice.h"
#include "documents/complementemission.h"
#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/navigator.h"
#include "forms/window.h"
#include "invoicing/emitterhandoff.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace brasalis::documents {

using forms::DbNavigator;

TFNFC::TFNFC(shell::AppContext& context, QWidget* parent)
    : DocumentWindow(context, context.dm.NFE(), parent) {
    setObjectName(QStringLiteral("TFNFC"));
    setWindowTitle(QStringLiteral("Emissão da NFC"));
    // Read once here; an empty series makes prepare disable the whole window.
    m_series = context.dm.settings().serie.trimmed();

    auto* layout = new QVBoxLayout(this);
    auto* head = new QGroupBox(this);
    head->setObjectName(QStringLiteral("Nota"));
    auto* hg = new QGridLayout(head);
    // clang-format off
    m_fieldTable.place(head, hg, {
        {.caption = QStringLiteral("Numero"), .column = "Nro_nfe", .chars = 8},
        {.caption = QStringLiteral("Série"), .column = "Serie", .col = 1, .chars = 4},
        {.caption = QStringLiteral("Data"), .column = "Dat_nfe", .col = 2, .chars = 10},
    });
    // clang-format on
    layout->addWidget(head);

    auto* kind = new QGroupBox(QStringLiteral("Tipo Complemento"), this);
    kind->setObjectName(QStringLiteral("TipoComplemento"));
    auto* kl = new QHBoxLayout(kind);
    QList<QPair<QAbstractButton*, QVariant>> kinds;
    for (const auto& [caption, value] :
         QList<std::pair<QString, QString>>{{QStringLiteral("&Normal"), "N"},
                                            {QStringLiteral("&Valor"), "V"},
                                            {QStringLiteral("&Quantidade"), "Q"},
                                            {QStringLiteral("&Imposto"), "I"}}) {
        auto* b = new QRadioButton(caption, kind);
        b->setObjectName(QStringLiteral("Tipo") + value);
        kl->addWidget(b);
        kinds << qMakePair(static_cast<QAbstractButton*>(b), QVariant(value));
    }
    m_kind = new forms::FieldRadio(kind, kinds, m_table, "TIPO_COMPLEMENTO_NFE", m_dialogs, this);
    m_fieldTable.bindings().insert("TIPO_COMPLEMENTO_NFE", m_kind);
    layout->addWidget(kind);

    auto* values = new QGroupBox(this);
    values->setObjectName(QStringLiteral("Valores"));
    auto* vg = new QGridLayout(values);
    // clang-format off
    m_fieldTable.place(values, vg, {
        {.caption = QStringLiteral("VR. m3"), .column = "Vlr_m3", .chars = 12},
        {.caption = QStringLiteral("Seg. Social"), .column = "Vlr_inss", .col = 1, .chars = 12},
        {.caption = QStringLiteral("Vr. Total"), .column = "Vlr_total", .col = 2, .chars = 12},
        {.caption = QStringLiteral("Valor ICMS"), .column = "Vlr_icms", .col = 3, .chars = 12},
    });
    // clang-format on
    layout->addWidget(values);

    auto* obs = new QGroupBox(QStringLiteral("Observações"), this);
    obs->setObjectName(QStringLiteral("Observacoes"));
    auto* og = new QGridLayout(obs);
    // Five observation lines, Obs1 to Obs5, one per grid row.
    for (int i = 1; i <= 5; ++i)
        og->addWidget(m_fieldTable.make(obs, {.column = QStringLiteral("Obs%1").arg(i), .chars = 50})->edit(),
                      i - 1, 0);
    layout->addWidget(obs);

    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](const QString& caption, const QString& name, std::function<void()> action) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, std::move(action));
        return b;
    };
    // The tab order follows the layout: key fields, the four kinds, the values and observations,
    // then the buttons. The navigator is left out, and "&incluir NFC" comes last, after it.
    QList<QWidget*> order;
    for (const char* column : {"Nro_nfe", "Serie", "Dat_nfe"})
        order << binding(column)->widget();
    order << kinds.first().first << kinds[1].first << kinds[2].first << kinds[3].first;
    for (const char* column :
         {"Vlr_m3", "Vlr_inss", "Vlr_total", "Vlr_icms", "Obs1", "Obs2", "Obs3", "Obs4", "Obs5"})
        order << binding(column)->widget();
    order << addButton(QStringLiteral("&Emitir NFC"), QStringLiteral("EmitirNFC"), [this] { emitir(); });
    order << addButton(QStringLiteral("&Cancelar NFC"), QStringLiteral("CancelarNFC"),
                       [this] { cancelar(); });
    order << addButton(QStringLiteral("&Sair"), QStringLiteral("Sair"), [this] { close(); });
    buttons->addStretch();
    m_navigator = new DbNavigator(m_dialogs, this);
    m_navigator->setObjectName(QStringLiteral("Navigator"));
    m_navigator->setVisibleButtons(
        {DbNavigator::First, DbNavigator::Prior, DbNavigator::Next, DbNavigator::Last});
    m_navigator->setDataset(&m_table);
    buttons->addWidget(m_navigator);
    order << addButton(QStringLiteral("&incluir NFC"), QStringLiteral("IncluirNFC"), [this] { incluir(); });
    layout->addLayout(buttons);

    m_status = new QStatusBar(this);
    m_statusText = new QLabel(m_status);
    m_statusText->setObjectName(QStringLiteral("StatusText"));
    m_status->addWidget(m_statusText, 1);
    m_progress = new QProgressBar(m_status);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(200);
    m_progress->hide(); // shown while an electronic emission runs
    m_status->addPermanentWidget(m_progress);
    layout->addWidget(m_status);
    setTabOrderOf(order);

    wireRules();
    prepare();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
}

// Only the number and date are toggled; the series keeps its state either way.
void TFNFC::setKeyFieldsEnabled(bool enabled) {
    binding("Nro_nfe")->widget()->setEnabled(enabled);
    binding("Dat_nfe")->widget()->setEnabled(enabled);
}

// The entry's first invoice as it stands, or a new one when the entry has none.
void TFNFC::prepare() {
    if (m_series.isEmpty()) {
        m_dialogs.warning(kSeriesMissing);
        // Without a series no invoice can be numbered: the window can only be left.
        for (QWidget* w : findChildren<QGroupBox*>())
            w->setEnabled(false);
        // These lookups rely on the object names given in the constructor. m_prepared stays false,
        // so each action also returns early.
        for (const char* name : {"EmitirNFC", "CancelarNFC", "IncluirNFC"})
            findChild<QPushButton*>(name)->setEnabled(false);
        m_navigator->setEnabled(false);
        return;
    }
    // Fresh NFE and Parametro leases are taken before they are read; the entry set is only read.
    leaseFresh(m_context.dm.NFE());
    leaseFresh(m_context.dm.Parametro());
    data::Dataset& entry = m_context.dm.Ent_carvao();
    guard([&] {
        // With no open table or no current entry, nothing is positioned. m_prepared is still set
        // below, whatever the guard reports.
        if (!m_table.isOpen() || !entry.isOpen() || entry.isEmpty()) return;
        // An existing invoice is stored, so its number and date are locked.
        if (!m_table.isEmpty()) {
            m_table.first();
            setKeyFieldsEnabled(false);
            return;
        }
        // A new invoice of the series is started for the entry; its number and date stay editable.
        startEntryInvoice(m_table, entry, m_series);
        setKeyFieldsEnabled(true);
    });
    m_prepared = true;
    binding("Nro_nfe")->widget()->setFocus(Qt::OtherFocusReason);
}

void TFNFC::wireRules() {
    data::Dataset& n = m_table;
    const QSqlDatabase db = m_context.dm.database();

    // Leaving the date copies it into the due date, but only while the row is in edit.
    onLeft("Dat_nfe", [this, &n] {
        if (n.isEditing()) guard([&] { n.setValue("Data_Vencto", n.value("Dat_nfe")); });
    });
    // Entering the withholding field computes it from the entry and the person social-security
    // rate read from the database.
    onEntered("Vlr_inss", [this, &n, db] {
        if (!n.isEditing()) return;
        guard(
            [&] { enterComplementWithholding(n, m_context.dm.Ent_carvao(), personSocialSecurityRate(db)); });
    });
    // Leaving the withholding recomputes Vlr_total from the value per m3 and the withholding.
    onLeft("Vlr_inss", [this, &n] {
        if (!n.isEditing()) return;
        guard([&] {
            n.setValue("Vlr_total",
                       complementTotal(n.field("Vlr_m3").asFloat(), n.field("Vlr_inss").asFloat()));
        });
    });
    // ICMS is filled only when the entry carries it and the model gives a computation. Unlike the
    // rules above, this one puts the row into edit itself, then sets both the base and the ICMS.
    onEntered("Vlr_icms", [this, &n] {
        if (!complementCarriesIcms(m_context.dm.Ent_carvao())) return;
        const auto icms = complementIcms(modeloNf(), n.field("Vlr_total").asFloat());
        if (!icms) return;
        guard([&] {
            if (!n.isEditing()) n.edit();
            n.setValue("Vr_base_iocms", icms->base);
            n.setValue("Vlr_icms", icms->icms);
        });
    });
    // A row the navigator shows is stored: its number and date stay as they are.
    connect(m_navigator, &DbNavigator::clicked, this, [this] { setKeyFieldsEnabled(false); });
}

void TFNFC::incluir() {
    if (!m_prepared) return;
    if (!forms::Binding::commitFocused(this)) return;
    data::Dataset& entry = m_context.dm.Ent_carvao();
    // The row shown is the entry's own invoice, still to be numbered: a complement has nothing to follow.
    bool stored = true;
    // A row in Insert with no stored rows is the invoice prepare started, and it is not yet
    // stored. Every other state counts as stored. A failed check returns without any warning.
    if (!guard([&] { stored = m_table.state() != data::DatasetState::Insert || m_table.recordCount() > 0; }))
        return;
    if (!stored) {
        m_dialogs.warning(kEntryWithoutInvoice);
        forms::FocusFlow::focusQuietly(binding("Nro_nfe")->widget());
        return;
    }
    const bool done = guard([&] {
        // The complement is dated from the clock's today. Focus moves to the number only when the
        // start succeeded.
        startComplement(m_table, entry, m_series, m_context.services.clock.today());
        setKeyFieldsEnabled(true);
    });
    if (done) forms::FocusFlow::focusQuietly(binding("Nro_nfe")->widget());
}

void TFNFC::emitir() {
    if (!m_prepared || !m_table.isOpen() || m_table.isEmpty()) return;
    if (!forms::Binding::commitFocused(this)) return;
    data::Dataset& entry = m_context.dm.Ent_carvao();
    const QSqlDatabase db = m_context.dm.database();
    bool zeroed = false;
    QString refusal;
    // Validation runs first, and a non-empty refusal stops the issue. Only a passing row is
    // prepared, and preparation reports whether the ICMS was zeroed, which is warned below.
    if (!guard([&] {
            refusal = computeComplementForIssue(m_table, entry, personSocialSecurityRate(db), modeloNf());
            if (refusal.isEmpty())
                zeroed = prepareComplementForIssue(m_table, entry,
                                                   classForestTax(db, entry.field("DES_CLASSE").asString()));
        }))
        return;
    if (!refusal.isEmpty()) {
        m_dialogs.warning(refusal);
        QWidget* total = binding("Vlr_total")->widget();
        // Focus moves to the total only when that field is enabled.
        if (total->isEnabled()) forms::FocusFlow::focusQuietly(total);
        return;
    }
    if (zeroed) m_dialogs.warning(kMgIcmsZeroed);
    // The number is read before posting, because emitElectronic finds the issued row again by it.
    const int number = m_table.field("Nro_nfe").asInteger();

    data::Dataset& par = m_context.dm.Parametro();
    // Electronic issue needs a Parametro row whose NFE field, trimmed, is exactly "Sim". An empty
    // Parametro means printing.
    const bool electronic = !par.isEmpty() && par.field("NFE").asString().trimmed() == QLatin1String("Sim");
    if (!electronic) {
        // The printed path adjusts the row, builds the lines and prints them only when there are
        // some. It posts even when nothing was printed. The window closes only if every step
        // succeeded.
        const bool printed = guard([&] {
            adjustForPrinting(m_table);
            const QStringList lines = complementLines(
                modeloNf(), ComplementPrint::from(m_table, entry, db, personSocialSecurityRate(db),
                                                  m_context.services.clock.today()));
            if (!lines.isEmpty())
                m_context.services.printer.print(lines, QStringLiteral("Courier New"), kComplementPointSize);
            m_table.post();
        });
        if (printed) close();
        return;
    }
    // Only kind "V" goes electronic. Any other kind gets a message and is not posted.
    if (m_table.field("TIPO_COMPLEMENTO_NFE").asString().trimmed() != QLatin1String("V")) {
        m_dialogs.information(kOnlyValueComplementsElectronic);
        return;
    }
    // The complement is posted before emission; a failed post stops here.
    if (!guard([&] { m_table.post(); })) return;
    if (emitElectronic(number)) close();
}

// repaint draws the label at once, so each step's text shows before control returns to the event
// loop.
void TFNFC::showStep(const QString& text) {
    m_statusText->setText(text);
    m_statusText->repaint();
}

bool TFNFC::emitElectronic(int number) {
    const QString serie = m_table.field("Serie").asString();
    // The complement just stored is the row issued, whatever row the set stood on.
    guard([&] {
        // The scan runs from the first row until the number matches. When no row matches, the set
        // is left at eof.
        m_table.first();
        while (!m_table.eof() && m_table.field("Nro_nfe").asInteger() != number)
            m_table.next();
    });
    // The bar runs from 0 to 6 and starts at 1. A step above 6 is clamped, so step 8 shows as 6.
    m_progress->setRange(0, 6);
    m_progress->setValue(1);
    m_progress->show();
    QString status;
    const bool done = guard([&] {
        status = emitComplement(m_context, serie, number, [this](int step, const QString& text) {
            showStep(text);
            m_progress->setValue(std::min(step, 6));
        });
    });
    // Status text and progress are cleared whether the emission succeeded or not.
    showStep(QString());
    m_progress->setValue(0);
    m_progress->hide();
    if (!done) return false;
    // Only status "0" gets the kEmitted message. Any other status still returns true, and the
    // window closes.
    if (status == QLatin1String("0")) m_dialogs.information(invoicing::kEmitted);
    return true;
}

void TFNFC::cancelar() {
    if (!m_prepared || !m_table.isOpen() || m_table.isEmpty()) return;
    if (!m_dialogs.question(kConfirmCancel)) return;
    // Once confirmed, an unposted insert is only cancelled and a stored row is deleted. The window
    // closes even when the guard failed.
    guard([&] {
        if (m_table.state() == data::DatasetState::Insert)
            m_table.cancel();
        else
            m_table.remove();
    });
    close();
}

void TFNFC::closeEvent(QCloseEvent* event) {
    // Unsaved changes go with the window: issuing and moving to another row are what store a row.
    guard([&] {
        if (m_table.isOpen() && m_table.isEditing()) m_table.cancel();
    });
    // Tables are released after the cancel, and the close is always accepted.
    releaseTables();
    event->accept();
}

} // namespace brasalis::documents
