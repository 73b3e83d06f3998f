/*
 * Runs the payment receipt window for the current entry of the Ent_carvao dataset. The constructor
 * lays out the receipt's fields, then wireRules connects the rules that derive values as fields
 * are left or entered, and prepare opens the entry's receipt for editing or inserts a new one.
 * Each print action and Sair first go through postPending, which commits the focused field and
 * posts the row, so output reads stored data. Cancelar, and closing the window by any route, drop
 * unposted edits, and closeEvent gives back the tables leased in the constructor.
 */
#include "documents/tfrecibo.h"

#include "forms/binding.h"
#include "forms/navigator.h"
#include "forms/window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace brasalis::documents {

TFrecibo::TFrecibo(shell::AppContext& context, QWidget* parent)
    : DocumentWindow(context, context.dm.Recibo(), parent), output(ReportOutput::standard(context)) {
    setObjectName(QStringLiteral("TFrecibo"));
    setWindowTitle(QStringLiteral("Recibo"));
    // Both leases are given back by releaseTables in closeEvent.
    leaseFresh(context.dm.Recibo());
    leaseFresh(context.dm.Parametro());

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;

    // Date, type and payee choice
    auto* head = new QGridLayout;
    // clang-format off
    m_fieldTable.place(this, head, {
        {.caption = QStringLiteral("Data emissão"), .column = "Data", .chars = 10},
    });
    // clang-format on
    static_cast<QLineEdit*>(binding("Data")->widget())->setMaxLength(10);
    // The type combo is placed by hand beside the date, in column 1 of the same grid, because it
    // is a choice rather than a line edit.
    head->addWidget(new QLabel(QStringLiteral("Tipo de Recibo"), this), 0, 1);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("TipoRecibo"));
    head->addWidget(m_type, 1, 1);
    // Registered under "TipoRecibo" so that binding("TipoRecibo")->commit() in wireRules finds it;
    // the only choices offered are "VRC" and "Padrão".
    m_fieldTable.bindings().insert("TipoRecibo",
                                   new forms::FieldChoice(m_type, m_table, "TipoRecibo",
                                                          {QStringLiteral("VRC"), QStringLiteral("Padrão")},
                                                          {}, m_dialogs, this));
    auto* dados = new QGroupBox(QStringLiteral("Dados"), this);
    dados->setObjectName(QStringLiteral("Dados"));
    auto* dl = new QHBoxLayout(dados);
    m_producer = new QRadioButton(QStringLiteral("Produtor"), dados);
    m_producer->setObjectName(QStringLiteral("Produtor"));
    m_driver = new QRadioButton(QStringLiteral("Motorista"), dados);
    m_driver->setObjectName(QStringLiteral("Motorista"));
    // Producer is checked before prepare runs, so a receipt inserted when the window opens gets
    // the producer as payee.
    m_producer->setChecked(true);
    dl->addWidget(m_producer);
    dl->addWidget(m_driver);
    head->addWidget(dados, 0, 2, 2, 1);
    left->addLayout(head);

    auto* para = new QGroupBox(QStringLiteral("Para"), this);
    auto* pg = new QGridLayout(para);
    // clang-format off
    m_fieldTable.place(para, pg, {
        {.caption = QStringLiteral("CGC/CPF"), .column = "Cpf", .chars = 15},
        {.caption = QStringLiteral("Nome"), .column = "Nome", .col = 1, .chars = 34, .upper = true},
        {.caption = QStringLiteral("Endereço"), .column = "Endereco", .row = 2, .chars = 15, .upper = true},
        {.caption = QStringLiteral("Municipio"), .column = "Cidade", .row = 2, .col = 1, .chars = 25, .upper = true},
        {.caption = QStringLiteral("Uf"), .column = "Uf", .row = 4, .chars = 3, .upper = true},
        {.caption = QStringLiteral("Placa"), .column = "Placa", .row = 4, .col = 1, .chars = 8},
    });
    // clang-format on
    left->addWidget(para);

    auto* cheque = new QGroupBox(this);
    cheque->setObjectName(QStringLiteral("ChequeGroup"));
    auto* cg = new QGridLayout(cheque);
    // clang-format off
    m_fieldTable.place(cheque, cg, {
        {.caption = QStringLiteral("Nº cheque"), .column = "Cheque", .chars = 12},
        {.caption = QStringLiteral("Banco"), .column = "Banco", .col = 1, .chars = 20},
    });
    // clang-format on
    left->addWidget(cheque);
    left->addStretch();
    columns->addLayout(left);

    m_voucher = new QGroupBox(QStringLiteral("VRC"), this);
    m_voucher->setObjectName(QStringLiteral("VRC"));
    auto* vg = new QGridLayout(m_voucher);
    // clang-format off
    m_fieldTable.place(m_voucher, vg, {
        {.caption = QStringLiteral("Número VRC"), .column = "NumVRC", .chars = 8},
        {.caption = QStringLiteral("Sacaria"), .column = "QuantidadeSacaria", .col = 1, .chars = 8},
        {.caption = QStringLiteral("Granel"), .column = "QuantidadeGranel", .col = 2, .chars = 8},
        {.caption = QStringLiteral("Volume"), .column = "Volume", .row = 2, .chars = 8},
        {.caption = QStringLiteral("Valor Unitáio"), .column = "VlrUnit", .row = 2, .col = 1, .chars = 8},
        {.caption = QStringLiteral("Densidade"), .column = "Densidade", .row = 2, .col = 2, .chars = 8},
        {.caption = QStringLiteral("Umidade"), .column = "Umidade", .row = 4, .chars = 8},
        {.caption = QStringLiteral("Forno"), .column = "Forno", .row = 4, .col = 1, .chars = 6},
        {.caption = QStringLiteral("Silo"), .column = "Silo", .row = 4, .col = 2, .chars = 5},
        {.caption = QStringLiteral("Encarregado"), .column = "CodEncarregado", .row = 6, .chars = 6},
        {.caption = QStringLiteral("Metreiro"), .column = "CodMetreiro", .row = 6, .col = 1, .chars = 6},
        {.caption = QStringLiteral("Chegada"), .column = "HoraChegada", .row = 6, .col = 2, .chars = 5},
        {.caption = QStringLiteral("Descarga"), .column = "HoraInicioDescarga", .row = 8, .chars = 5},
        {.caption = QStringLiteral("Saida"), .column = "HoraSaida", .row = 8, .col = 1, .chars = 5},
        {.caption = QStringLiteral("Fazenda"), .column = "Fazenda", .row = 10, .chars = 30},
    });
    // clang-format on
    QWidget* farm = binding("Fazenda")->widget();
    // Fazenda is taken out of the cell place() gave it and put back on row 11, spanning all three
    // columns, so its 30 characters have room.
    vg->removeWidget(farm);
    vg->addWidget(farm, 11, 0, 1, 3);
    columns->addWidget(m_voucher);
    layout->addLayout(columns);

    auto* amounts = new QGroupBox(this);
    amounts->setObjectName(QStringLiteral("Valores"));
    auto* ag = new QGridLayout(amounts);
    // clang-format off
    m_fieldTable.place(amounts, ag, {
        {.caption = QStringLiteral("Referente a:"), .column = "Referencia", .chars = 60},
    });
    // clang-format on
    QWidget* reference = binding("Referencia")->widget();
    // Referencia moves to row 1 across all three columns; the amount fields placed next start at
    // row 2 so they stay clear of it.
    ag->removeWidget(reference);
    ag->addWidget(reference, 1, 0, 1, 3);
    // clang-format off
    m_fieldTable.place(amounts, ag, {
        {.caption = QStringLiteral("Vr. Bruto R$"), .column = "Vlr_bruto", .row = 2, .chars = 12},
        {.caption = QStringLiteral("Descrição 1º Abatimento "), .column = "Desc_outros1", .row = 2, .col = 1, .chars = 20, .upper = true},
        {.caption = QStringLiteral("Vr. 1º Abatimento"), .column = "Vlr_outros1", .row = 2, .col = 2, .chars = 12},
        {.caption = QStringLiteral("Descrição  2º Abatimento"), .column = "Desc_outros2", .row = 4, .col = 1, .chars = 20, .upper = true},
        {.caption = QStringLiteral("Vr. 2º Abatimento"), .column = "Vrl_outros2", .row = 4, .col = 2, .chars = 12},
        {.caption = QStringLiteral("Vr. Líquido"), .column = "Vlr_Liq", .row = 4, .chars = 12},
    });
    // clang-format on
    layout->addWidget(amounts);

    auto* buttons = new QHBoxLayout;
    // Returns the new button so it can also join the tab order.
    const auto addButton = [&](const QString& caption, const QString& name, void (TFrecibo::*action)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    // The tab order runs date, type, both payee buttons, then every bound field in screen order,
    // then the four buttons; the navigator is left out.
    QList<QWidget*> order{binding("Data")->widget(), m_type, m_producer, m_driver};
    for (const char* column : {"Cpf",
                               "Nome",
                               "Endereco",
                               "Cidade",
                               "Uf",
                               "Placa",
                               "Cheque",
                               "Banco",
                               "NumVRC",
                               "QuantidadeSacaria",
                               "QuantidadeGranel",
                               "Volume",
                               "VlrUnit",
                               "Densidade",
                               "Umidade",
                               "Forno",
                               "Silo",
                               "CodEncarregado",
                               "CodMetreiro",
                               "HoraChegada",
                               "HoraInicioDescarga",
                               "HoraSaida",
                               "Fazenda",
                               "Referencia",
                               "Vlr_bruto",
                               "Desc_outros1",
                               "Vlr_outros1",
                               "Desc_outros2",
                               "Vrl_outros2",
                               "Vlr_Liq"})
        order << binding(column)->widget();
    order << addButton(QStringLiteral("Imp. Recibo"), QStringLiteral("ImpRecibo"), &TFrecibo::imprimir);
    order << addButton(QStringLiteral("&Sair"), QStringLiteral("Sair"), &TFrecibo::sair);
    order << addButton(QStringLiteral("Cancelar Recibo"), QStringLiteral("CancelarRecibo"),
                       &TFrecibo::cancelar);
    order << addButton(QStringLiteral("Recibo Laser"), QStringLiteral("ReciboLaser"), &TFrecibo::reciboLaser);
    buttons->addStretch();
    m_navigator = new forms::DbNavigator(m_dialogs, this);
    m_navigator->setObjectName(QStringLiteral("Navigator"));
    m_navigator->setDataset(&m_table);
    buttons->addWidget(m_navigator);
    layout->addLayout(buttons);
    setTabOrderOf(order);
    forms::onWindowKey(this, QKeySequence(Qt::Key_Escape), [this] { sair(); });

    // Rules are wired before prepare moves the row, so the currentChanged connection is already
    // live; prepare still calls applyType itself.
    wireRules();
    prepare();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    binding("Data")->widget()->setFocus(Qt::OtherFocusReason);
}

// Driver only when its button is checked; any other state counts as producer.
Payee TFrecibo::chosenPayee() const {
    return m_driver->isChecked() ? Payee::Driver : Payee::Producer;
}

void TFrecibo::prepare() {
    data::Dataset& entry = m_context.dm.Ent_carvao();
    guard([&] {
        // With either table closed, or no current entry, nothing is located or inserted.
        if (!m_table.isOpen() || !entry.isOpen() || entry.isEmpty()) return;
        // Looks up the receipt by the entry's number and Fato: a match is opened for editing, a
        // miss starts a new row filled from the entry's plate and humidity, of type "Padrão", with
        // the chosen payee applied.
        if (m_table.locate({"Nro_entrada", "Fato"}, {entry.value("NRO_ENTRADA"), entry.value("Fato")})) {
            m_table.edit();
        } else {
            m_table.insert();
            m_table.setValue("Fato", QStringLiteral("EF"));
            m_table.setValue("Placa", entry.value("NRO_PLACA"));
            m_table.setValue("Umidade", entry.value("PER_UMIDADE"));
            m_table.setValue("TipoRecibo", QStringLiteral("Padrão"));
            applyPayee(m_table, entry, chosenPayee());
        }
    });
    // Runs even when the guard returned early, so a closed or empty receipt table leaves the
    // voucher group disabled.
    applyType();
}

void TFrecibo::applyType() {
    // The voucher group is enabled only when a receipt row exists and the combo's text is a
    // voucher type.
    const bool voucher = m_table.isOpen() && !m_table.isEmpty() && isVoucherType(m_type->currentText());
    m_voucher->setEnabled(voucher);
}

void TFrecibo::applyChosenPayee() {
    guard([&] {
        // Clicking a payee button rewrites the payee fields only while the row is being edited;
        // otherwise it changes no data.
        if (m_table.isOpen() && m_table.isEditing())
            applyPayee(m_table, m_context.dm.Ent_carvao(), chosenPayee());
    });
}

void TFrecibo::wireRules() {
    data::Dataset& r = m_table;
    connect(m_producer, &QRadioButton::clicked, this, &TFrecibo::applyChosenPayee);
    connect(m_driver, &QRadioButton::clicked, this, &TFrecibo::applyChosenPayee);
    connect(m_type, &QComboBox::activated, this, [this] {
        // The choice is written into the row before the group is enabled or disabled, so the
        // stored type matches what the screen offers.
        binding("TipoRecibo")->commit();
        applyType();
    });
    // Another receipt row shown by the navigator brings its own type.
    connect(&r, &data::Dataset::currentChanged, this, &TFrecibo::applyType);

    // On leaving Granel, Volume is recomputed from the sack and bulk quantities; when
    // voucherVolume yields no value, Volume keeps what it had.
    onLeft("QuantidadeGranel", [this, &r] {
        const auto volume = voucherVolume(r.value("QuantidadeSacaria"), r.value("QuantidadeGranel"));
        if (volume) guard([&] { r.setValue("Volume", *volume); });
    });
    onLeft("VlrUnit", [this, &r] {
        // Gross is Volume times unit value: for example 20 × 35.5 gives 710.
        guard([&] { r.setValue("Vlr_bruto", r.field("Volume").asFloat() * r.field("VlrUnit").asFloat()); });
    });
    onLeft("Umidade", [this, &r] {
        guard([&] {
            // On leaving Umidade, the reference text is rebuilt from volume, VRC number, density,
            // humidity and plate, replacing whatever was typed there.
            r.setValue("Referencia",
                       voucherReference(r.field("Volume").asFloat(), r.field("NumVRC").asInteger(),
                                        r.field("Densidade").asFloat(), r.field("Umidade").asFloat(),
                                        r.field("Placa").asString()));
        });
    });
    onEntered("Vlr_Liq", [this, &r] {
        guard([&] {
            // Entering the net field can happen with the row not in edit mode, so edit is started
            // before the value is written.
            if (!r.isEditing()) r.edit();
            // Net comes from gross and the two deductions, read from Vlr_outros1 and Vrl_outros2.
            r.setValue("Vlr_Liq", receiptNet(r.field("Vlr_bruto").asFloat(), r.field("Vlr_outros1").asFloat(),
                                             r.field("Vrl_outros2").asFloat()));
        });
    });
}

bool TFrecibo::postPending() {
    // A focused field whose value cannot be committed stops the caller here, before anything is
    // posted.
    if (!forms::Binding::commitFocused(this)) return false;
    return guard([&] {
        // Posts only a row being edited; a row already stored and unchanged is left as it is.
        if (m_table.isOpen() && m_table.isEditing()) m_table.post();
    });
}

void TFrecibo::imprimir() {
    if (!postPending()) return;
    data::Dataset& entry = m_context.dm.Ent_carvao();
    guard([&] {
        // The company's form model decides both how the receipt is filled in and where it goes:
        // Montelavra goes straight to the printer, any other form to a preview.
        const FillInForm form = fillInFormFor(modeloNf());
        const QList<reports::Page> pages =
            layOutPages(fillInReceipt(m_context.dm.database(), entry.field("NRO_ENTRADA").asInteger(),
                                      entry.field("Fato").asString(), form));
        if (form == FillInForm::Montelavra)
            output.print(pages);
        else
            output.preview(pages, windowTitle(), this);
    });
}

void TFrecibo::reciboLaser() {
    if (!postPending()) return;
    guard([&] {
        if (!m_table.isOpen() || m_table.isEmpty()) return;
        // The plain-paper receipt is looked up by the current receipt's id rather than by the
        // entry, so it prints whichever receipt the navigator stands on.
        output.preview(layOutPages(plainPaperReceipt(m_context.dm.database(), m_table.currentId())),
                       windowTitle(), this);
    });
}

void TFrecibo::sair() {
    // A failed commit or post keeps the window open with the edits in place.
    if (!postPending()) return;
    close();
}

void TFrecibo::cancelar() {
    guard([&] {
        if (!m_table.isOpen()) return;
        // Unposted edits are discarded first, so an inserted row never stored leaves nothing to
        // remove.
        m_table.cancel();
        // The receipt shown, once stored: the navigator may stand on another of the entry's receipts.
        if (!m_table.isEmpty() && m_table.currentId() != 0) m_table.remove();
    });
    // The window closes even when the guard reported a failure.
    close();
}

void TFrecibo::closeEvent(QCloseEvent* event) {
    guard([&] {
        // Closing by any route other than Sair drops unposted edits instead of posting them.
        if (m_table.isOpen() && m_table.isEditing()) m_table.cancel();
    });
    releaseTables();
    event->accept();
}

} // namespace brasalis::documents
