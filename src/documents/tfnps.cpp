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
    addEdit(this, top, 0, 0, QStringLiteral("Data emissão"), "Dat_rpa", false, 12);
    binding("Dat_rpa")->widget()->setEnabled(false);
    top->setColumnStretch(1, 1);
    layout->addLayout(top);

    auto* transporter = new QGroupBox(QStringLiteral("Dados do transportador"), this);
    auto* tg = new QGridLayout(transporter);
    addEdit(transporter, tg, 0, 0, QStringLiteral("CGC/CPF"), "Cpf_rpa", false, 16);
    addEdit(transporter, tg, 0, 1, QStringLiteral("Nome"), "Nom_rpa", false, 40);
    addEdit(transporter, tg, 2, 0, QStringLiteral("Endereço"), "End_rpa", false, 30);
    addEdit(transporter, tg, 2, 1, QStringLiteral("Municipio"), "Cidade_rpa", false, 30);
    addEdit(transporter, tg, 2, 2, QStringLiteral("Uf"), "Est_rpa", true, 3);
    layout->addWidget(transporter);

    auto* amounts = new QGroupBox(this);
    amounts->setObjectName(QStringLiteral("Valores"));
    auto* ag = new QGridLayout(amounts);
    addEdit(amounts, ag, 0, 0, QStringLiteral("Un."), "Unidade", false, 4);
    addEdit(amounts, ag, 0, 1, QStringLiteral("Qtd."), "Qtd_m3", false, 10);
    addEdit(amounts, ag, 0, 2, QStringLiteral("Vr. Unit."), "Vlr_unit", false, 12);
    addEdit(amounts, ag, 2, 0, QStringLiteral("Descrição"), "Descricao", false, 40);
    QWidget* description = binding("Descricao")->widget();
    ag->removeWidget(description);
    ag->addWidget(description, 3, 0, 1, 3);
    addEdit(amounts, ag, 0, 3, QStringLiteral("Vr. Total"), "Vlr_rpa", false, 12);
    addEdit(amounts, ag, 4, 0, QStringLiteral("Nº Depend. p/ IR"), "Qtd_dependentes", false, 4);
    addEdit(amounts, ag, 4, 1, QStringLiteral("Vr. I. R."), "Vlr_ir", false, 12);
    addEdit(amounts, ag, 4, 2, QStringLiteral("Vr. Abastecimento"), "Abastecimento", false, 12);
    addEdit(amounts, ag, 4, 3, QStringLiteral("Vr. Adiantamentos"), "Adiantamento", false, 12);
    addEdit(amounts, ag, 6, 2, QStringLiteral("SEST/SENAT"), "Vlr_outros", false, 12);
    addEdit(amounts, ag, 6, 3, QStringLiteral("Vr. Líquido"), "Vlr_liq", false, 12);
    layout->addWidget(amounts);

    auto* cheque = new QGroupBox(this);
    cheque->setObjectName(QStringLiteral("Cheque"));
    auto* cg = new QGridLayout(cheque);
    addEdit(cheque, cg, 0, 0, QStringLiteral("Nº cheque"), "Cheque", false, 15);
    addEdit(cheque, cg, 0, 1, QStringLiteral("Banco"), "Banco", false, 25);
    layout->addWidget(cheque);

    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](const QString& caption, const QString& name, void (TFNPS::*action)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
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
    forms::onWindowKey(this, QKeySequence(Qt::Key_Escape), [this] { sair(); });

    wireRules();
    prepare();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    order.first()->setFocus(Qt::OtherFocusReason);
}

int TFNPS::entryNumber() const {
    return m_context.dm.Ent_carvao().field("NRO_ENTRADA").asInteger();
}

// The entry's payment in edit, or a new one with the module's defaults.
void TFNPS::prepare() {
    data::Dataset& entry = m_context.dm.Ent_carvao();
    guard([&] {
        if (!m_table.isOpen() || !entry.isOpen() || entry.isEmpty()) return;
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
    const auto editing = [&rpa] {
        if (!rpa.isEditing()) rpa.edit();
    };

    // The transporter's earlier payments give the name and the dependants.
    onLeft("Cpf_rpa", [this, &rpa, db] {
        guard([&] {
            if (!rpa.isEditing()) return;
            if (const auto earlier = earlierTransporter(db, rpa.field("Cpf_rpa").asString(), entryNumber())) {
                rpa.setValue("Nom_rpa", earlier->name);
                rpa.setValue("Qtd_dependentes", earlier->dependants);
            }
        });
    });
    onEntered("Descricao", [this, &rpa, db] {
        guard([&] {
            data::Dataset& entry = m_context.dm.Ent_carvao();
            if (const auto text = freightDescription(db, entryNumber(), entry.field("Fato").asString()))
                rpa.setValue("Descricao", *text);
        });
    });
    onEntered("Vlr_rpa", [this, &rpa, editing] {
        guard([&] {
            editing();
            rpa.setValue("Vlr_rpa", rpa.field("Qtd_m3").asFloat() * rpa.field("Vlr_unit").asFloat());
        });
    });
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
    onEntered("Vlr_outros", [this, &rpa, editing] {
        if (!computesSestSenat(modeloNf())) return;
        guard([&] {
            editing();
            rpa.setValue("Vlr_outros", sestSenat(rpa.field("Vlr_rpa").asFloat()));
        });
    });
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
    releaseTables();
    event->accept();
}

} // namespace brasalis::documents
