/*
 * Builds the packing-list window over a PackingList model: the constructor opens the tables, lays
 * out fields bound to the list dataset (one from the invoice dataset), wires the note and amount
 * rules, prepares the list once and puts focus on the list number. The field table's bindings
 * carry values between widgets and datasets; after a model call the window refreshes the bindings
 * it touched so they show what the model wrote. Every model call goes through guard, which returns
 * false when the action fails so the caller can stop there. "&Sair" saves an edited list that has
 * a number, "Cancelar Romaneio" cancels it, and closeEvent drops any edit still open and closes
 * the tables.
 */
#include "dispatch/tfromaneio.h"

#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/navigator.h"
#include "forms/window.h"
#include "reference/tfempreiteiro.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::dispatch {

using data::Dataset;
using forms::DbNavigator;

namespace {
// Asked by issue after the focused edit is committed and before anything is saved or printed.
const QString kConfirmPrint = QStringLiteral("Confirma Emissão do Romaneio?");
}

// The field table is built on the list dataset; a field whose spec names another table (.table =
// &nf) binds to that dataset instead.
TFRomaneio::TFRomaneio(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs),
      m_list(context.dm), m_fieldTable(this, m_list.lists(), m_dialogs) {
    setObjectName(QStringLiteral("FRomaneio"));
    setWindowTitle(QStringLiteral("Romaneio"));
    // The tables are opened before any dataset reference is taken or bound; if this fails, the
    // guard reports it and the window is still built.
    guard([this] { m_list.openTables(); });
    Dataset& r = m_list.lists();
    // Only the "Nº. Guia" field reads from this invoice dataset; every other field binds to r.
    Dataset& nf = m_list.invoice();

    auto* main = new QVBoxLayout(this);
    auto* farm = new QGroupBox(QStringLiteral("Fazenda"), this);
    auto* g = new QGridLayout(farm);
    // clang-format off
    m_fieldTable.place(farm, g, {
        {.caption = QStringLiteral("Nº Romaneio"), .column = "Nro_romaneio", .chars = 8, .maxLength = 8},
        {.caption = QStringLiteral("Data Saída"), .column = "Dat_Trans", .col = 1, .chars = 11},
        {.caption = QStringLiteral("Nº. Guia"), .column = "Nro_guia", .col = 2, .chars = 10, .table = &nf},
        {.caption = QStringLiteral("Placa Veículo"), .column = "Placa_Trans", .col = 3, .chars = 9},
        {.caption = QStringLiteral("Nº. Sêlo"), .column = "Nro_selo", .col = 4, .chars = 10, .upper = true},
        {.caption = QStringLiteral("Nº NF Produtor"), .column = "Nro_NF_Avulsa", .row = 2, .chars = 10, .upper = true},
        {.caption = QStringLiteral("Data NF Produtor"), .column = "Dat_nf_avulsa", .row = 2, .col = 1, .chars = 11},
        {.caption = QStringLiteral("MDC. Expedido"), .column = "Qtd_m3_Trans", .row = 2, .col = 2, .chars = 10, .upper = true},
        {.caption = QStringLiteral("Projeto"), .column = "Nro_projeto", .row = 2, .col = 3, .chars = 14, .upper = true},
    });
    // clang-format on
    // Names and the town take two columns or more, wide enough for a whole name of their columns.
    // clang-format off
    m_fieldTable.place(farm, g, {
        {.caption = QStringLiteral("Cidade  Destino"), .column = "Cidade_Destino", .row = 4, .span = 2, .captionSpan = 2, .chars = 40, .upper = true},
        {.caption = QStringLiteral("Uf"), .column = "Est_Destino", .row = 4, .col = 2, .chars = 3, .upper = true},
        {.caption = QStringLiteral("Proprietário do Veículo"), .column = "Proprietario_Trans", .row = 6, .span = 2, .captionSpan = 2, .chars = 40, .upper = true},
        {.caption = QStringLiteral("Transportador"), .column = "Transportador_Trans", .row = 6, .col = 2, .span = 3, .captionSpan = 3, .chars = 40, .upper = true},
        {.caption = QStringLiteral("% Desc.S.S."), .column = "Per_desconto_motorista", .row = 8, .chars = 8, .upper = true},
        {.caption = QStringLiteral("Bônus"), .column = "vlr_Bonus_motorista", .row = 8, .col = 1, .chars = 10, .upper = true},
    });
    // clang-format on
    auto* pick = new QPushButton(QStringLiteral("Empreiteiro..."), farm);
    pick->setObjectName(QStringLiteral("CadastraCotista"));
    pick->setToolTip(QStringLiteral("Cadastra Cotista"));
    pick->setAutoDefault(false);
    // The picker sits under the contractor's caption row. It joins the tab order, while the
    // read-only "Empreiteiro" field placed next is skipped (.tab = false), so Tab goes from the
    // picker to the discount field.
    g->addWidget(pick, 9, 2);
    m_fieldTable.tabOrder() << pick;
    connect(pick, &QPushButton::clicked, this, &TFRomaneio::pickContractor);
    // clang-format off
    m_fieldTable.place(farm, g, {
        {.caption = QStringLiteral("Empreiteiro"), .column = "Empreiteiro_Trans", .row = 8, .col = 3, .span = 2, .captionSpan = 2, .chars = 40, .upper = true, .readOnly = true, .tab = false},
    });
    // clang-format on
    // clang-format off
    m_fieldTable.place(farm, g, {
        {.caption = QStringLiteral("Vr. Desconto"), .column = "Vlr_desconto_empreiteiro", .row = 10, .chars = 10, .upper = true},
        {.caption = QStringLiteral("Vr. a Pagar"), .column = "Vlr_empreiteiro", .row = 10, .col = 1, .chars = 10, .upper = true},
        {.caption = QStringLiteral("Carvoaria"), .column = "Nro_Carvoaria", .row = 10, .col = 2, .chars = 20, .upper = true},
        {.caption = QStringLiteral("Vr. Frete"), .column = "Vlr_frete", .row = 10, .col = 3, .chars = 10, .upper = true},
    });
    // clang-format on
    // The whole width of the window: the note is at most 253 characters.
    // clang-format off
    m_fieldTable.place(farm, g, {
        {.caption = QStringLiteral("Observação"), .column = "obs", .row = 12, .span = 5, .captionSpan = 5, .chars = 60, .upper = true},
    });
    // clang-format on
    main->addWidget(farm);

    auto* buttons = new QHBoxLayout;
    // Buttons are created with autoDefault off so Return never presses the focused button; Return
    // and Enter are routed to issue below. Each button is appended to the tab order, so Tab
    // follows the order of these calls.
    const auto addButton = [&](const QString& caption, const QString& name, void (TFRomaneio::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        m_fieldTable.tabOrder() << b;
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    addButton(QStringLiteral("Emitir Romaneio"), QStringLiteral("EmitirRomaneio"), &TFRomaneio::issue);
    addButton(QStringLiteral("Cancelar Romaneio"), QStringLiteral("CancelarRomaneio"),
              &TFRomaneio::cancelList);
    // The navigator moves over the list dataset and offers only moving, deleting, posting and
    // cancelling; it has no insert button.
    m_navigator = new DbNavigator(m_dialogs, this);
    m_navigator->setObjectName(QStringLiteral("Navigator"));
    m_navigator->setVisibleButtons({DbNavigator::First, DbNavigator::Prior, DbNavigator::Next,
                                    DbNavigator::Last, DbNavigator::Delete, DbNavigator::Post,
                                    DbNavigator::Cancel});
    m_navigator->setDataset(&r);
    buttons->addWidget(m_navigator);
    buttons->addStretch();
    addButton(QStringLiteral("&Sair"), QStringLiteral("Sair"), &TFRomaneio::leave);
    main->addLayout(buttons);
    // Applied only after every field and button, "&Sair" included, has been appended, so the whole
    // window follows one tab order.
    m_fieldTable.applyTabOrder();

    // Both the main Return key and the keypad Enter key ask to issue the list.
    forms::onWindowKey(this, QKeySequence(Qt::Key_Return), [this] { issue(); });
    forms::onWindowKey(this, QKeySequence(Qt::Key_Enter), [this] { issue(); });

    // Each of these columns, when left, has its value appended as a note by the model.
    const struct {
        const char* column;
        PackingNote note;
    } notes[] = {{"Per_desconto_motorista", PackingNote::DriverDiscount},
                 {"vlr_Bonus_motorista", PackingNote::DriverBonus},
                 {"Vlr_desconto_empreiteiro", PackingNote::ContractorDiscount}};
    for (const auto& n : notes) {
        // The lambda copies column and note because n goes out of scope when the loop ends. The
        // observation field is refreshed afterwards so any change the call made shows there.
        connect(binding(n.column), &forms::Binding::left, this,
                [this, column = QString(n.column), note = n.note] {
                    Dataset& list = m_list.lists();
                    // A closed or empty list has no record to annotate, so the model is not called
                    // and obs is not refreshed.
                    if (!list.isOpen() || list.isEmpty()) return;
                    guard([&] { m_list.appendNote(note, list.field(column).asFloat()); });
                    binding("obs")->refresh();
                });
    }
    // Entering "Vr. a Pagar" recomputes it from the other fields; the field is redrawn even when
    // nothing was computed.
    connect(binding("Vlr_empreiteiro"), &forms::Binding::entered, this, [this] {
        Dataset& list = m_list.lists();
        if (list.isOpen() && !list.isEmpty()) guard([&] { m_list.computeAmountToPay(); });
        binding("Vlr_empreiteiro")->refresh();
    });

    // Prepared once, when opened; the contractor window or a message coming and going changes nothing.
    guard([this] { m_list.prepare(); });
    // After prepare the whole table is redrawn so the prepared values show before the window
    // appears.
    refreshFields();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    // Focus starts on the list number.
    binding("Nro_romaneio")->widget()->setFocus(Qt::OtherFocusReason);
}

TFRomaneio::~TFRomaneio() = default;

void TFRomaneio::refreshFields() {
    m_fieldTable.refresh();
}

// Commits the focused edit before the contractor window takes focus. A cancelled pick, or a closed
// or empty list, changes nothing; otherwise the model copies the contractor in and the whole table
// is redrawn.
void TFRomaneio::pickContractor() {
    forms::Binding::commitFocused(this);
    if (!reference::TFEmpreiteiro::pick(m_context, this)) return;
    Dataset& list = m_list.lists();
    if (!list.isOpen() || list.isEmpty()) return;
    guard([&] { m_list.takeContractor(); });
    refreshFields();
}

// If the focused edit is refused, nothing happens. Order: confirm, then save, then print; a failed
// save stops before printing, so only stored data is printed.
void TFRomaneio::issue() {
    if (!forms::Binding::commitFocused(this)) return;
    Dataset& list = m_list.lists();
    if (!list.isOpen() || list.isEmpty()) return;
    if (!m_dialogs.question(kConfirmPrint)) return;
    if (!guard([&] { m_list.save(); })) return;
    refreshFields();
    guard([&] {
        const QStringList lines = packingListLines(m_list.printValues());
        const qsizetype form = lines.size() - kPackingListNoteLines;
        m_context.services.printer.printSections(
            {platform::TextSection{lines.mid(0, form), 11}, platform::TextSection{lines.mid(form), 9}});
    });
}

// The model cancels the list, then close runs closeEvent, which closes the tables.
void TFRomaneio::cancelList() {
    m_leaving = true;
    guard([&] { m_list.cancelList(); });
    close();
}

// Only a list being edited with a nonzero number is saved; if that save fails the window stays
// open. An edit whose number is 0 is not saved and is cancelled in closeEvent.
void TFRomaneio::leave() {
    forms::Binding::commitFocused(this);
    Dataset& list = m_list.lists();
    if (list.isOpen() && list.isEditing() && list.field("Nro_romaneio").asInteger() != 0 &&
        !guard([&] { m_list.save(); }))
        return;
    m_leaving = true;
    close();
}

// The close is always accepted. Edits are cancelled on both datasets, and the tables are closed
// outside the guard, so they close even when a cancel fails.
void TFRomaneio::closeEvent(QCloseEvent* event) {
    // Any way out but "&Sair" and "Cancelar Romaneio" drops what was not saved.
    guard([&] {
        if (m_list.lists().isOpen() && m_list.lists().isEditing()) m_list.lists().cancel();
        if (m_list.invoice().isOpen() && m_list.invoice().isEditing()) m_list.invoice().cancel();
    });
    m_list.closeTables();
    event->accept();
}

} // namespace brasalis::dispatch
