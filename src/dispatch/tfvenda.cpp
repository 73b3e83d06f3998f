/*
 * Builds the charcoal exit window over a sale model whose exits dataset backs almost every field.
 * The constructor opens the tables, builds a scrollable form and the button row, applies one tab
 * order, wires the field rules and shows the current exit. The exit-number box and the product
 * combo are not bound: showExit copies the exit into them, and leaving them runs exitStep and
 * productLeft. Each rule answers a binding being entered, left or committed, or a FocusFlow leave,
 * calls the model through guard and refreshes the bindings it changed. The invoice and
 * packing-list buttons post the exit, open the registered window modally, then reload the exit.
 */
#include "dispatch/tfvenda.h"

#include "common/funcoes.h"
#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/navigator.h"
#include "forms/window.h"
#include "receiving/charcoalentry.h"
#include "receiving/taxpayer.h"
#include "reference/tfempreiteiro.h"
#include "reference/tfnaturezapesq.h"
#include "shell/placeholderwindow.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace brasalis::dispatch {

using data::Dataset;
using forms::DbNavigator;

namespace {

// Asked by closeEvent only when an exit with typed changes would be dropped; "No" keeps the window
// open.
const QString kAbandon = QStringLiteral("Saida não foi gravada. Abandona?");
// Shown by checkTaxpayer for either the buyer or the transporter, before focus moves to that
// party's "P.Física" radio.
const QString kInvalidTaxpayer = QStringLiteral("CNPJ/CIC Inválido informe novamente para continuar");
const QString kInvalidBuyer = QStringLiteral("CPF/CNPJ do Produtor Inválido");
const QString kUnknownNature = QStringLiteral("O projeto informado não existe!");
const QString kUnknownProduct = QStringLiteral("Produto nao Identificado");
const QString kNoDescription = QStringLiteral("Falta Informar a descricao do produto ");
// Shown when the button panel is reached with no exit number, and by packingListButton for an
// untouched new exit.
const QString kNoExit = QStringLiteral("Favor informar os dados da saída ");

} // namespace

TFVenda::TFVenda(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs),
      m_sale(context.dm), m_fieldTable(this, m_sale.exits(), m_dialogs) {
    m_fieldTable.setLookupsShownOnly(true);
    setObjectName(QStringLiteral("FVenda"));
    setWindowTitle(QStringLiteral("Saída de Carvão"));
    // Opened before the form is built so the bindings and lookups find open datasets; a failure is
    // reported and the window is still built.
    guard([this] { m_sale.openTables(); });

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    // The form goes into a scroll area with stretch 1, so it takes the spare height and the button
    // row keeps its own.
    main->addWidget(new forms::ScrollForm(buildForm(), this), 1);
    main->addLayout(buildButtons());
    m_fieldTable.applyTabOrder();
    // The rules are wired before showExit, and that includes the currentChanged connection that
    // keeps the number box in step afterwards.
    wireRules();
    showExit();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    forms::asksBeforeClosing(this);
    // Focus starts on the number with its text selected, so typing replaces it; leaving the box
    // then moves to that exit.
    m_number->setFocus(Qt::OtherFocusReason);
    m_number->selectAll();
}

// The form widget has no parent until ScrollForm takes it. The tab order follows the order in
// which widgets are appended here, not where they sit on screen. For example, "Item da NF" is
// built after the transporter group but shown beside "Saída".
QWidget* TFVenda::buildForm() {
    data::TDm& dm = m_context.dm;
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);

    // Saída and the goods line side by side
    auto* top = new QHBoxLayout;
    auto* saida = new QGroupBox(QStringLiteral("Saída"), form);
    auto* sg = new QGridLayout(saida);
    sg->addWidget(new QLabel(QStringLiteral("Nº NF Saída"), saida), 0, 0);
    // Not bound to a column: typing here chooses which exit to show, and exitStep acts on it when
    // focus leaves.
    m_number = new QLineEdit(saida);
    m_number->setObjectName(QStringLiteral("NroSaida"));
    forms::showChars(m_number, 10);
    sg->addWidget(m_number, 1, 0);
    m_fieldTable.tabOrder() << m_number;
    // clang-format off
    m_fieldTable.place(saida, sg, {
        {.caption = QStringLiteral("Data "), .column = "DAT_ENTRADA", .col = 1, .chars = 11},
        {.caption = QStringLiteral("Hora"), .column = "Hora_Entrada", .col = 2, .chars = 6},
    });
    // clang-format on
    top->addWidget(saida);
    layout->addLayout(top);

    // Dados do Destinatário
    auto* buyer = new QGroupBox(QStringLiteral("Dados do Destinatário"), form);
    auto* bg = new QGridLayout(buyer);
    // The buyer's type is passed "J" and the transporter's "F" as setFallback values. The prefix
    // also names the radios that checkTaxpayer looks up.
    m_buyerType = addPersonType(buyer, bg, 0, 0, "TIPO_PESS_PRODUTOR", QStringLiteral("Destinatario"), "J");
    // clang-format off
    m_fieldTable.place(buyer, bg, {
        {.caption = QStringLiteral("Projeto"), .column = "Natureza", .col = 2, .chars = 5, .upper = true},
        {.caption = QStringLiteral("CNPJ/CPF"), .column = "CIC_PRODUTOR", .col = 3, .chars = 15},
        {.caption = QStringLiteral("Insc. Estadual"), .column = "INSC_EST_PRODUTOR", .col = 4, .chars = 14, .upper = true},
        {.caption = QStringLiteral("País"), .column = "END_PAIS_PRODUTOR", .col = 5, .chars = 10, .upper = true},
        {.caption = QStringLiteral("Nome"), .column = "Nom_produtor", .row = 2, .span = 2, .chars = 30, .upper = true},
        {.caption = QStringLiteral("CEP_produtor"), .column = "CEP_produtor", .row = 2, .col = 2, .chars = 9},
        {.caption = QStringLiteral("Cod.País"), .column = "END_PAIS_COD_PRODUTOR", .row = 2, .col = 3, .chars = 5, .maxLength = 5},
        {.caption = QStringLiteral("Endereço"), .column = "End_produtor", .row = 2, .col = 4, .chars = 32, .upper = true},
        {.caption = QStringLiteral("Numero"), .column = "END_NUM_PRODUTOR", .row = 2, .col = 5, .chars = 5, .maxLength = 5},
        {.caption = QStringLiteral("Complemento"), .column = "END_COMPLEMENTO_PRODUTOR", .row = 4, .chars = 14},
        {.caption = QStringLiteral("Bairro"), .column = "End_produtor_bairro", .row = 4, .col = 1, .chars = 26, .upper = true},
    });
    // clang-format on
    addLookup(buyer, bg, 4, 2, QStringLiteral("Uf"), "Cod_uf_produtor", dm.UF(), "COD_UF", 4);
    // Each lookup stores into the exits column and takes its choices from the given list; the town
    // lists are reloaded by statesChanged.
    addLookup(buyer, bg, 4, 3, QStringLiteral("Municipio"), "Nom_munic_produtor", dm.Municipio(),
              "NOM_MUNICIPIO", 22);
    // clang-format off
    m_fieldTable.place(buyer, bg, {
        {.caption = QStringLiteral("Autorização Desmate"), .column = "Cod_aut_desmate", .row = 4, .col = 4, .chars = 14},
        {.caption = QStringLiteral("Cod.Munic."), .column = "CodMunProd", .row = 4, .col = 5, .chars = 8},
    });
    // clang-format on
    m_statesButton = new QPushButton(QStringLiteral("..."), buyer);
    m_statesButton->setObjectName(QStringLiteral("IncluiEstado"));
    m_statesButton->setToolTip(QStringLiteral("Inclui Estado e Municipio"));
    m_statesButton->setMaximumWidth(30);
    bg->addWidget(m_statesButton, 5, 6);
    m_fieldTable.tabOrder() << m_statesButton;
    layout->addWidget(buyer);

    // Dados do transportador, with the vehicle
    auto* transp = new QGroupBox(QStringLiteral("Dados do transportador"), form);
    auto* tg = new QGridLayout(transp);
    auto* freight = new QGroupBox(QStringLiteral("Frete"), transp);
    freight->setObjectName(QStringLiteral("Frete"));
    auto* fl = new QHBoxLayout(freight);
    auto* cif = new QRadioButton(QStringLiteral("&CIF"), freight);
    cif->setObjectName(QStringLiteral("FreteCIF"));
    auto* fob = new QRadioButton(QStringLiteral("&FOB"), freight);
    fob->setObjectName(QStringLiteral("FreteFOB"));
    fl->addWidget(cif);
    fl->addWidget(fob);
    tg->addWidget(freight, 0, 0, 2, 1);
    m_fieldTable.tabOrder() << cif << fob;
    // Inserted by hand because the radio pair is not placed by the field table; CIF stores "C" and
    // FOB stores "F" in FRETE_C_F.
    m_fieldTable.bindings().insert("FRETE_C_F",
                                   new forms::FieldRadio(freight, {{cif, "C"}, {fob, "F"}}, m_sale.exits(),
                                                         "FRETE_C_F", m_dialogs, this));
    m_transporterType =
        addPersonType(transp, tg, 0, 1, "TIPO_PESS_MOTORISTA", QStringLiteral("Transportador"), "F");
    // clang-format off
    m_fieldTable.place(transp, tg, {
        {.caption = QStringLiteral("CGC/CPF"), .column = "CGCCPF_MOTORISTA", .col = 3, .chars = 15},
        {.caption = QStringLiteral("Insc. Estadural"), .column = "INC_EST_MOTORISTA", .col = 4, .chars = 14, .upper = true},
        {.caption = QStringLiteral("Nome"), .column = "NOM_MOTORISTA", .row = 2, .chars = 30, .upper = true},
        {.caption = QStringLiteral("Endereço"), .column = "END_MOTORISTA", .row = 2, .col = 1, .span = 2, .chars = 25, .upper = true},
        {.caption = QStringLiteral("Número"), .column = "END_NUM_MOTORISTA", .row = 2, .col = 3, .chars = 5, .maxLength = 5},
        {.caption = QStringLiteral("Complemento"), .column = "END_COMPLEMENTO_MOTORISTA", .row = 2, .col = 4, .chars = 14},
    });
    // clang-format on
    addLookup(transp, tg, 4, 0, QStringLiteral("Uf"), "UF_MOTORISTA", dm.UF(), "COD_UF", 4);
    addLookup(transp, tg, 4, 1, QStringLiteral("Municipio"), "NUN_MOTORISTA", dm.Municipio(), "NOM_MUNICIPIO",
              22);
    // clang-format off
    m_fieldTable.place(transp, tg, {
        {.caption = QStringLiteral("CEP"), .column = "END_CEP_MOTORISTA", .row = 4, .col = 2, .chars = 11},
        {.caption = QStringLiteral("País"), .column = "END_PAIS_MOTORISTA", .row = 4, .col = 3, .chars = 10, .upper = true},
        {.caption = QStringLiteral("Cod.País"), .column = "END_PAIS_COD_MOTORISTA", .row = 4, .col = 4, .chars = 5, .maxLength = 5},
        {.caption = QStringLiteral("Cod.Munic."), .column = "CodMunMot", .row = 4, .col = 5, .chars = 8},
    });
    // clang-format on
    auto* vehicle = new QGroupBox(QStringLiteral("Veículo"), transp);
    auto* vg = new QGridLayout(vehicle);
    // clang-format off
    m_fieldTable.place(vehicle, vg, {
        {.caption = QStringLiteral("Placa"), .column = "NRO_PLACA", .chars = 8, .upper = true},
        {.caption = QStringLiteral("UF"), .column = "UF_PLACA", .col = 1, .chars = 3, .upper = true},
    });
    // clang-format on
    tg->addWidget(vehicle, 0, 5, 4, 1);
    layout->addWidget(transp);

    // Item da NF beside the exit
    auto* item = new QGroupBox(QStringLiteral("Item da NF"), form);
    auto* ig = new QGridLayout(item);
    ig->addWidget(new QLabel(QStringLiteral("Produto"), item), 0, 0);
    // Not bound: the combo offers kProductChoices, and NoInsert keeps typed text out of the list.
    // productLeft hands the text to the model, and showExit sets it from productChoice.
    m_product = new QComboBox(item);
    m_product->setObjectName(QStringLiteral("Produto"));
    m_product->setEditable(true);
    m_product->addItems(kProductChoices);
    m_product->setInsertPolicy(QComboBox::NoInsert);
    ig->addWidget(m_product, 1, 0);
    m_fieldTable.tabOrder() << m_product;
    // clang-format off
    m_fieldTable.place(item, ig, {
        {.caption = QStringLiteral("Descrição"), .column = "nom_Produto", .col = 1, .span = 6, .chars = 40, .upper = true},
        {.caption = QStringLiteral("Qtd.(m3)"), .column = "QTD_M3", .row = 2, .chars = 8},
    });
    // clang-format on
    ig->addWidget(new QLabel(QStringLiteral("x"), item), 3, 1, Qt::AlignCenter);
    // clang-format off
    m_fieldTable.place(item, ig, {
        {.caption = QStringLiteral("Preço (m3)"), .column = "VLR_M3", .row = 2, .col = 2, .chars = 9},
    });
    // clang-format on
    ig->addWidget(new QLabel(QStringLiteral("+"), item), 3, 3, Qt::AlignCenter);
    // clang-format off
    m_fieldTable.place(item, ig, {
        {.caption = QStringLiteral("Difer. (m3)"), .column = "VLR_BONUS", .row = 2, .col = 4, .chars = 8},
    });
    // clang-format on
    ig->addWidget(new QLabel(QStringLiteral("="), item), 3, 5, Qt::AlignCenter);
    // clang-format off
    m_fieldTable.place(item, ig, {
        {.caption = QStringLiteral("Valor total"), .column = "Vlr_carga", .row = 2, .col = 6, .chars = 11},
    });
    // clang-format on
    top->addWidget(item, 1);

    // Freight contractor, load and the buyer's entry invoice side by side
    auto* bottom = new QHBoxLayout;
    auto* contractor = new QGroupBox(QStringLiteral("Dados do Empreiteiro para calculo do Frete"), form);
    auto* cg = new QGridLayout(contractor);
    auto* pick = new QPushButton(QStringLiteral("..."), contractor);
    pick->setObjectName(QStringLiteral("SelecionaEmpreiteiro"));
    pick->setToolTip(QStringLiteral("Seleciona o Empreiteiro"));
    pick->setMaximumWidth(30);
    cg->addWidget(pick, 1, 0);
    m_fieldTable.tabOrder() << pick;
    connect(pick, &QPushButton::clicked, this, &TFVenda::pickContractor);
    // clang-format off
    m_fieldTable.place(contractor, cg, {
        {.caption = QStringLiteral("Empreiteiro"), .column = "Empreiteiro_Trans", .col = 1, .span = 2, .chars = 40, .readOnly = true, .tab = false},
    });
    // clang-format on
    // clang-format off
    m_fieldTable.place(contractor, cg, {
        {.caption = QStringLiteral("Carvoaria"), .column = "Nro_Carvoaria", .row = 2, .col = 1, .chars = 12, .upper = true},
        {.caption = QStringLiteral("Vr. Frete"), .column = "Vlr_frete", .row = 2, .col = 2, .chars = 8},
    });
    // clang-format on
    bottom->addWidget(contractor);

    auto* carga = new QGroupBox(QStringLiteral("Carga"), form);
    auto* lg = new QGridLayout(carga);
    addLookup(carga, lg, 0, 0, QStringLiteral("Classificação"), "DES_CLASSE", dm.Classe(), "DES_CLASSE", 16);
    addLookup(carga, lg, 2, 0, QStringLiteral("Depósito"), "DES_DEPOSITO", dm.Deposito(), "DES_DEPOSITO", 16);
    bottom->addWidget(carga);

    // The documents of the exit come after the load, before the buyer's invoice.
    m_buttonPanel = new QWidget(form);
    m_buttonPanel->setObjectName(QStringLiteral("PainelBotoes"));
    auto* pl = new QVBoxLayout(m_buttonPanel);
    auto* invoice = new QPushButton(QStringLiteral("Nota Fiscal Saida"), m_buttonPanel);
    invoice->setObjectName(QStringLiteral("NotaFiscalSaida"));
    auto* packing = new QPushButton(QStringLiteral("Romaneio"), m_buttonPanel);
    packing->setObjectName(QStringLiteral("Romaneio"));
    pl->addWidget(invoice);
    pl->addWidget(packing);
    pl->addStretch();
    m_fieldTable.tabOrder() << invoice << packing;
    connect(invoice, &QPushButton::clicked, this, &TFVenda::invoiceButton);
    connect(packing, &QPushButton::clicked, this, &TFVenda::packingListButton);

    auto* nota = new QGroupBox(QStringLiteral("Nota de Entrada na Usina"), form);
    auto* ng = new QGridLayout(nota);
    // clang-format off
    m_fieldTable.place(nota, ng, {
        {.caption = QStringLiteral("NF Entrada"), .column = "NRO_NF_AVULSA", .chars = 10},
        {.caption = QStringLiteral("Data Emissão"), .column = "Dat_nf_avulsa", .col = 1, .chars = 10, .maxLength = 10},
        {.caption = QStringLiteral("Qtd. (M3)"), .column = "QTD_M3_AVULSA", .col = 2, .chars = 8},
        {.caption = QStringLiteral("Outros"), .column = "Vrl_outros", .row = 2, .chars = 10},
        {.caption = QStringLiteral("Vr. da Nota"), .column = "VLR_NF_AVULSA", .row = 2, .col = 1, .chars = 10},
        {.caption = QStringLiteral("ICMS"), .column = "VLR_ICMS_AVULSA", .row = 2, .col = 2, .chars = 8},
    });
    // clang-format on
    bottom->addWidget(nota);
    bottom->addWidget(m_buttonPanel);
    layout->addLayout(bottom);
    layout->addStretch();

    layout->setSpacing(2);
    // findChildren is recursive, so nested groups (freight, vehicle, person type) are tightened
    // too. Grid groups get small vertical spacing and margins; the radio rows, which use box
    // layouts, lose their top and bottom margins.
    for (QGroupBox* group : form->findChildren<QGroupBox*>()) {
        if (auto* grid = qobject_cast<QGridLayout*>(group->layout())) {
            grid->setVerticalSpacing(1);
            grid->setContentsMargins(6, 2, 6, 4);
        } else if (group->layout()) {
            group->layout()->setContentsMargins(6, 0, 6, 0);
        }
    }
    return form;
}

QLayout* TFVenda::buildButtons() {
    auto* bottom = new QHBoxLayout;
    m_navigator = new DbNavigator(m_dialogs, this);
    m_navigator->setObjectName(QStringLiteral("Navigator"));
    m_navigator->setVisibleButtons({DbNavigator::First, DbNavigator::Prior, DbNavigator::Next,
                                    DbNavigator::Last, DbNavigator::Delete, DbNavigator::Post,
                                    DbNavigator::Cancel});
    m_navigator->setHint(DbNavigator::First, QStringLiteral("Primeiro "));
    m_navigator->setHint(DbNavigator::Prior, QStringLiteral("Anterior"));
    m_navigator->setHint(DbNavigator::Next, QStringLiteral("Proximo "));
    m_navigator->setHint(DbNavigator::Last, QStringLiteral("Ultimo "));
    m_navigator->setHint(DbNavigator::Delete, QStringLiteral("Excluir "));
    m_navigator->setHint(DbNavigator::Post, QStringLiteral("Confirmar operação"));
    m_navigator->setHint(DbNavigator::Cancel, QStringLiteral("Cancelar operação"));
    m_navigator->setDataset(&m_sale.exits());
    // Before any navigator action, a new exit the user has not touched is cancelled so moving away
    // never posts an empty record. The hook returns true, so the action always goes ahead.
    m_navigator->beforeAction = [this](DbNavigator::Button) {
        if (m_sale.isUntouchedNew()) guard([this] { m_sale.exits().cancel(); });
        return true;
    };
    // After each navigator click the current exit is reopened for editing by afterNavigator.
    connect(m_navigator, &DbNavigator::clicked, this, &TFVenda::afterNavigator);
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("Sair"));
    // "&Sair" only closes; closeEvent decides what happens to an open edit.
    connect(sair, &QPushButton::clicked, this, &QWidget::close);
    m_fieldTable.tabOrder() << sair;
    bottom->addWidget(m_navigator);
    bottom->addStretch();
    bottom->addWidget(sair);
    return bottom;
}

// The caption goes on row and the combo on row + 1. A chars of 0 or less keeps the default width.
// The combo is registered under its column name, so binding(column) and the tab order find it.
QComboBox* TFVenda::addLookup(QWidget* group, QGridLayout* grid, int row, int col, const QString& caption,
                              const QString& column, Dataset& list, const QString& listColumn, int chars) {
    grid->addWidget(new QLabel(caption, group), row, col);
    auto* box = new QComboBox(group);
    box->setObjectName(column);
    grid->addWidget(box, row + 1, col);
    if (chars > 0) forms::showChars(box, chars);
    m_fieldTable.bindings().insert(
        column, new forms::FieldLookup(box, m_sale.exits(), column, list, listColumn, m_dialogs, this));
    m_fieldTable.tabOrder() << box;
    return box;
}

// The two radios share a group spanning two rows and two columns. Their object names are the
// prefix plus "Fisica" or "Juridica", which checkTaxpayer relies on. "F" and "J" are the stored
// values, and shownWhenEmpty goes to setFallback.
forms::FieldRadio* TFVenda::addPersonType(QWidget* group, QGridLayout* grid, int row, int col,
                                          const QString& column, const QString& prefix,
                                          const QString& shownWhenEmpty) {
    auto* box = new QGroupBox(group);
    box->setObjectName(prefix + "Tipo");
    auto* layout = new QHBoxLayout(box);
    auto* fisica = new QRadioButton(QStringLiteral("P.Física"), box);
    fisica->setObjectName(prefix + "Fisica");
    auto* juridica = new QRadioButton(QStringLiteral("P.Jurídica"), box);
    juridica->setObjectName(prefix + "Juridica");
    layout->addWidget(fisica);
    layout->addWidget(juridica);
    grid->addWidget(box, row, col, 2, 2);
    m_fieldTable.tabOrder() << fisica << juridica;
    auto* binding =
        new forms::FieldRadio(box, {{fisica, "F"}, {juridica, "J"}}, m_sale.exits(), column, m_dialogs, this);
    binding->setFallback(shownWhenEmpty);
    m_fieldTable.bindings().insert(column, binding);
    return binding;
}

void TFVenda::wireRules() {
    Dataset& e = m_sale.exits();
    const auto onEntered = [this](const QString& column, std::function<void()> rule) {
        connect(binding(column), &forms::Binding::entered, this, std::move(rule));
    };
    const auto onLeft = [this](const QString& column, std::function<void()> rule) {
        connect(binding(column), &forms::Binding::left, this, std::move(rule));
    };

    // Entering either the date or the hour lets the model default the date from the clock; only
    // the date field is redrawn.
    for (const char* column : {"DAT_ENTRADA", "Hora_Entrada"}) {
        onEntered(column, [this] {
            guard([&] { m_sale.defaultDate(m_context.services.clock.today()); });
            binding("DAT_ENTRADA")->refresh();
        });
    }
    onLeft("CIC_PRODUTOR", [this] { checkTaxpayer(Party::Buyer); });
    onLeft("CGCCPF_MOTORISTA", [this] { checkTaxpayer(Party::Transporter); });
    // One rule per party: leaving the country name updates that party's country code, and only
    // that code field is redrawn.
    for (const bool buyer : {true, false}) {
        onLeft(buyer ? "END_PAIS_PRODUTOR" : "END_PAIS_MOTORISTA", [this, buyer] {
            guard([&] { m_sale.updateCountryCode(buyer); });
            binding(buyer ? "END_PAIS_COD_PRODUTOR" : "END_PAIS_COD_MOTORISTA")->refresh();
        });
    }
    // A blank code is not checked. exists starts true, so a failed lookup reports its own error
    // and never also shows kUnknownNature.
    onLeft("Natureza", [this, &e] {
        const QString code = e.field("Natureza").asString();
        if (code.trimmed().isEmpty()) return;
        bool exists = true;
        if (guard([&] { exists = m_sale.natureExists(code); }) && !exists) m_dialogs.warning(kUnknownNature);
    });
    // WidgetShortcut limits F1 to the "Projeto" field; it opens the nature search.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), binding("Natureza")->widget(), nullptr, nullptr,
                             Qt::WidgetShortcut);
    connect(f1, &QShortcut::activated, this, &TFVenda::pickNature);
    onLeft("nom_Produto", [this] { descriptionCheck(); });
    onEntered("Vlr_carga", [this] {
        Dataset& exits = m_sale.exits();
        if (exits.isOpen() && !exits.isEmpty()) guard([&] { m_sale.computeGoodsValue(); });
        binding("Vlr_carga")->refresh();
    });

    // Entering either person-type group puts the current exit into edit mode, so a click on a
    // radio can be stored.
    for (forms::FieldRadio* type : {m_buyerType, m_transporterType}) {
        connect(type, &forms::Binding::entered, this, [this] {
            guard([&] {
                Dataset& exits = m_sale.exits();
                if (exits.isOpen() && !exits.isEmpty() && !exits.isEditing()) exits.edit();
            });
        });
    }

    // Passes the chosen state to the model, then reloads the town lookups and their code fields.
    // This runs on committing either UF and also on entering the buyer's UF.
    const auto stateChosen = [this](const QString& column) {
        guard([&] { m_sale.moveToState(m_sale.exits().field(column).asString()); });
        statesChanged();
    };
    connect(binding("UF_MOTORISTA"), &forms::Binding::committed, this,
            [stateChosen] { stateChosen("UF_MOTORISTA"); });
    connect(binding("Cod_uf_produtor"), &forms::Binding::committed, this,
            [stateChosen] { stateChosen("Cod_uf_produtor"); });
    onEntered("Cod_uf_produtor", [stateChosen] { stateChosen("Cod_uf_produtor"); });
    // Committing a town redraws that party's municipality code field.
    for (const auto& [town, code] :
         {std::pair{"NUN_MOTORISTA", "CodMunMot"}, {"Nom_munic_produtor", "CodMunProd"}})
        connect(binding(town), &forms::Binding::committed, this,
                [this, code = QString(code)] { binding(code)->refresh(); });

    forms::FocusFlow& flow = forms::FocusFlow::of(this);
    // When the current exit still has number 0, the callback for this region shows kNoExit; it
    // does not move focus.
    flow.watchRegion(m_buttonPanel,
                     [this](QWidget*) {
                         Dataset& exits = m_sale.exits();
                         if (exits.isOpen() && !exits.isEmpty() &&
                             exits.field("NRO_ENTRADA").asInteger() == 0)
                             m_dialogs.information(kNoExit);
                     },
                     {});
    connect(&flow, &forms::FocusFlow::left, this, [this](QWidget* w) {
        if (w == m_number) {
            // A failed step puts focus back on the number box, so the user cannot leave it until
            // goToExit succeeds.
            if (!exitStep()) forms::FocusFlow::focusQuietly(m_number);
        } else if (forms::inside(w, m_product)) {
            productLeft();
        } else if (w == m_statesButton) {
            // New municipalities from the states window reach the lists.
            guard([&] {
                m_context.dm.UF().refresh();
                m_context.dm.Municipio().refresh();
            });
            statesChanged();
        }
    });
    connect(m_statesButton, &QPushButton::clicked, this, &TFVenda::statesButton);
    connect(&e, &Dataset::currentChanged, this, &TFVenda::showExit);
}

// The number box and the product choice are the window's own; the fields follow the exit by themselves.
void TFVenda::showExit() {
    Dataset& e = m_sale.exits();
    // While the user is typing a number, navigation must not overwrite it; for example, typing
    // "12" and then moving records leaves "12" until exitStep runs.
    const bool typing = m_number->hasFocus() && m_number->isModified();
    if (e.isOpen() && !e.isEmpty() && !typing) {
        m_number->setText(QString::number(e.field("NRO_ENTRADA").asInteger()));
        m_number->setModified(false);
    }
    // The combo is left alone while it has focus, for the same reason.
    if (!m_product->hasFocus()) m_product->setCurrentText(m_sale.productChoice());
}

void TFVenda::refreshFields() {
    m_fieldTable.refresh();
    showExit();
}

// The static_cast holds because both names were registered through addLookup as FieldLookup.
void TFVenda::statesChanged() {
    for (const char* name : {"NUN_MOTORISTA", "Nom_munic_produtor"})
        static_cast<forms::FieldLookup*>(binding(name))->reloadItems();
    for (const char* name : {"CodMunMot", "CodMunProd"})
        binding(name)->refresh();
}

// An empty box becomes "0" before goToExit. On failure the text stays, marked as modified, and the
// caller puts focus back here. On success the modified flag is cleared so showExit can rewrite the
// box again.
bool TFVenda::exitStep() {
    if (m_number->text().isEmpty()) m_number->setText(QStringLiteral("0"));
    if (!guard([&] { m_sale.goToExit(m_number->text()); })) return false;
    m_number->setModified(false);
    refreshFields();
    return true;
}

void TFVenda::checkTaxpayer(Party party) {
    const bool buyer = party == Party::Buyer;
    // The buyer is looked up before the check, the transporter after it.
    if (buyer && guard([&] { m_sale.fillBuyer(); })) refreshFields();
    const receiving::Taxpayer who = buyer ? receiving::Taxpayer::Producer : receiving::Taxpayer::Transporter;
    if (!receiving::accepted(receiving::taxpayerVerdict(m_sale.exits(), who), m_dialogs)) {
        m_dialogs.warning(kInvalidTaxpayer);
        // Focus goes to that party's "P.Física" radio, found by the name addPersonType gave it.
        // The transporter fill is skipped because of the early return.
        forms::FieldRadio* radio = buyer ? m_buyerType : m_transporterType;
        radio->widget()
            ->findChild<QRadioButton*>(QString(buyer ? "Destinatario" : "Transportador") + "Fisica")
            ->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!buyer && guard([&] { m_sale.fillTransporter(); })) refreshFields();
}

// A failed call leaves silently, since the guard has reported it. An unknown product keeps focus
// on the combo; a known one redraws the description and moves focus to it.
void TFVenda::productLeft() {
    Dataset& e = m_sale.exits();
    if (!e.isOpen() || e.isEmpty()) return;
    bool known = false;
    if (!guard([&] { known = m_sale.applyProduct(m_product->currentText()); })) return;
    if (!known) {
        m_dialogs.warning(kUnknownProduct);
        forms::FocusFlow::focusQuietly(m_product);
        return;
    }
    binding("nom_Produto")->refresh();
    forms::FocusFlow::focusQuietly(binding("nom_Produto")->widget());
}

// Returns true when there is nothing to check or the description has text other than spaces; a
// blank description warns and takes focus back.
bool TFVenda::descriptionCheck() {
    Dataset& e = m_sale.exits();
    if (!e.isOpen() || e.isEmpty() || !e.field("nom_Produto").asString().trimmed().isEmpty()) return true;
    m_dialogs.warning(kNoDescription);
    forms::FocusFlow::focusQuietly(binding("nom_Produto")->widget());
    return false;
}

// An empty code means the search was closed without a choice.
void TFVenda::pickNature() {
    const QString code = reference::TFNaturezaPesq::pick(m_context, this);
    if (code.isEmpty()) return;
    guard([&] { m_sale.exits().setValue("Natureza", code); });
    binding("Natureza")->refresh();
}

void TFVenda::pickContractor() {
    if (!reference::TFEmpreiteiro::pick(m_context, this)) return;
    Dataset& e = m_sale.exits();
    if (!e.isOpen() || e.isEmpty()) return;
    guard([&] { m_sale.takeContractor(); });
    refreshFields();
}

// A pending edit is posted first and then reopened, so the states window works on stored data and
// the exit stays editable. The window is not modal and is deleted on close. A placeholder is shown
// when TFUF has no factory, or when creating it fails.
void TFVenda::statesButton() {
    forms::Binding::commitFocused(this);
    Dataset& e = m_sale.exits();
    if (e.isEditing()) {
        guard([&] { e.post(); });
        guard([&] {
            if (!e.isEmpty() && !e.isEditing()) e.edit();
        });
    }
    refreshFields();
    QWidget* window = nullptr;
    guard([&] {
        if (const shell::WindowRegistry::Factory factory =
                shell::WindowRegistry::factory(QStringLiteral("TFUF")))
            window = factory(m_context, this);
    });
    if (!window) window = new shell::PlaceholderWindow(QStringLiteral("Estados e Municípios"), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void TFVenda::invoiceButton() {
    if (!forms::Binding::commitFocused(this)) return;
    Dataset& e = m_sale.exits();
    if (!e.isOpen() || e.isEmpty()) return;
    if (!descriptionCheck()) return;
    // Only an exit being edited is checked and posted. The invoice marking and the post run in one
    // guard, so a failure in either keeps the invoice window closed. An exit not being edited
    // opens directly.
    if (e.isEditing()) {
        if (!receiving::accepted(receiving::invoiceTaxpayerVerdict(e), m_dialogs)) {
            m_dialogs.warning(kInvalidBuyer);
            forms::FocusFlow::focusQuietly(binding("CIC_PRODUTOR")->widget());
            return;
        }
        if (!guard([&] {
                receiving::markForInvoice(e, receiving::Movement::Sale);
                e.post();
            }))
            return;
    }
    refreshFields();
    openModal(QStringLiteral("TFNFiscalSaida"), QStringLiteral("Nota Fiscal Saida"));
}

void TFVenda::packingListButton() {
    if (!forms::Binding::commitFocused(this)) return;
    Dataset& e = m_sale.exits();
    if (!e.isOpen() || e.isEmpty()) return;
    // The packing list is a detail of a stored exit: an exit still being typed is saved first.
    if (e.isEditing() && !m_sale.isUntouchedNew() && !guard([&] { e.post(); })) return;
    // An untouched new exit is never posted above, so it stops here instead of opening an empty
    // packing list.
    if (m_sale.isUntouchedNew()) {
        // Nothing typed yet, so there is no exit to carry a packing list.
        m_dialogs.information(kNoExit);
        return;
    }
    refreshFields();
    openModal(QStringLiteral("TFRomaneio"), QStringLiteral("Romaneio"));
}

void TFVenda::openModal(const QString& className, const QString& caption) {
    // A QPointer goes null if the window is deleted while it runs, so the delete below then does
    // nothing.
    QPointer<QWidget> window;
    guard([&] {
        if (const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(className))
            window = factory(m_context, this);
    });
    if (!window) window = new shell::PlaceholderWindow(caption, this);
    window->setWindowModality(Qt::ApplicationModal);
    shell::execModal(*window);
    delete window.data();
    // The invoice or packing list may have changed what the exit shows.
    guard([&] {
        if (!m_sale.exits().isEditing()) m_sale.exits().refresh();
    });
    refreshFields();
}

// Whatever button was pressed, a current exit is left in edit mode so typing changes it directly.
void TFVenda::afterNavigator() {
    Dataset& e = m_sale.exits();
    guard([&] {
        if (e.isOpen() && !e.isEmpty() && !e.isEditing()) e.edit();
    });
    refreshFields();
}

void TFVenda::closeEvent(QCloseEvent* event) {
    Dataset& e = m_sale.exits();
    // An exit another open window shows is left to that window.
    if (e.isOpen() && e.isEditing() && !m_sale.movementsShared()) {
        // An untouched new exit, or one with no changes, is cancelled without asking; a changed
        // one asks kAbandon, and "No" ignores the close. The tables are closed in every case that
        // gets past the question.
        if (m_sale.isUntouchedNew() || !e.isModified()) {
            guard([&] { e.cancel(); });
        } else {
            if (!m_dialogs.question(kAbandon)) {
                event->ignore();
                return;
            }
            guard([&] { e.cancel(); });
        }
    }
    m_sale.closeTables();
    event->accept();
}

} // namespace brasalis::dispatch
