/*
 * Window over the RPA table for the freight payment of the current entry's transporter. The
 * constructor leases fresh RPA and Parametro and lays out the fields, the buttons and the Escape
 * shortcut. It then wires the rules and calls prepare, which edits the entry's existing payment or
 * inserts a new one with Fato "EF". The rules fill the name, dependants, description, total,
 * income tax, SEST/SENAT and net as fields are entered or left. "Emitir NPS" posts and prints,
 * "&Sair" posts and closes, "Cancelar NPS" deletes the stored payment, and any other close
 * discards edits.
 */
#include "documents/tfnps.h"

#include "documents/freightpayment.h"
#include "forms/binding.h"
#include "forms/window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::documents {

namespace {
// Shown when leaving a total that is not above zero.
const QString kInvalidFreight = QStringLiteral("Valor RPA invalido");
}

TFNPS::TFNPS(shell::AppContext& context, QWidget* parent)
    : DocumentWindow(context, context.dm.RPA(), parent) {
    setObjectName(QStringLiteral("TFNPS"));
    setWindowTitle(QStringLiteral("NPS"));
    leaseFresh(context.dm.RPA());
    leaseFresh(context.dm.Parametro());

    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    // clang-format off
    m_fieldTable.place(this, top, {
        {.caption = QStringLiteral("Data emissão"), .column = "Dat_rpa", .chars = 12},
    });
    // clang-format on
    binding("Dat_rpa")->widget()->setEnabled(false);
    // Column 1 takes the spare width, so the date field keeps its own size.
    top->setColumnStretch(1, 1);
    layout->addLayout(top);

    auto* transporter = new QGroupBox(QStringLiteral("Dados do transportador"), this);
    auto* tg = new QGridLayout(transporter);
    // clang-format off
    m_fieldTable.place(transporter, tg, {
        {.caption = QStringLiteral("CGC/CPF"), .column = "Cpf_rpa", .chars = 16},
        {.caption = QStringLiteral("Nome"), .column = "Nom_rpa", .col = 1, .chars = 40},
        {.caption = QStringLiteral("Endereço"), .column = "End_rpa", .row = 2, .chars = 30},
        {.caption = QStringLiteral("Municipio"), .column = "Cidade_rpa", .row = 2, .col = 1, .chars = 30},
        {.caption = QStringLiteral("Uf"), .column = "Est_rpa", .row = 2, .col = 2, .chars = 3, .upper = true},
    });
    // clang-format on
    layout->addWidget(transporter);

    auto* amounts = new QGroupBox(this);
    amounts->setObjectName(QStringLiteral("Valores"));
    auto* ag = new QGridLayout(amounts);
    // clang-format off
    m_fieldTable.place(amounts, ag, {
        {.caption = QStringLiteral("Un."), .column = "Unidade", .chars = 4},
        {.caption = QStringLiteral("Qtd."), .column = "Qtd_m3", .col = 1, .chars = 10},
        {.caption = QStringLiteral("Vr. Unit."), .column = "Vlr_unit", .col = 2, .chars = 12},
        {.caption = QStringLiteral("Descrição"), .column = "Descricao", .row = 2, .chars = 40},
    });
    // clang-format on
    QWidget* description = binding("Descricao")->widget();
    // The description moves to row 3 and spans the three columns of unit, quantity and unit price.
    ag->removeWidget(description);
    ag->addWidget(description, 3, 0, 1, 3);
    // clang-format off
    m_fieldTable.place(amounts, ag, {
        {.caption = QStringLiteral("Vr. Total"), .column = "Vlr_rpa", .col = 3, .chars = 12},
        {.caption = QStringLiteral("Nº Depend. p/ IR"), .column = "Qtd_dependentes", .row = 4, .chars = 4},
        {.caption = QStringLiteral("Vr. I. R."), .column = "Vlr_ir", .row = 4, .col = 1, .chars = 12},
        {.caption = QStringLiteral("Vr. Abastecimento"), .column = "Abastecimento", .row = 4, .col = 2, .chars = 12},
        {.caption = QStringLiteral("Vr. Adiantamentos"), .column = "Adiantamento", .row = 4, .col = 3, .chars = 12},
        {.caption = QStringLiteral("SEST/SENAT"), .column = "Vlr_outros", .row = 6, .col = 2, .chars = 12},
        {.caption = QStringLiteral("Vr. Líquido"), .column = "Vlr_liq", .row = 6, .col = 3, .chars = 12},
    });
    // clang-format on
    layout->addWidget(amounts);

    auto* cheque = new QGroupBox(this);
    cheque->setObjectName(QStringLiteral("Cheque"));
    auto* cg = new QGridLayout(cheque);
    // clang-format off
    m_fieldTable.place(cheque, cg, {
        {.caption = QStringLiteral("Nº cheque"), .column = "Cheque", .chars = 15},
        {.caption = QStringLiteral("Banco"), .column = "Banco", .col = 1, .chars = 25},
    });
    // clang-format on
    layout->addWidget(cheque);

    auto* buttons = new QHBoxLayout;
    // Each button calls a member function of this window directly.
    const auto addButton = [&](const QString& caption, const QString& name, void (TFNPS::*action)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    // The tab order runs through the fields and then the buttons. The disabled issue date is left
    // out.
    QList<QWidget*> order;
    for (const char* column : {"Cpf_rpa", "Nom_rpa", "End_rpa", "Cidade_rpa", "Est_rpa", "Unidade", "Qtd_m3",
                               "Vlr_unit", "Descricao", "Vlr_rpa", "Qtd_dependentes", "Vlr_ir",
                               "Abastecimento", "Adiantamento", "Vlr_outros", "Vlr_liq", "Cheque", "Banco"})
        order << binding(column)->widget();
    order << addButton(QStringLiteral("Emitir NPS"), QStringLiteral("EmitirNPS"), &TFNPS::emitir);
    order << addButton(QStringLiteral("&Sair"), QStringLiteral("Sair"), &TFNPS::sair);
    order << addButton(QStringLiteral("Cancelar NPS"), QStringLiteral("CancelarNPS"), &TFNPS::cancelar);
    buttons->addStretch();
    layout->addLayout(buttons);
    setTabOrderOf(order);
    // Escape acts as "&Sair": it saves a pending edit rather than discarding it.
    forms::onWindowKey(this, QKeySequence(Qt::Key_Escape), [this] { sair(); });

    wireRules();
    prepare();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    // Focus starts on the first field of the order, CGC/CPF.
    order.first()->setFocus(Qt::OtherFocusReason);
}

// Read on each call, so the rules always use the current entry row's number.
int TFNPS::entryNumber() const {
    return m_context.dm.Ent_carvao().field("NRO_ENTRADA").asInteger();
}

// The entry's payment in edit, or a new one with the module's defaults.
void TFNPS::prepare() {
    data::Dataset& entry = m_context.dm.Ent_carvao();
    guard([&] {
        if (!m_table.isOpen() || !entry.isOpen() || entry.isEmpty()) return;
        // The lookup matches on the entry's own Fato, while a new row is given "EF".
        if (m_table.locate({"Nro_entrada", "Fato"}, {entry.value("NRO_ENTRADA"), entry.value("Fato")})) {
            m_table.edit();
        } else {
            m_table.insert();
            m_table.setValue("Fato", QStringLiteral("EF"));
        }
    });
}

void TFNPS::wireRules() {
    data::Dataset& rpa = m_table;
    const QSqlDatabase db = m_context.dm.database();
    // Puts the row into edit only when it is not already editing.
    const auto editing = [&rpa] {
        if (!rpa.isEditing()) rpa.edit();
    };

    // The transporter's earlier payments give the name and the dependants.
    onLeft("Cpf_rpa", [this, &rpa, db] {
        guard([&] {
            // The rule works only while editing. Found values replace a typed name and dependant
            // count.
            if (!rpa.isEditing()) return;
            if (const auto earlier = earlierTransporter(db, rpa.field("Cpf_rpa").asString(), entryNumber())) {
                rpa.setValue("Nom_rpa", earlier->name);
                rpa.setValue("Qtd_dependentes", earlier->dependants);
            }
        });
    });
    // The description is replaced only when freightDescription returns a text for the entry and
    // its Fato.
    onEntered("Descricao", [this, &rpa, db] {
        guard([&] {
            data::Dataset& entry = m_context.dm.Ent_carvao();
            if (const auto text = freightDescription(db, entryNumber(), entry.field("Fato").asString()))
                rpa.setValue("Descricao", *text);
        });
    });
    // Entering the total overwrites it with quantity times unit price: 12.5 m3 at 40.00 gives
    // 500.00.
    onEntered("Vlr_rpa", [this, &rpa, editing] {
        guard([&] {
            editing();
            rpa.setValue("Vlr_rpa", rpa.field("Qtd_m3").asFloat() * rpa.field("Vlr_unit").asFloat());
        });
    });
    // A total that is not above zero, NaN included, only warns and leaves the income tax as it
    // was. Otherwise the tax comes from the issue date, the total, the dependants and the month's
    // payments for this CPF.
    onLeft("Vlr_rpa", [this, &rpa, db, editing] {
        const double freight = rpa.field("Vlr_rpa").asFloat();
        if (!(freight > 0)) {
            m_dialogs.warning(kInvalidFreight);
            return;
        }
        guard([&] {
            const QDateTime date = rpa.field("Dat_rpa").asDateTime();
            const MonthPayments month =
                monthPayments(db, rpa.field("Cpf_rpa").asString(), date, entryNumber());
            const double tax =
                freightIncomeTax(db, date, freight, rpa.field("Qtd_dependentes").asInteger(), month);
            editing();
            rpa.setValue("Vlr_ir", tax);
        });
    });
    // SEST/SENAT is computed only for models where computesSestSenat holds. Otherwise the field
    // keeps whatever was typed.
    onEntered("Vlr_outros", [this, &rpa, editing] {
        if (!computesSestSenat(modeloNf())) return;
        guard([&] {
            editing();
            rpa.setValue("Vlr_outros", sestSenat(rpa.field("Vlr_rpa").asFloat()));
        });
    });
    // Entering the net recomputes it from the total, income tax, fuel, advances and SEST/SENAT.
    onEntered("Vlr_liq", [this, &rpa, editing] {
        guard([&] {
            editing();
            rpa.setValue("Vlr_liq",
                         freightNet(rpa.field("Vlr_rpa").asFloat(), rpa.field("Vlr_ir").asFloat(),
                                    rpa.field("Abastecimento").asFloat(), rpa.field("Adiantamento").asFloat(),
                                    rpa.field("Vlr_outros").asFloat()));
        });
    });
}

void TFNPS::emitir() {
    if (!forms::Binding::commitFocused(this)) return;
    data::Dataset& rpa = m_table;
    if (!rpa.isOpen() || rpa.isEmpty()) return;
    // Only a row in edit is posted, with Fato set to "EF" again. A failed post stops before
    // printing, and the window stays open after printing.
    if (!guard([&] {
            if (rpa.isEditing()) {
                rpa.setValue("Fato", QStringLiteral("EF"));
                rpa.post();
            }
        }))
        return;
    guard([&] {
        const QStringList lines = freightPaymentLines(modeloNf(), FreightPaymentPrint::fromRow(rpa));
        if (!lines.isEmpty())
            m_context.services.printer.print(lines, QStringLiteral("Courier New"), kFreightPaymentPointSize);
    });
}

// The focused field is committed first. The window closes only if posting a pending edit
// succeeded.
void TFNPS::sair() {
    if (!forms::Binding::commitFocused(this)) return;
    if (!guard([&] {
            if (m_table.isOpen() && m_table.isEditing()) m_table.post();
        }))
        return;
    close();
}

void TFNPS::cancelar() {
    data::Dataset& entry = m_context.dm.Ent_carvao();
    guard([&] {
        if (!m_table.isOpen()) return;
        // The edit is cancelled first, so the lookup runs over stored rows. The window closes even
        // when no payment was found or the guard failed.
        m_table.cancel();
        if (m_table.locate({"Nro_entrada", "Fato"}, {entry.value("NRO_ENTRADA"), entry.value("Fato")}))
            m_table.remove();
    });
    close();
}

void TFNPS::closeEvent(QCloseEvent* event) {
    // Unsaved changes go with the window; "&Sair" and "Emitir NPS" are what save.
    guard([&] {
        if (m_table.isOpen() && m_table.isEditing()) m_table.cancel();
    });
    // Tables are released after the discard, and the close is always accepted.
    releaseTables();
    event->accept();
}

} // namespace brasalis::documents
