#include "receiving/tfcompra.h"

#include "common/conversion.h"
#include "common/funcoes.h"
#include "data/database.h"
#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "forms/navigator.h"
#include "forms/window.h"
#include "receiving/weighing.h"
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
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace brasalis::receiving {

using data::Dataset;
using forms::DbNavigator;

namespace {

const QString kAbandon = QStringLiteral("Entrada não foi gravada. Abandona?");
const QString kDateWarning = QStringLiteral("A data informada é diferente da data de hoje");
const QString kInvalidTaxpayer = QStringLiteral("CNPJ/CIC Inválido! informe CNPJ/CIC valido para continuar");
const QString kInvalidProducer = QStringLiteral("CPF/CNPJ do Produtor Inválido");

QString numberText(const QVariant& v) {
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 0);
}

} // namespace

TFcompra::TFcompra(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs),
      m_entry(context.dm) {
    setObjectName(QStringLiteral("Fcompra"));
    setWindowTitle(QStringLiteral("Entrada de Carvão"));
    // A database that fails here leaves the window open on what could be read, with the message.
    guard([this] { m_entry.openTables(); });

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    // The groups scroll on a small screen; the buttons and the navigator stay in view.
    main->addWidget(new forms::ScrollForm(buildForm(), this), 1);
    main->addLayout(buildButtons());

    for (int i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
    wireRules();
    showEntry();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    forms::asksBeforeClosing(this);
    // The clerk starts by typing the ticket over the one shown.
    m_ticket->setFocus(Qt::OtherFocusReason);
    m_ticket->selectAll();
}

QWidget* TFcompra::buildForm() {
    data::TDm& dm = m_context.dm;
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);

    // Entrada, Veículo and Frete side by side
    auto* row = new QHBoxLayout;
    auto* entrada = new QGroupBox(QStringLiteral("Entrada"), form);
    auto* entradaGrid = new QGridLayout(entrada);
    entradaGrid->addWidget(new QLabel(QStringLiteral("Nº Ticket"), entrada), 0, 0);
    m_ticket = new QLineEdit(entrada);
    m_ticket->setObjectName(QStringLiteral("Ticket"));
    forms::showChars(m_ticket, 10);
    entradaGrid->addWidget(m_ticket, 1, 0);
    m_tabOrder << m_ticket;
    forms::showChars(addEdit(entrada, entradaGrid, 0, 1, QStringLiteral("Data / Hora"), "DAT_ENTRADA"), 18);
    row->addWidget(entrada);
    layout->addLayout(row);

    // Dados do transportador
    auto* transp = new QGroupBox(QStringLiteral("Dados do transportador"), form);
    auto* tg = new QGridLayout(transp);
    forms::showChars(addEdit(transp, tg, 0, 0, QStringLiteral("Nome"), "NOM_MOTORISTA", true), 30);
    forms::showChars(addEdit(transp, tg, 0, 1, QStringLiteral("Endereço"), "END_MOTORISTA", true), 30);
    addEdit(transp, tg, 0, 2, QStringLiteral("Numero"), "END_NUM_MOTORISTA", false, 5);
    addEdit(transp, tg, 0, 3, QStringLiteral("Complemento"), "END_COMPLEMENTO_MOTORISTA");
    addEdit(transp, tg, 0, 4, QStringLiteral("CEP"), "END_CEP_MOTORISTA");
    addLookup(transp, tg, 2, 0, QStringLiteral("Uf"), "UF_MOTORISTA", dm.UF(), "COD_UF");
    forms::showChars(addLookup(transp, tg, 2, 1, QStringLiteral("Municipio"), "NUN_MOTORISTA", dm.Municipio(),
                               "NOM_MUNICIPIO"),
                     30);
    addEdit(transp, tg, 2, 2, QStringLiteral("Cod.Munic."), "CodMunMot");
    addEdit(transp, tg, 2, 3, QStringLiteral("País"), "END_PAIS_MOTORISTA", true);
    addEdit(transp, tg, 2, 4, QStringLiteral("Cod.País"), "END_PAIS_COD_MOTORISTA", false, 5);
    m_transporterType = addPersonType(transp, tg, 4, "TIPO_PESS_MOTORISTA", QStringLiteral("Motorista"), "F");
    addEdit(transp, tg, 4, 2, QStringLiteral("CGC/CPF"), "CGCCPF_MOTORISTA");
    addEdit(transp, tg, 4, 3, QStringLiteral("Insc. Estadural"), "INC_EST_MOTORISTA", true);
    layout->addWidget(transp);

    // Vehicle and freight terms sit beside the ticket but come after the transporter when tabbing.
    auto* vehicle = new QGroupBox(QStringLiteral("Veículo"), form);
    auto* vg = new QGridLayout(vehicle);
    addEdit(vehicle, vg, 0, 0, QStringLiteral("Placa"), "NRO_PLACA", true);
    addEdit(vehicle, vg, 0, 1, QStringLiteral("UF"), "UF_PLACA", true);
    row->addWidget(vehicle);
    auto* freight = new QGroupBox(QStringLiteral("Frete"), form);
    freight->setObjectName(QStringLiteral("Frete"));
    auto* fl = new QHBoxLayout(freight);
    auto* cif = new QRadioButton(QStringLiteral("&CIF"), freight);
    cif->setObjectName(QStringLiteral("FreteCIF"));
    auto* fob = new QRadioButton(QStringLiteral("&FOB"), freight);
    fob->setObjectName(QStringLiteral("FreteFOB"));
    fl->addWidget(cif);
    fl->addWidget(fob);
    m_tabOrder << cif << fob;
    m_bindings.insert("FRETE_C_F", new forms::FieldRadio(freight, {{cif, "C"}, {fob, "F"}}, m_entry.entries(),
                                                         "FRETE_C_F", m_dialogs, this));
    row->addWidget(freight);
    row->addStretch();

    // Dados do Produtor
    m_producerGroup = new QGroupBox(QStringLiteral("Dados do Produtor"), form);
    QGroupBox* pgBox = m_producerGroup;
    auto* pg = new QGridLayout(pgBox);
    m_producerType = addPersonType(pgBox, pg, 0, "TIPO_PESS_PRODUTOR", QStringLiteral("Produtor"), "J");
    addEdit(pgBox, pg, 0, 2, QStringLiteral("CNPJ/CPF"), "CIC_PRODUTOR");
    addLookup(pgBox, pg, 0, 3, QStringLiteral("Uf"), "Cod_uf_produtor", dm.UF(), "COD_UF");
    addEdit(pgBox, pg, 0, 4, QStringLiteral("Insc. Estadual"), "INSC_EST_PRODUTOR", true);
    forms::showChars(addEdit(pgBox, pg, 2, 0, QStringLiteral("Nome"), "Nom_produtor", true), 30);
    forms::showChars(addEdit(pgBox, pg, 2, 1, QStringLiteral("Endereço"), "End_produtor", true), 30);
    addEdit(pgBox, pg, 2, 2, QStringLiteral("Numero"), "END_NUM_PRODUTOR", false, 5);
    addEdit(pgBox, pg, 2, 3, QStringLiteral("Complemento"), "END_COMPLEMENTO_PRODUTOR");
    addEdit(pgBox, pg, 2, 4, QStringLiteral("Bairro"), "End_produtor_bairro", true);
    addEdit(pgBox, pg, 4, 0, QStringLiteral("CEP"), "CEP_produtor");
    forms::showChars(addLookup(pgBox, pg, 4, 1, QStringLiteral("Municipio"), "Nom_munic_produtor",
                               dm.Municipio(), "NOM_MUNICIPIO"),
                     30);
    addEdit(pgBox, pg, 4, 2, QStringLiteral("Cod.Munic."), "CodMunProd");
    addEdit(pgBox, pg, 4, 3, QStringLiteral("País"), "END_PAIS_PRODUTOR", true);
    addEdit(pgBox, pg, 4, 4, QStringLiteral("Cod.País"), "END_PAIS_COD_PRODUTOR", false, 5);
    addEdit(pgBox, pg, 6, 0, QStringLiteral("Autorização Desmate"), "Cod_aut_desmate");
    addEdit(pgBox, pg, 6, 1, QStringLiteral("NF Prod.Rural"), "NRO_NF_AVULSA");
    addEdit(pgBox, pg, 6, 2, QStringLiteral("Data Emissão"), "Dat_nf_avulsa", false, 10);
    addEdit(pgBox, pg, 6, 3, QStringLiteral("Qtd. (M3)"), "QTD_M3_AVULSA");
    addEdit(pgBox, pg, 6, 4, QStringLiteral("Vr. da Nota"), "VLR_NF_AVULSA");
    addEdit(pgBox, pg, 8, 0, QStringLiteral("ICMS"), "VLR_ICMS_AVULSA");
    addEdit(pgBox, pg, 8, 1, QStringLiteral("Outros"), "Vrl_outros");
    layout->addWidget(pgBox);

    // Medições, with the signs of the arithmetic between the fields, and the load beside them
    row = new QHBoxLayout;
    auto* med = new QGroupBox(QStringLiteral("Medições"), form);
    auto* mg = new QGridLayout(med);
    addEdit(med, mg, 0, 0, QStringLiteral("P. Bruto(Kg)"), "QTD_KG_BRUTO");
    mg->addWidget(new QLabel(QStringLiteral("-"), med), 1, 1);
    addEdit(med, mg, 0, 2, QStringLiteral("Tara(Kg)"), "QTD_KG_TARA");
    mg->addWidget(new QLabel(QStringLiteral("-"), med), 1, 3);
    addEdit(med, mg, 0, 4, QStringLiteral("Moinha"), "Moinha");
    mg->addWidget(new QLabel(QStringLiteral("="), med), 1, 5);
    addEdit(med, mg, 0, 6, QStringLiteral("P. Liq.(Kg)"), "QTD_KG_CARGA");
    addEdit(med, mg, 2, 0, QStringLiteral("Qtd.(m3)"), "QTD_M3");
    mg->addWidget(new QLabel(QStringLiteral("x ("), med), 3, 1);
    addEdit(med, mg, 2, 2, QStringLiteral("Preço (m3)"), "VLR_M3");
    mg->addWidget(new QLabel(QStringLiteral("+"), med), 3, 3);
    addEdit(med, mg, 2, 4, QStringLiteral("Difer. (m3)"), "VLR_BONUS");
    mg->addWidget(new QLabel(QStringLiteral(") ="), med), 3, 5);
    addEdit(med, mg, 2, 6, QStringLiteral("Valor total"), "Vlr_carga");
    addEdit(med, mg, 4, 0, QStringLiteral("% Umidade"), "PER_UMIDADE");
    addEdit(med, mg, 4, 2, QStringLiteral("Kg/m3"), "Qtd_kg_m3");
    row->addWidget(med, 3);

    auto* carga = new QGroupBox(QStringLiteral("Carga"), form);
    auto* cg = new QGridLayout(carga);
    forms::showChars(
        addLookup(carga, cg, 0, 0, QStringLiteral("Classificação"), "DES_CLASSE", dm.Classe(), "DES_CLASSE"),
        20);
    forms::showChars(
        addLookup(carga, cg, 2, 0, QStringLiteral("Depósito"), "DES_DEPOSITO", dm.Deposito(), "DES_DEPOSITO"),
        20);
    cg->addWidget(new QLabel(QStringLiteral("Nº Cota"), carga), 4, 0);
    m_quota = new QComboBox(carga);
    m_quota->setObjectName(QStringLiteral("Num_cota"));
    forms::showChars(m_quota, 20);
    cg->addWidget(m_quota, 5, 0);
    m_tabOrder << m_quota;
    buildQuotaList();
    auto* cotista = new QLineEdit(carga);
    cotista->setObjectName(QStringLiteral("Nom_cotista"));
    cg->addWidget(cotista, 6, 0);
    auto* cotistaBinding = new forms::FieldEdit(cotista, m_entry.entries(), "Nom_cotista", m_dialogs, this);
    cotistaBinding->setReadOnly(true);
    cotista->setFocusPolicy(Qt::NoFocus);
    m_bindings.insert("Nom_cotista", cotistaBinding);
    row->addWidget(carga, 1);
    layout->addLayout(row);
    layout->addStretch();
    // Tight rows: the whole form fits a 1024x768 screen without scrolling where the desktop allows.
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

QLayout* TFcompra::buildButtons() {
    auto* layout = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        m_tabOrder << b;
        return b;
    };
    struct Document {
        const char* caption;
        const char* name;
        const char* window;
    };
    for (const Document& d :
         {Document{"NFE        ", "NFE", "TFNFiscal"}, Document{"NFC         ", "NFC", "TFNFC"},
          Document{"NPS", "NPS", "TFNPS"}, Document{"RECIBOS", "RECIBOS", "TFrecibo"}}) {
        QPushButton* b = addButton(QString::fromUtf8(d.caption), QString::fromUtf8(d.name));
        connect(b, &QPushButton::clicked, this,
                [this, window = QString(d.window), caption = QString(d.caption).trimmed()] {
                    documentButton(window, caption);
                });
    }
    QPushButton* sair = addButton(QStringLiteral("&Sair"), QStringLiteral("Sair"));
    connect(sair, &QPushButton::clicked, this, &QWidget::close);
    layout->addLayout(buttons);

    auto* bottom = new QHBoxLayout;
    m_navigator = new DbNavigator(m_dialogs, this);
    m_navigator->setObjectName(QStringLiteral("Navigator"));
    m_navigator->setVisibleButtons({DbNavigator::First, DbNavigator::Prior, DbNavigator::Next,
                                    DbNavigator::Last, DbNavigator::Delete, DbNavigator::Post,
                                    DbNavigator::Cancel});
    m_navigator->setDataset(&m_entry.entries());
    m_navigator->beforeAction = [this](DbNavigator::Button) {
        // The ticket's own defaults do not make a change worth keeping.
        if (m_entry.isUntouchedNew()) guard([this] { m_entry.entries().cancel(); });
        return true;
    };
    connect(m_navigator, &DbNavigator::clicked, this, &TFcompra::afterNavigator);
    bottom->addWidget(m_navigator);
    bottom->addStretch();
    auto* cotistaButton = new QPushButton(QStringLiteral("   Cotista"), this);
    cotistaButton->setObjectName(QStringLiteral("Cotista"));
    cotistaButton->setToolTip(QStringLiteral("Cadastra Cotista"));
    connect(cotistaButton, &QPushButton::clicked, this,
            [this] { referenceButton(QStringLiteral("TFCotista"), QStringLiteral("Cotista")); });
    m_municipioButton = new QPushButton(QStringLiteral("Município"), this);
    m_municipioButton->setObjectName(QStringLiteral("Municipio"));
    m_municipioButton->setToolTip(QStringLiteral("Cadastra Município"));
    connect(m_municipioButton, &QPushButton::clicked, this,
            [this] { referenceButton(QStringLiteral("TFUF"), QStringLiteral("Município")); });
    bottom->addWidget(cotistaButton);
    bottom->addWidget(m_municipioButton);
    m_tabOrder << cotistaButton << m_municipioButton;
    layout->addLayout(bottom);
    return layout;
}

QLineEdit* TFcompra::addEdit(QWidget* group, QGridLayout* grid, int row, int col, const QString& caption,
                             const QString& column, bool upper, int maxLength) {
    grid->addWidget(new QLabel(caption, group), row, col);
    auto* edit = new QLineEdit(group);
    edit->setObjectName(column);
    grid->addWidget(edit, row + 1, col);
    auto* binding = new forms::FieldEdit(edit, m_entry.entries(), column, m_dialogs, this);
    binding->setUpperCase(upper);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    if (m_entry.entries().field(column).isLookup()) {
        // Municipality codes are shown, never typed.
        binding->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
    } else {
        m_tabOrder << edit;
    }
    m_bindings.insert(column, binding);
    return edit;
}

QComboBox* TFcompra::addLookup(QWidget* group, QGridLayout* grid, int row, int col, const QString& caption,
                               const QString& column, Dataset& list, const QString& listColumn) {
    grid->addWidget(new QLabel(caption, group), row, col);
    auto* box = new QComboBox(group);
    box->setObjectName(column);
    grid->addWidget(box, row + 1, col);
    m_bindings.insert(
        column, new forms::FieldLookup(box, m_entry.entries(), column, list, listColumn, m_dialogs, this));
    m_tabOrder << box;
    return box;
}

forms::FieldRadio* TFcompra::addPersonType(QWidget* group, QGridLayout* grid, int row, const QString& column,
                                           const QString& prefix, const QString& shownWhenEmpty) {
    auto* box = new QGroupBox(group);
    box->setObjectName(prefix + "Tipo");
    auto* layout = new QHBoxLayout(box);
    auto* fisica = new QRadioButton(QStringLiteral("P.Física"), box);
    fisica->setObjectName(prefix + "Fisica");
    auto* juridica = new QRadioButton(QStringLiteral("P.Jurídica"), box);
    juridica->setObjectName(prefix + "Juridica");
    layout->addWidget(fisica);
    layout->addWidget(juridica);
    grid->addWidget(box, row, 0, 2, 2);
    m_tabOrder << fisica << juridica;
    auto* binding = new forms::FieldRadio(box, {{fisica, "F"}, {juridica, "J"}}, m_entry.entries(), column,
                                          m_dialogs, this);
    binding->setFallback(shownWhenEmpty);
    m_bindings.insert(column, binding);
    return binding;
}

void TFcompra::buildQuotaList() {
    Dataset& quota = m_context.dm.Cotista();
    connect(&quota, &Dataset::opened, this, &TFcompra::reloadQuotaList);
    connect(&quota, &Dataset::rowsReset, this, &TFcompra::reloadQuotaList);
    connect(&quota, &Dataset::closed, this, &TFcompra::reloadQuotaList);
    // Only a chosen item writes the entry: the list is refilled freely.
    connect(m_quota, &QComboBox::activated, this, [this](int index) {
        if (m_updating || index < 0) return;
        guard([&] { m_entry.entries().setValue("Num_cota", m_quota->itemData(index)); });
    });
    reloadQuotaList();
}

void TFcompra::reloadQuotaList() {
    // The shared quota table shows the number and the name; the entry keeps the number.
    Dataset& quota = m_context.dm.Cotista();
    {
        QScopedValueRollback updating(m_updating, true);
        m_quota->clear();
        if (quota.isOpen()) {
            for (int row = 0; row < quota.cachedRowCount(); ++row) {
                const QVariant number = quota.cachedValue(row, "Num_cota");
                if (number.isNull()) continue;
                m_quota->addItem(numberText(number) + " - " +
                                     quota.cachedValue(row, "Nom_cotista").toString(),
                                 number.toDouble());
            }
        }
    }
    showQuota();
}

void TFcompra::showQuota() {
    QScopedValueRollback updating(m_updating, true);
    Dataset& e = m_entry.entries();
    int index = -1;
    if (e.isOpen() && !e.isEmpty() && !e.field("Num_cota").isNull())
        index = m_quota->findData(e.field("Num_cota").asFloat());
    m_quota->setCurrentIndex(index);
}

forms::Binding* TFcompra::binding(const QString& column) const {
    return m_bindings.value(column);
}

// What happens when the user enters and leaves the fields.
void TFcompra::wireRules() {
    Dataset& e = m_entry.entries();
    const auto onEntered = [this](const QString& column, std::function<void()> rule) {
        connect(binding(column), &forms::Binding::entered, this, std::move(rule));
    };
    const auto onLeft = [this](const QString& column, std::function<void()> rule) {
        connect(binding(column), &forms::Binding::left, this, std::move(rule));
    };
    const auto computed = [this, onEntered](const QString& column, std::function<void()> compute) {
        onEntered(column, [this, column, compute] {
            guard(compute);
            binding(column)->refresh();
        });
    };

    computed("QTD_KG_CARGA", [&e] { computeNetWeight(e); });
    computed("Vlr_carga", [&e] { computeLoadValue(e); });
    computed("Qtd_kg_m3", [this, &e] { computeDensity(e, m_context.services.clock.today()); });
    onEntered("DAT_ENTRADA", [this, &e] {
        if (e.field("DAT_ENTRADA").isNull())
            guard([&] { e.setValue("DAT_ENTRADA", m_context.services.clock.today().startOfDay()); });
        binding("DAT_ENTRADA")->refresh();
    });
    onLeft("DAT_ENTRADA", [this, &e] {
        const QDateTime typed = e.field("DAT_ENTRADA").asDateTime();
        if (typed.isValid() && typed.date() != m_context.services.clock.today())
            m_dialogs.warning(kDateWarning);
    });
    onLeft("CIC_PRODUTOR", [this] { checkTaxpayer(Party::Producer); });
    onLeft("CGCCPF_MOTORISTA", [this] { checkTaxpayer(Party::Transporter); });
    onLeft("INSC_EST_PRODUTOR", [this] {
        if (guard([&] { m_entry.fillProducer(); })) refreshFields();
    });
    for (const bool producer : {true, false}) {
        onLeft(producer ? "END_PAIS_PRODUTOR" : "END_PAIS_MOTORISTA", [this, producer] {
            guard([&] { m_entry.updateCountryCode(producer); });
            binding(producer ? "END_PAIS_COD_PRODUTOR" : "END_PAIS_COD_MOTORISTA")->refresh();
        });
    }

    // The person types are edited from the moment the user steps into them.
    for (forms::FieldRadio* type : {m_producerType, m_transporterType}) {
        connect(type, &forms::Binding::entered, this, [this] {
            guard([&] {
                Dataset& entries = m_entry.entries();
                if (entries.isOpen() && !entries.isEditing()) entries.edit();
            });
        });
    }
    // Entering the producer's data starts at the person type.
    forms::FocusFlow& flow = forms::FocusFlow::of(this);
    flow.watchRegion(m_producerGroup,
                     [this](QWidget*) {
                         QWidget* now = QApplication::focusWidget();
                         if (forms::inside(now, m_producerType->widget())) return;
                         if (QAbstractButton* b = m_producerType->checkedButton())
                             b->setFocus(Qt::OtherFocusReason);
                     },
                     {});

    // A state chosen moves the state table: both municipality lists follow it.
    const auto stateChosen = [this](const QString& column) {
        if (!m_updating) guard([&] { m_entry.moveToState(m_entry.entries().field(column).asString()); });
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

    // The ticket, the quota list and the municipalities button are no fields of the entry.
    connect(&flow, &forms::FocusFlow::left, this, [this](QWidget* w) {
        if (w == m_ticket) {
            if (!ticketStep()) forms::FocusFlow::focusQuietly(m_ticket);
        } else if (w == m_quota) {
            guard([&] { m_entry.takeQuotaHolderName(); });
            binding("Nom_cotista")->refresh();
        } else if (w == m_municipioButton) {
            // New municipalities from the states window reach the lists.
            guard([&] {
                m_context.dm.UF().refresh();
                m_context.dm.Municipio().refresh();
            });
            statesChanged();
        }
    });

    connect(&e, &Dataset::currentChanged, this, &TFcompra::showEntry);
    connect(&e, &Dataset::fieldChanged, this, [this](const QString& name) {
        if (name.compare("Num_cota", Qt::CaseInsensitive) == 0) showQuota();
    });
}

// The fields follow the current entry by themselves; the ticket box is the window's own and shows the
// current entry's number unless the clerk is typing another.
void TFcompra::showEntry() {
    Dataset& e = m_entry.entries();
    const bool typing = m_ticket->hasFocus() && m_ticket->isModified();
    if (e.isOpen() && !e.isEmpty() && !typing) {
        m_ticket->setText(numberText(e.value("NRO_ENTRADA")));
        m_ticket->setModified(false);
    }
    showQuota();
}

void TFcompra::refreshFields() {
    for (forms::Binding* b : std::as_const(m_bindings))
        b->refresh();
    showQuota();
}

void TFcompra::statesChanged() {
    for (const char* name : {"NUN_MOTORISTA", "Nom_munic_produtor"})
        static_cast<forms::FieldLookup*>(binding(name))->reloadItems();
    for (const char* name : {"CodMunMot", "CodMunProd"})
        binding(name)->refresh();
}

bool TFcompra::ticketStep() {
    if (!guard([&] { m_entry.goToTicket(m_ticket->text()); })) return false;
    m_ticket->setModified(false);
    showEntry();
    return true;
}

void TFcompra::checkTaxpayer(Party party) {
    Dataset& e = m_entry.entries();
    const bool producer = party == Party::Producer;
    const QString number = e.field(producer ? "CIC_PRODUTOR" : "CGCCPF_MOTORISTA").asString();
    if (!needsTaxpayerCheck(number)) return;
    const QString type = e.field(producer ? "TIPO_PESS_PRODUTOR" : "TIPO_PESS_MOTORISTA").asString();
    if (common::ValidaCicPessoa(number, type, m_dialogs)) return;
    m_dialogs.warning(kInvalidTaxpayer);
    // Back to the person type, which may be what is wrong.
    forms::FieldRadio* radio = producer ? m_producerType : m_transporterType;
    radio->widget()
        ->findChild<QRadioButton*>(QString(producer ? "Produtor" : "Motorista") + "Fisica")
        ->setFocus(Qt::OtherFocusReason);
}

void TFcompra::afterNavigator() {
    Dataset& e = m_entry.entries();
    guard([&] {
        if (e.isOpen() && !e.isEmpty() && !e.isEditing()) e.edit();
    });
    showEntry();
}

void TFcompra::documentButton(const QString& className, const QString& caption) {
    if (!forms::Binding::commitFocused(this)) return;
    if (!ticketStep()) return;
    Dataset& e = m_entry.entries();
    if (e.isEditing() && !guard([&] {
            computeNetWeight(e);
            computeLoadValue(e);
        }))
        return;
    if (className == QLatin1String("TFNFiscal")) {
        if (!common::ValidaCicPessoa(e.field("CIC_PRODUTOR").asString(),
                                     e.field("TIPO_PESS_PRODUTOR").asString(), m_dialogs)) {
            m_dialogs.warning(kInvalidProducer);
            forms::FocusFlow::focusQuietly(binding("CIC_PRODUTOR")->widget());
            return;
        }
        if (!guard([&] { e.setValue("Fato", QStringLiteral("EF")); })) return;
    }
    if ((className == QLatin1String("TFNPS") || className == QLatin1String("TFrecibo")) && !e.isEditing())
        return;
    if (!guard([&] { e.post(); })) return;
    refreshFields();

    QPointer<QWidget> window;
    guard([&] {
        if (const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(className))
            window = factory(m_context, this);
    });
    if (!window) window = new shell::PlaceholderWindow(caption, this);
    window->setWindowModality(Qt::ApplicationModal);
    shell::execModal(*window);
    delete window.data();
    showEntry();
}

void TFcompra::referenceButton(const QString& className, const QString& caption) {
    forms::Binding::commitFocused(this);
    Dataset& e = m_entry.entries();
    if (!e.isEditing()) return;
    guard([&] { e.post(); }); // the window opens even when the save is refused
    guard([&] {
        if (!e.isEmpty() && !e.isEditing()) e.edit();
    });
    refreshFields();
    QWidget* window = nullptr;
    guard([&] {
        if (const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(className))
            window = factory(m_context, this);
    });
    if (!window) window = new shell::PlaceholderWindow(caption, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void TFcompra::closeEvent(QCloseEvent* event) {
    Dataset& e = m_entry.entries();
    // An entry another open window shows is left to that window.
    if (e.isOpen() && e.isEditing() && !m_entry.movementsShared()) {
        if (!m_dialogs.question(kAbandon)) {
            event->ignore();
            return;
        }
        guard([&] { e.cancel(); });
    }
    m_entry.closeTables();
    event->accept();
}

} // namespace brasalis::receiving
