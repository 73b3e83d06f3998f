#include "dispatch/tfvenda.h"

#include "common/funcoes.h"
#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/navigator.h"
#include "forms/window.h"
#include "receiving/charcoalentry.h"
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

const QString kAbandon = QStringLiteral("Saida não foi gravada. Abandona?");
const QString kInvalidTaxpayer = QStringLiteral("CNPJ/CIC Inválido informe novamente para continuar");
const QString kInvalidBuyer = QStringLiteral("CPF/CNPJ do Produtor Inválido");
const QString kUnknownNature = QStringLiteral("O projeto informado não existe!");
const QString kUnknownProduct = QStringLiteral("Produto nao Identificado");
const QString kNoDescription = QStringLiteral("Falta Informar a descricao do produto ");
const QString kNoExit = QStringLiteral("Favor informar os dados da saída ");

} // namespace

TFVenda::TFVenda(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs),
      m_sale(context.dm) {
    setObjectName(QStringLiteral("FVenda"));
    setWindowTitle(QStringLiteral("Saída de Carvão"));
    guard([this] { m_sale.openTables(); });

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->addWidget(new forms::ScrollForm(buildForm(), this), 1);
    main->addLayout(buildButtons());
    for (int i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
    wireRules();
    showExit();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    forms::asksBeforeClosing(this);
    m_number->setFocus(Qt::OtherFocusReason);
    m_number->selectAll();
}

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
    m_number = new QLineEdit(saida);
    m_number->setObjectName(QStringLiteral("NroSaida"));
    forms::showChars(m_number, 10);
    sg->addWidget(m_number, 1, 0);
    m_tabOrder << m_number;
    addEdit(saida, sg, 0, 1, QStringLiteral("Data "), "DAT_ENTRADA", false, 0, 11);
    addEdit(saida, sg, 0, 2, QStringLiteral("Hora"), "Hora_Entrada", false, 0, 6);
    top->addWidget(saida);
    layout->addLayout(top);

    // Dados do Destinatário
    auto* buyer = new QGroupBox(QStringLiteral("Dados do Destinatário"), form);
    auto* bg = new QGridLayout(buyer);
    m_buyerType = addPersonType(buyer, bg, 0, 0, "TIPO_PESS_PRODUTOR", QStringLiteral("Destinatario"), "J");
    addEdit(buyer, bg, 0, 2, QStringLiteral("Projeto"), "Natureza", true, 0, 5);
    addEdit(buyer, bg, 0, 3, QStringLiteral("CNPJ/CPF"), "CIC_PRODUTOR", false, 0, 15);
    addEdit(buyer, bg, 0, 4, QStringLiteral("Insc. Estadual"), "INSC_EST_PRODUTOR", true, 0, 14);
    addEdit(buyer, bg, 0, 5, QStringLiteral("País"), "END_PAIS_PRODUTOR", true, 0, 10);
    addEdit(buyer, bg, 2, 0, QStringLiteral("Nome"), "Nom_produtor", true, 0, 30, 2);
    addEdit(buyer, bg, 2, 2, QStringLiteral("CEP_produtor"), "CEP_produtor", false, 0, 9);
    addEdit(buyer, bg, 2, 3, QStringLiteral("Cod.País"), "END_PAIS_COD_PRODUTOR", false, 5, 5);
    addEdit(buyer, bg, 2, 4, QStringLiteral("Endereço"), "End_produtor", true, 0, 32);
    addEdit(buyer, bg, 2, 5, QStringLiteral("Numero"), "END_NUM_PRODUTOR", false, 5, 5);
    addEdit(buyer, bg, 4, 0, QStringLiteral("Complemento"), "END_COMPLEMENTO_PRODUTOR", false, 0, 14);
    addEdit(buyer, bg, 4, 1, QStringLiteral("Bairro"), "End_produtor_bairro", true, 0, 26);
    addLookup(buyer, bg, 4, 2, QStringLiteral("Uf"), "Cod_uf_produtor", dm.UF(), "COD_UF", 4);
    addLookup(buyer, bg, 4, 3, QStringLiteral("Municipio"), "Nom_munic_produtor", dm.Municipio(),
              "NOM_MUNICIPIO", 22);
    addEdit(buyer, bg, 4, 4, QStringLiteral("Autorização Desmate"), "Cod_aut_desmate", false, 0, 14);
    addEdit(buyer, bg, 4, 5, QStringLiteral("Cod.Munic."), "CodMunProd", false, 0, 8);
    m_statesButton = new QPushButton(QStringLiteral("..."), buyer);
    m_statesButton->setObjectName(QStringLiteral("IncluiEstado"));
    m_statesButton->setToolTip(QStringLiteral("Inclui Estado e Municipio"));
    m_statesButton->setMaximumWidth(30);
    bg->addWidget(m_statesButton, 5, 6);
    m_tabOrder << m_statesButton;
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
    m_tabOrder << cif << fob;
    m_bindings.insert("FRETE_C_F", new forms::FieldRadio(freight, {{cif, "C"}, {fob, "F"}}, m_sale.exits(),
                                                         "FRETE_C_F", m_dialogs, this));
    m_transporterType =
        addPersonType(transp, tg, 0, 1, "TIPO_PESS_MOTORISTA", QStringLiteral("Transportador"), "F");
    addEdit(transp, tg, 0, 3, QStringLiteral("CGC/CPF"), "CGCCPF_MOTORISTA", false, 0, 15);
    addEdit(transp, tg, 0, 4, QStringLiteral("Insc. Estadural"), "INC_EST_MOTORISTA", true, 0, 14);
    addEdit(transp, tg, 2, 0, QStringLiteral("Nome"), "NOM_MOTORISTA", true, 0, 30);
    addEdit(transp, tg, 2, 1, QStringLiteral("Endereço"), "END_MOTORISTA", true, 0, 25, 2);
    addEdit(transp, tg, 2, 3, QStringLiteral("Número"), "END_NUM_MOTORISTA", false, 5, 5);
    addEdit(transp, tg, 2, 4, QStringLiteral("Complemento"), "END_COMPLEMENTO_MOTORISTA", false, 0, 14);
    addLookup(transp, tg, 4, 0, QStringLiteral("Uf"), "UF_MOTORISTA", dm.UF(), "COD_UF", 4);
    addLookup(transp, tg, 4, 1, QStringLiteral("Municipio"), "NUN_MOTORISTA", dm.Municipio(), "NOM_MUNICIPIO",
              22);
    addEdit(transp, tg, 4, 2, QStringLiteral("CEP"), "END_CEP_MOTORISTA", false, 0, 11);
    addEdit(transp, tg, 4, 3, QStringLiteral("País"), "END_PAIS_MOTORISTA", true, 0, 10);
    addEdit(transp, tg, 4, 4, QStringLiteral("Cod.País"), "END_PAIS_COD_MOTORISTA", false, 5, 5);
    addEdit(transp, tg, 4, 5, QStringLiteral("Cod.Munic."), "CodMunMot", false, 0, 8);
    auto* vehicle = new QGroupBox(QStringLiteral("Veículo"), transp);
    auto* vg = new QGridLayout(vehicle);
    addEdit(vehicle, vg, 0, 0, QStringLiteral("Placa"), "NRO_PLACA", true, 0, 8);
    addEdit(vehicle, vg, 0, 1, QStringLiteral("UF"), "UF_PLACA", true, 0, 3);
    tg->addWidget(vehicle, 0, 5, 4, 1);
    layout->addWidget(transp);

    // Item da NF beside the exit
    auto* item = new QGroupBox(QStringLiteral("Item da NF"), form);
    auto* ig = new QGridLayout(item);
    ig->addWidget(new QLabel(QStringLiteral("Produto"), item), 0, 0);
    m_product = new QComboBox(item);
    m_product->setObjectName(QStringLiteral("Produto"));
    m_product->setEditable(true);
    m_product->addItems(kProductChoices);
    m_product->setInsertPolicy(QComboBox::NoInsert);
    ig->addWidget(m_product, 1, 0);
    m_tabOrder << m_product;
    addEdit(item, ig, 0, 1, QStringLiteral("Descrição"), "nom_Produto", true, 0, 40, 6);
    addEdit(item, ig, 2, 0, QStringLiteral("Qtd.(m3)"), "QTD_M3", false, 0, 8);
    ig->addWidget(new QLabel(QStringLiteral("x"), item), 3, 1, Qt::AlignCenter);
    addEdit(item, ig, 2, 2, QStringLiteral("Preço (m3)"), "VLR_M3", false, 0, 9);
    ig->addWidget(new QLabel(QStringLiteral("+"), item), 3, 3, Qt::AlignCenter);
    addEdit(item, ig, 2, 4, QStringLiteral("Difer. (m3)"), "VLR_BONUS", false, 0, 8);
    ig->addWidget(new QLabel(QStringLiteral("="), item), 3, 5, Qt::AlignCenter);
    addEdit(item, ig, 2, 6, QStringLiteral("Valor total"), "Vlr_carga", false, 0, 11);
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
    m_tabOrder << pick;
    connect(pick, &QPushButton::clicked, this, &TFVenda::pickContractor);
    QLineEdit* name =
        addEdit(contractor, cg, 0, 1, QStringLiteral("Empreiteiro"), "Empreiteiro_Trans", false, 0, 40, 2);
    static_cast<forms::FieldEdit*>(binding("Empreiteiro_Trans"))->setReadOnly(true);
    name->setFocusPolicy(Qt::NoFocus);
    m_tabOrder.removeAll(name);
    addEdit(contractor, cg, 2, 1, QStringLiteral("Carvoaria"), "Nro_Carvoaria", true, 0, 12);
    addEdit(contractor, cg, 2, 2, QStringLiteral("Vr. Frete"), "Vlr_frete", false, 0, 8);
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
    m_tabOrder << invoice << packing;
    connect(invoice, &QPushButton::clicked, this, &TFVenda::invoiceButton);
    connect(packing, &QPushButton::clicked, this, &TFVenda::packingListButton);

    auto* nota = new QGroupBox(QStringLiteral("Nota de Entrada na Usina"), form);
    auto* ng = new QGridLayout(nota);
    addEdit(nota, ng, 0, 0, QStringLiteral("NF Entrada"), "NRO_NF_AVULSA", false, 0, 10);
    addEdit(nota, ng, 0, 1, QStringLiteral("Data Emissão"), "Dat_nf_avulsa", false, 10, 10);
    addEdit(nota, ng, 0, 2, QStringLiteral("Qtd. (M3)"), "QTD_M3_AVULSA", false, 0, 8);
    addEdit(nota, ng, 2, 0, QStringLiteral("Outros"), "Vrl_outros", false, 0, 10);
    addEdit(nota, ng, 2, 1, QStringLiteral("Vr. da Nota"), "VLR_NF_AVULSA", false, 0, 10);
    addEdit(nota, ng, 2, 2, QStringLiteral("ICMS"), "VLR_ICMS_AVULSA", false, 0, 8);
    bottom->addWidget(nota);
    bottom->addWidget(m_buttonPanel);
    layout->addLayout(bottom);
    layout->addStretch();

    layout->setSpacing(2);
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
    m_navigator->beforeAction = [this](DbNavigator::Button) {
        if (m_sale.isUntouchedNew()) guard([this] { m_sale.exits().cancel(); });
        return true;
    };
    connect(m_navigator, &DbNavigator::clicked, this, &TFVenda::afterNavigator);
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("Sair"));
    connect(sair, &QPushButton::clicked, this, &QWidget::close);
    m_tabOrder << sair;
    bottom->addWidget(m_navigator);
    bottom->addStretch();
    bottom->addWidget(sair);
    return bottom;
}

QLineEdit* TFVenda::addEdit(QWidget* group, QGridLayout* grid, int row, int col, const QString& caption,
                            const QString& column, bool upper, int maxLength, int chars, int span) {
    grid->addWidget(new QLabel(caption, group), row, col);
    auto* edit = new QLineEdit(group);
    edit->setObjectName(column);
    grid->addWidget(edit, row + 1, col, 1, span);
    auto* binding = new forms::FieldEdit(edit, m_sale.exits(), column, m_dialogs, this);
    binding->setUpperCase(upper);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    if (chars > 0) forms::showChars(edit, chars);
    if (m_sale.exits().field(column).isLookup()) {
        binding->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
    } else {
        m_tabOrder << edit;
    }
    m_bindings.insert(column, binding);
    return edit;
}

QComboBox* TFVenda::addLookup(QWidget* group, QGridLayout* grid, int row, int col, const QString& caption,
                              const QString& column, Dataset& list, const QString& listColumn, int chars) {
    grid->addWidget(new QLabel(caption, group), row, col);
    auto* box = new QComboBox(group);
    box->setObjectName(column);
    grid->addWidget(box, row + 1, col);
    if (chars > 0) forms::showChars(box, chars);
    m_bindings.insert(column,
                      new forms::FieldLookup(box, m_sale.exits(), column, list, listColumn, m_dialogs, this));
    m_tabOrder << box;
    return box;
}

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
    m_tabOrder << fisica << juridica;
    auto* binding =
        new forms::FieldRadio(box, {{fisica, "F"}, {juridica, "J"}}, m_sale.exits(), column, m_dialogs, this);
    binding->setFallback(shownWhenEmpty);
    m_bindings.insert(column, binding);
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

    for (const char* column : {"DAT_ENTRADA", "Hora_Entrada"}) {
        onEntered(column, [this] {
            guard([&] { m_sale.defaultDate(m_context.services.clock.today()); });
            binding("DAT_ENTRADA")->refresh();
        });
    }
    onLeft("CIC_PRODUTOR", [this] { checkTaxpayer(Party::Buyer); });
    onLeft("CGCCPF_MOTORISTA", [this] { checkTaxpayer(Party::Transporter); });
    for (const bool buyer : {true, false}) {
        onLeft(buyer ? "END_PAIS_PRODUTOR" : "END_PAIS_MOTORISTA", [this, buyer] {
            guard([&] { m_sale.updateCountryCode(buyer); });
            binding(buyer ? "END_PAIS_COD_PRODUTOR" : "END_PAIS_COD_MOTORISTA")->refresh();
        });
    }
    onLeft("Natureza", [this, &e] {
        const QString code = e.field("Natureza").asString();
        if (code.trimmed().isEmpty()) return;
        bool exists = true;
        if (guard([&] { exists = m_sale.natureExists(code); }) && !exists) m_dialogs.warning(kUnknownNature);
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), binding("Natureza")->widget(), nullptr, nullptr,
                             Qt::WidgetShortcut);
    connect(f1, &QShortcut::activated, this, &TFVenda::pickNature);
    onLeft("nom_Produto", [this] { descriptionCheck(); });
    onEntered("Vlr_carga", [this] {
        Dataset& exits = m_sale.exits();
        if (exits.isOpen() && !exits.isEmpty()) guard([&] { m_sale.computeGoodsValue(); });
        binding("Vlr_carga")->refresh();
    });

    for (forms::FieldRadio* type : {m_buyerType, m_transporterType}) {
        connect(type, &forms::Binding::entered, this, [this] {
            guard([&] {
                Dataset& exits = m_sale.exits();
                if (exits.isOpen() && !exits.isEmpty() && !exits.isEditing()) exits.edit();
            });
        });
    }

    const auto stateChosen = [this](const QString& column) {
        guard([&] { m_sale.moveToState(m_sale.exits().field(column).asString()); });
        statesChanged();
    };
    connect(binding("UF_MOTORISTA"), &forms::Binding::committed, this,
            [stateChosen] { stateChosen("UF_MOTORISTA"); });
    connect(binding("Cod_uf_produtor"), &forms::Binding::committed, this,
            [stateChosen] { stateChosen("Cod_uf_produtor"); });
    onEntered("Cod_uf_produtor", [stateChosen] { stateChosen("Cod_uf_produtor"); });
    for (const auto& [town, code] :
         {std::pair{"NUN_MOTORISTA", "CodMunMot"}, {"Nom_munic_produtor", "CodMunProd"}})
        connect(binding(town), &forms::Binding::committed, this,
                [this, code = QString(code)] { binding(code)->refresh(); });

    forms::FocusFlow& flow = forms::FocusFlow::of(this);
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
    const bool typing = m_number->hasFocus() && m_number->isModified();
    if (e.isOpen() && !e.isEmpty() && !typing) {
        m_number->setText(QString::number(e.field("NRO_ENTRADA").asInteger()));
        m_number->setModified(false);
    }
    if (!m_product->hasFocus()) m_product->setCurrentText(m_sale.productChoice());
}

void TFVenda::refreshFields() {
    for (forms::Binding* b : std::as_const(m_bindings))
        b->refresh();
    showExit();
}

void TFVenda::statesChanged() {
    for (const char* name : {"NUN_MOTORISTA", "Nom_munic_produtor"})
        static_cast<forms::FieldLookup*>(binding(name))->reloadItems();
    for (const char* name : {"CodMunMot", "CodMunProd"})
        binding(name)->refresh();
}

bool TFVenda::exitStep() {
    if (m_number->text().isEmpty()) m_number->setText(QStringLiteral("0"));
    if (!guard([&] { m_sale.goToExit(m_number->text()); })) return false;
    m_number->setModified(false);
    refreshFields();
    return true;
}

void TFVenda::checkTaxpayer(Party party) {
    Dataset& e = m_sale.exits();
    const bool buyer = party == Party::Buyer;
    const QString number = e.field(buyer ? "CIC_PRODUTOR" : "CGCCPF_MOTORISTA").asString();
    // The buyer is looked up before the check, the transporter after it.
    if (buyer && guard([&] { m_sale.fillBuyer(); })) refreshFields();
    if (receiving::needsTaxpayerCheck(number)) {
        const QString type = e.field(buyer ? "TIPO_PESS_PRODUTOR" : "TIPO_PESS_MOTORISTA").asString();
        if (!common::ValidaCicPessoa(number, type, m_dialogs)) {
            m_dialogs.warning(kInvalidTaxpayer);
            forms::FieldRadio* radio = buyer ? m_buyerType : m_transporterType;
            radio->widget()
                ->findChild<QRadioButton*>(QString(buyer ? "Destinatario" : "Transportador") + "Fisica")
                ->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (!buyer && guard([&] { m_sale.fillTransporter(); })) refreshFields();
}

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

bool TFVenda::descriptionCheck() {
    Dataset& e = m_sale.exits();
    if (!e.isOpen() || e.isEmpty() || !e.field("nom_Produto").asString().trimmed().isEmpty()) return true;
    m_dialogs.warning(kNoDescription);
    forms::FocusFlow::focusQuietly(binding("nom_Produto")->widget());
    return false;
}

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
    if (e.isEditing()) {
        if (!common::ValidaCicPessoa(e.field("CIC_PRODUTOR").asString(),
                                     e.field("TIPO_PESS_PRODUTOR").asString(), m_dialogs)) {
            m_dialogs.warning(kInvalidBuyer);
            forms::FocusFlow::focusQuietly(binding("CIC_PRODUTOR")->widget());
            return;
        }
        if (!guard([&] {
                e.setValue("Fato", QStringLiteral("SC"));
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
    if (m_sale.isUntouchedNew()) {
        // Nothing typed yet, so there is no exit to carry a packing list.
        m_dialogs.information(kNoExit);
        return;
    }
    refreshFields();
    openModal(QStringLiteral("TFRomaneio"), QStringLiteral("Romaneio"));
}

void TFVenda::openModal(const QString& className, const QString& caption) {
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
