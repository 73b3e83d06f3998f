/*
 * Builds and runs the charcoal entry window: a form of field bindings over the entry rows, a
 * ticket box for stepping to an entry by its number, buttons that open document and reference
 * windows, and a navigator. The constructor opens the tables through the entry session, builds the
 * form and the buttons, and only then wires the rules, which look up the bindings and widgets
 * built before. Changes to the current entry reach the ticket box and the quota list through
 * showEntry and showQuota. m_updating keeps the window's own changes to the lists from writing
 * back to the entry. Closing asks before an unsaved entry that only this window shows is dropped,
 * then gives the leases back.
 */
#include "receiving/tfcompra.h"

#include "common/conversion.h"
#include "common/funcoes.h"
#include "data/database.h"
#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "forms/navigator.h"
#include "forms/window.h"
#include "receiving/taxpayer.h"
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

// Asked on close when this window alone holds an entry being edited.
const QString kAbandon = QStringLiteral("Entrada não foi gravada. Abandona?");
const QString kDateWarning = QStringLiteral("A data informada é diferente da data de hoje");
const QString kInvalidTaxpayer = QStringLiteral("CNPJ/CIC Inválido! informe CNPJ/CIC valido para continuar");
const QString kInvalidProducer = QStringLiteral("CPF/CNPJ do Produtor Inválido");

QString numberText(const QVariant& v) {
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 0);
}

} // namespace

// The field table binds to the entry session's dataset and reports through the shared dialogs.
TFcompra::TFcompra(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs),
      m_entry(context.dm), m_fieldTable(this, m_entry.entries(), m_dialogs) {
    m_fieldTable.setLookupsShownOnly(true);
    setObjectName(QStringLiteral("Fcompra"));
    setWindowTitle(QStringLiteral("Entrada de Carvão"));
    // A database that fails here leaves the window open on what could be read, with the message.
    guard([this] { m_entry.openTables(); });

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    // The groups scroll on a small screen; the buttons and the navigator stay in view.
    main->addWidget(new forms::ScrollForm(buildForm(), this), 1);
    main->addLayout(buildButtons());

    // Tab order is the order in which widgets were appended to the field table's tab list during
    // the build, not their place in the layout.
    m_fieldTable.applyTabOrder();
    // Must follow buildForm and buildButtons, since it connects to the bindings and widgets they
    // create.
    wireRules();
    // Fills the ticket box and the quota list for whatever entry is current after openTables.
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
    // The ticket box is bound to no column; ticketStep reads it when focus leaves it.
    m_ticket = new QLineEdit(entrada);
    m_ticket->setObjectName(QStringLiteral("Ticket"));
    forms::showChars(m_ticket, 10);
    entradaGrid->addWidget(m_ticket, 1, 0);
    m_fieldTable.tabOrder() << m_ticket;
    // clang-format off
    m_fieldTable.place(entrada, entradaGrid, {
        {.caption = QStringLiteral("Data / Hora"), .column = "DAT_ENTRADA", .col = 1, .chars = 18},
    });
    // clang-format on
    row->addWidget(entrada);
    layout->addLayout(row);

    // Dados do transportador
    auto* transp = new QGroupBox(QStringLiteral("Dados do transportador"), form);
    auto* tg = new QGridLayout(transp);
    // clang-format off
    m_fieldTable.place(transp, tg, {
        {.caption = QStringLiteral("Nome"), .column = "NOM_MOTORISTA", .chars = 30, .upper = true},
        {.caption = QStringLiteral("Endereço"), .column = "END_MOTORISTA", .col = 1, .chars = 30, .upper = true},
        {.caption = QStringLiteral("Numero"), .column = "END_NUM_MOTORISTA", .col = 2, .maxLength = 5},
        {.caption = QStringLiteral("Complemento"), .column = "END_COMPLEMENTO_MOTORISTA", .col = 3},
        {.caption = QStringLiteral("CEP"), .column = "END_CEP_MOTORISTA", .col = 4},
    });
    // clang-format on
    addLookup(transp, tg, 2, 0, QStringLiteral("Uf"), "UF_MOTORISTA", dm.UF(), "COD_UF");
    // Both municipality lists draw on the shared municipality table, which moveToState positions,
    // so they offer the chosen state's municipalities.
    forms::showChars(addLookup(transp, tg, 2, 1, QStringLiteral("Municipio"), "NUN_MOTORISTA", dm.Municipio(),
                               "NOM_MUNICIPIO"),
                     30);
    // clang-format off
    m_fieldTable.place(transp, tg, {
        {.caption = QStringLiteral("Cod.Munic."), .column = "CodMunMot", .row = 2, .col = 2},
        {.caption = QStringLiteral("País"), .column = "END_PAIS_MOTORISTA", .row = 2, .col = 3, .upper = true},
        {.caption = QStringLiteral("Cod.País"), .column = "END_PAIS_COD_MOTORISTA", .row = 2, .col = 4, .maxLength = 5},
    });
    // clang-format on
    m_transporterType = addPersonType(transp, tg, 4, "TIPO_PESS_MOTORISTA", QStringLiteral("Motorista"), "F");
    // clang-format off
    m_fieldTable.place(transp, tg, {
        {.caption = QStringLiteral("CGC/CPF"), .column = "CGCCPF_MOTORISTA", .row = 4, .col = 2},
        {.caption = QStringLiteral("Insc. Estadural"), .column = "INC_EST_MOTORISTA", .row = 4, .col = 3, .upper = true},
    });
    // clang-format on
    layout->addWidget(transp);

    // Vehicle and freight terms sit beside the ticket but come after the transporter when tabbing.
    auto* vehicle = new QGroupBox(QStringLiteral("Veículo"), form);
    auto* vg = new QGridLayout(vehicle);
    // clang-format off
    m_fieldTable.place(vehicle, vg, {
        {.caption = QStringLiteral("Placa"), .column = "NRO_PLACA", .upper = true},
        {.caption = QStringLiteral("UF"), .column = "UF_PLACA", .col = 1, .upper = true},
    });
    // clang-format on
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
    m_fieldTable.tabOrder() << cif << fob;
    // The freight column holds "C" for CIF and "F" for FOB; the radio binding writes and shows
    // those codes.
    m_fieldTable.bindings().insert("FRETE_C_F",
                                   new forms::FieldRadio(freight, {{cif, "C"}, {fob, "F"}}, m_entry.entries(),
                                                         "FRETE_C_F", m_dialogs, this));
    row->addWidget(freight);
    row->addStretch();

    // Dados do Produtor
    m_producerGroup = new QGroupBox(QStringLiteral("Dados do Produtor"), form);
    QGroupBox* pgBox = m_producerGroup;
    auto* pg = new QGridLayout(pgBox);
    // The producer's fallback is "J" (P.Jurídica); the transporter's, set above, is "F"
    // (P.Física).
    m_producerType = addPersonType(pgBox, pg, 0, "TIPO_PESS_PRODUTOR", QStringLiteral("Produtor"), "J");
    // clang-format off
    m_fieldTable.place(pgBox, pg, {
        {.caption = QStringLiteral("CNPJ/CPF"), .column = "CIC_PRODUTOR", .col = 2},
    });
    // clang-format on
    addLookup(pgBox, pg, 0, 3, QStringLiteral("Uf"), "Cod_uf_produtor", dm.UF(), "COD_UF");
    // clang-format off
    m_fieldTable.place(pgBox, pg, {
        {.caption = QStringLiteral("Insc. Estadual"), .column = "INSC_EST_PRODUTOR", .col = 4, .upper = true},
        {.caption = QStringLiteral("Nome"), .column = "Nom_produtor", .row = 2, .chars = 30, .upper = true},
        {.caption = QStringLiteral("Endereço"), .column = "End_produtor", .row = 2, .col = 1, .chars = 30, .upper = true},
        {.caption = QStringLiteral("Numero"), .column = "END_NUM_PRODUTOR", .row = 2, .col = 2, .maxLength = 5},
        {.caption = QStringLiteral("Complemento"), .column = "END_COMPLEMENTO_PRODUTOR", .row = 2, .col = 3},
        {.caption = QStringLiteral("Bairro"), .column = "End_produtor_bairro", .row = 2, .col = 4, .upper = true},
        {.caption = QStringLiteral("CEP"), .column = "CEP_produtor", .row = 4},
    });
    // clang-format on
    forms::showChars(addLookup(pgBox, pg, 4, 1, QStringLiteral("Municipio"), "Nom_munic_produtor",
                               dm.Municipio(), "NOM_MUNICIPIO"),
                     30);
    // clang-format off
    m_fieldTable.place(pgBox, pg, {
        {.caption = QStringLiteral("Cod.Munic."), .column = "CodMunProd", .row = 4, .col = 2},
        {.caption = QStringLiteral("País"), .column = "END_PAIS_PRODUTOR", .row = 4, .col = 3, .upper = true},
        {.caption = QStringLiteral("Cod.País"), .column = "END_PAIS_COD_PRODUTOR", .row = 4, .col = 4, .maxLength = 5},
        {.caption = QStringLiteral("Autorização Desmate"), .column = "Cod_aut_desmate", .row = 6},
        {.caption = QStringLiteral("NF Prod.Rural"), .column = "NRO_NF_AVULSA", .row = 6, .col = 1},
        {.caption = QStringLiteral("Data Emissão"), .column = "Dat_nf_avulsa", .row = 6, .col = 2, .maxLength = 10},
        {.caption = QStringLiteral("Qtd. (M3)"), .column = "QTD_M3_AVULSA", .row = 6, .col = 3},
        {.caption = QStringLiteral("Vr. da Nota"), .column = "VLR_NF_AVULSA", .row = 6, .col = 4},
        {.caption = QStringLiteral("ICMS"), .column = "VLR_ICMS_AVULSA", .row = 8},
        {.caption = QStringLiteral("Outros"), .column = "Vrl_outros", .row = 8, .col = 1},
    });
    // clang-format on
    layout->addWidget(pgBox);

    // Medições, with the signs of the arithmetic between the fields, and the load beside them
    row = new QHBoxLayout;
    auto* med = new QGroupBox(QStringLiteral("Medições"), form);
    auto* mg = new QGridLayout(med);
    // clang-format off
    m_fieldTable.place(med, mg, {
        {.caption = QStringLiteral("P. Bruto(Kg)"), .column = "QTD_KG_BRUTO"},
    });
    // clang-format on
    mg->addWidget(new QLabel(QStringLiteral("-"), med), 1, 1);
    // clang-format off
    m_fieldTable.place(med, mg, {
        {.caption = QStringLiteral("Tara(Kg)"), .column = "QTD_KG_TARA", .col = 2},
    });
    // clang-format on
    mg->addWidget(new QLabel(QStringLiteral("-"), med), 1, 3);
    // clang-format off
    m_fieldTable.place(med, mg, {
        {.caption = QStringLiteral("Moinha"), .column = "Moinha", .col = 4},
    });
    // clang-format on
    mg->addWidget(new QLabel(QStringLiteral("="), med), 1, 5);
    // clang-format off
    m_fieldTable.place(med, mg, {
        {.caption = QStringLiteral("P. Liq.(Kg)"), .column = "QTD_KG_CARGA", .col = 6},
        {.caption = QStringLiteral("Qtd.(m3)"), .column = "QTD_M3", .row = 2},
    });
    // clang-format on
    mg->addWidget(new QLabel(QStringLiteral("x ("), med), 3, 1);
    // clang-format off
    m_fieldTable.place(med, mg, {
        {.caption = QStringLiteral("Preço (m3)"), .column = "VLR_M3", .row = 2, .col = 2},
    });
    // clang-format on
    mg->addWidget(new QLabel(QStringLiteral("+"), med), 3, 3);
    // clang-format off
    m_fieldTable.place(med, mg, {
        {.caption = QStringLiteral("Difer. (m3)"), .column = "VLR_BONUS", .row = 2, .col = 4},
    });
    // clang-format on
    mg->addWidget(new QLabel(QStringLiteral(") ="), med), 3, 5);
    // clang-format off
    m_fieldTable.place(med, mg, {
        {.caption = QStringLiteral("Valor total"), .column = "Vlr_carga", .row = 2, .col = 6},
        {.caption = QStringLiteral("% Umidade"), .column = "PER_UMIDADE", .row = 4},
        {.caption = QStringLiteral("Kg/m3"), .column = "Qtd_kg_m3", .row = 4, .col = 2},
    });
    // clang-format on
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
    // The quota box is filled from the quota-holder table by the window itself rather than bound.
    // Each item shows the number and the name but carries only the number.
    m_quota = new QComboBox(carga);
    m_quota->setObjectName(QStringLiteral("Num_cota"));
    forms::showChars(m_quota, 20);
    cg->addWidget(m_quota, 5, 0);
    m_fieldTable.tabOrder() << m_quota;
    buildQuotaList();
    // The holder's name is read-only and left out of tabbing. It is filled by takeQuotaHolderName
    // when focus leaves the quota box.
    cg->addWidget(m_fieldTable.make(carga, {.column = "Nom_cotista", .readOnly = true, .tab = false})->edit(),
                  6, 0);
    row->addWidget(carga, 1);
    layout->addLayout(row);
    layout->addStretch();
    // Tight rows: the whole form fits a 1024x768 screen without scrolling where the desktop allows.
    layout->setSpacing(2);
    // Reaches every group box in the form, including the nested person-type boxes. Those boxes and
    // the freight box have box layouts and take the second branch.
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
        m_fieldTable.tabOrder() << b;
        return b;
    };
    struct Document {
        const char* caption;
        const char* name;
        const char* window;
    };
    // The padding spaces in the first captions widen their buttons. The handler passes the caption
    // trimmed, which becomes the title of a placeholder when no factory is registered for the
    // class.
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
    // Runs before every navigator action. Cancelling an untouched new entry first means that
    // moving away drops it rather than posting the ticket's defaults. It returns true in every
    // case, so the action always goes on.
    m_navigator->beforeAction = [this](DbNavigator::Button) {
        // The ticket's own defaults do not make a change worth keeping.
        if (m_entry.isUntouchedNew()) guard([this] { m_entry.entries().cancel(); });
        return true;
    };
    // afterNavigator puts the newly current entry back in edit and refreshes the ticket box.
    connect(m_navigator, &DbNavigator::clicked, this, &TFcompra::afterNavigator);
    bottom->addWidget(m_navigator);
    bottom->addStretch();
    auto* cotistaButton = new QPushButton(QStringLiteral("   Cotista"), this);
    cotistaButton->setObjectName(QStringLiteral("Cotista"));
    cotistaButton->setToolTip(QStringLiteral("Cadastra Cotista"));
    connect(cotistaButton, &QPushButton::clicked, this,
            [this] { referenceButton(QStringLiteral("TFCotista"), QStringLiteral("Cotista")); });
    // Kept as a member because leaving this button rereads the state and municipality tables.
    m_municipioButton = new QPushButton(QStringLiteral("Município"), this);
    m_municipioButton->setObjectName(QStringLiteral("Municipio"));
    m_municipioButton->setToolTip(QStringLiteral("Cadastra Município"));
    connect(m_municipioButton, &QPushButton::clicked, this,
            [this] { referenceButton(QStringLiteral("TFUF"), QStringLiteral("Município")); });
    bottom->addWidget(cotistaButton);
    bottom->addWidget(m_municipioButton);
    m_fieldTable.tabOrder() << cotistaButton << m_municipioButton;
    layout->addLayout(bottom);
    return layout;
}

// Adds a caption and, one grid row below it, a combo box bound to the column, with its items taken
// from listColumn of the list. The binding is registered under the column so that binding(column)
// finds it, and the box is returned so its width can be set.
QComboBox* TFcompra::addLookup(QWidget* group, QGridLayout* grid, int row, int col, const QString& caption,
                               const QString& column, Dataset& list, const QString& listColumn) {
    grid->addWidget(new QLabel(caption, group), row, col);
    auto* box = new QComboBox(group);
    box->setObjectName(column);
    grid->addWidget(box, row + 1, col);
    m_fieldTable.bindings().insert(
        column, new forms::FieldLookup(box, m_entry.entries(), column, list, listColumn, m_dialogs, this));
    m_fieldTable.tabOrder() << box;
    return box;
}

// Two radio buttons that write "F" or "J" into the column, spanning two rows and two columns from
// column 0. The buttons are named prefix plus "Fisica" or "Juridica", and checkTaxpayer finds the
// natural-person button by that name. shownWhenEmpty becomes the binding's fallback.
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
    m_fieldTable.tabOrder() << fisica << juridica;
    auto* binding = new forms::FieldRadio(box, {{fisica, "F"}, {juridica, "J"}}, m_entry.entries(), column,
                                          m_dialogs, this);
    binding->setFallback(shownWhenEmpty);
    m_fieldTable.bindings().insert(column, binding);
    return binding;
}

void TFcompra::buildQuotaList() {
    Dataset& quota = m_context.dm.Cotista();
    // Opening, rereading or closing the shared quota table rebuilds the list.
    connect(&quota, &Dataset::opened, this, &TFcompra::reloadQuotaList);
    connect(&quota, &Dataset::rowsReset, this, &TFcompra::reloadQuotaList);
    connect(&quota, &Dataset::closed, this, &TFcompra::reloadQuotaList);
    // Only a chosen item writes the entry: the list is refilled freely.
    connect(m_quota, &QComboBox::activated, this, [this](int index) {
        // Ignored while the window itself is changing the list, and when no item is chosen.
        if (m_updating || index < 0) return;
        guard([&] { m_entry.entries().setValue("Num_cota", m_quota->itemData(index)); });
    });
    reloadQuotaList();
}

void TFcompra::reloadQuotaList() {
    // The shared quota table shows the number and the name; the entry keeps the number.
    Dataset& quota = m_context.dm.Cotista();
    {
        // The flag goes back after the refill, before showQuota, which sets it again itself.
        QScopedValueRollback updating(m_updating, true);
        m_quota->clear();
        if (quota.isOpen()) {
            for (int row = 0; row < quota.cachedRowCount(); ++row) {
                const QVariant number = quota.cachedValue(row, "Num_cota");
                // Rows with no number are left out. The item data is the number as a double, which
                // showQuota matches with findData.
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
    // The index stays -1, leaving the box blank, when the entries are closed or empty, when the
    // entry has no quota, or when its quota is not in the list.
    if (e.isOpen() && !e.isEmpty() && !e.field("Num_cota").isNull())
        index = m_quota->findData(e.field("Num_cota").asFloat());
    m_quota->setCurrentIndex(index);
}

forms::Binding* TFcompra::binding(const QString& column) const {
    return m_fieldTable.binding(column);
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
    // A computed field recalculates when the user steps into it. Its binding is refreshed even
    // when the computation fails, and then it shows the stored value.
    const auto computed = [this, onEntered](const QString& column, std::function<void()> compute) {
        onEntered(column, [this, column, compute] {
            guard(compute);
            binding(column)->refresh();
        });
    };

    computed("QTD_KG_CARGA", [&e] { computeNetWeight(e); });
    computed("Vlr_carga", [&e] { computeLoadValue(e); });
    // The density computation also receives today's date from the clock.
    computed("Qtd_kg_m3", [this, &e] { computeDensity(e, m_context.services.clock.today()); });
    // An empty entry date becomes the start of today as the user steps into it.
    onEntered("DAT_ENTRADA", [this, &e] {
        if (e.field("DAT_ENTRADA").isNull())
            guard([&] { e.setValue("DAT_ENTRADA", m_context.services.clock.today().startOfDay()); });
        binding("DAT_ENTRADA")->refresh();
    });
    onLeft("DAT_ENTRADA", [this, &e] {
        const QDateTime typed = e.field("DAT_ENTRADA").asDateTime();
        // Only warns; a date other than today is kept.
        if (typed.isValid() && typed.date() != m_context.services.clock.today())
            m_dialogs.warning(kDateWarning);
    });
    onLeft("CIC_PRODUTOR", [this] { checkTaxpayer(Party::Producer); });
    onLeft("CGCCPF_MOTORISTA", [this] { checkTaxpayer(Party::Transporter); });
    onLeft("INSC_EST_PRODUTOR", [this] {
        // guard reports whether fillProducer completed, and only then are all fields and the quota
        // box reread.
        if (guard([&] { m_entry.fillProducer(); })) refreshFields();
    });
    // Leaving either country field recomputes that party's country code, and that code's binding
    // is refreshed to show it.
    for (const bool producer : {true, false}) {
        onLeft(producer ? "END_PAIS_PRODUTOR" : "END_PAIS_MOTORISTA", [this, producer] {
            guard([&] { m_entry.updateCountryCode(producer); });
            binding(producer ? "END_PAIS_COD_PRODUTOR" : "END_PAIS_COD_MOTORISTA")->refresh();
        });
    }

    // The person types are edited from the moment the user steps into them.
    for (forms::FieldRadio* type : {m_producerType, m_transporterType}) {
        // Entering a person-type group puts an open entry that is not already editing into edit,
        // so the first click changes an edited row.
        connect(type, &forms::Binding::entered, this, [this] {
            guard([&] {
                Dataset& entries = m_entry.entries();
                if (entries.isOpen() && !entries.isEditing()) entries.edit();
            });
        });
    }
    // Entering the producer's data starts at the person type.
    forms::FocusFlow& flow = forms::FocusFlow::of(this);
    // When focus reaches the producer group outside the person type, it moves to the checked
    // person-type button. With no button checked, focus stays where it landed.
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
        // While m_updating is set the state table is not moved, but the municipality lists and
        // codes are reloaded in either case. Entering the producer's state also moves the table,
        // so its municipalities are offered before any change.
        if (!m_updating) guard([&] { m_entry.moveToState(m_entry.entries().field(column).asString()); });
        statesChanged();
    };
    connect(binding("UF_MOTORISTA"), &forms::Binding::committed, this,
            [stateChosen] { stateChosen("UF_MOTORISTA"); });
    connect(binding("Cod_uf_produtor"), &forms::Binding::committed, this,
            [stateChosen] { stateChosen("Cod_uf_produtor"); });
    onEntered("Cod_uf_produtor", [stateChosen] { stateChosen("Cod_uf_produtor"); });
    // A chosen municipality refreshes its code field, which is computed from the state and the
    // name.
    for (const auto& [town, code] :
         {std::pair{"NUN_MOTORISTA", "CodMunMot"}, {"Nom_munic_produtor", "CodMunProd"}})
        connect(binding(town), &forms::Binding::committed, this,
                [this, code = QString(code)] { binding(code)->refresh(); });

    // The ticket, the quota list and the municipalities button are no fields of the entry.
    connect(&flow, &forms::FocusFlow::left, this, [this](QWidget* w) {
        // A failed ticket step puts focus back on the ticket quietly, so the clerk stays on it.
        if (w == m_ticket) {
            if (!ticketStep()) forms::FocusFlow::focusQuietly(m_ticket);
        } else if (w == m_quota) {
            // Leaving the quota box copies the chosen holder's name into the entry, and the
            // read-only name field is refreshed to show it.
            guard([&] { m_entry.takeQuotaHolderName(); });
            binding("Nom_cotista")->refresh();
        } else if (w == m_municipioButton) {
            // New municipalities from the states window reach the lists.
            guard([&] {
                // Both tables are reread before the lists and codes are rebuilt from them.
                m_context.dm.UF().refresh();
                m_context.dm.Municipio().refresh();
            });
            statesChanged();
        }
    });

    // Each change of the current row updates the ticket box and the quota box. A change to
    // Num_cota, whatever its source, repositions the quota box.
    connect(&e, &Dataset::currentChanged, this, &TFcompra::showEntry);
    connect(&e, &Dataset::fieldChanged, this, [this](const QString& name) {
        if (name.compare("Num_cota", Qt::CaseInsensitive) == 0) showQuota();
    });
}

// The fields follow the current entry by themselves; the ticket box is the window's own and shows the
// current entry's number unless the clerk is typing another.
void TFcompra::showEntry() {
    Dataset& e = m_entry.entries();
    // The clerk counts as typing when the ticket box has focus and its text was modified. For
    // example, after a navigator move the box shows the new entry's number unless a typed ticket
    // is still pending.
    const bool typing = m_ticket->hasFocus() && m_ticket->isModified();
    if (e.isOpen() && !e.isEmpty() && !typing) {
        // Cleared so that a later showEntry may overwrite the text again.
        m_ticket->setText(numberText(e.value("NRO_ENTRADA")));
        m_ticket->setModified(false);
    }
    showQuota();
}

void TFcompra::refreshFields() {
    m_fieldTable.refresh();
    showQuota();
}

void TFcompra::statesChanged() {
    // These columns were bound by addLookup, so their bindings are FieldLookup objects. Their
    // items are rebuilt from the moved state table, and the code fields follow because they depend
    // on the state and the name.
    for (const char* name : {"NUN_MOTORISTA", "Nom_munic_produtor"})
        static_cast<forms::FieldLookup*>(binding(name))->reloadItems();
    for (const char* name : {"CodMunMot", "CodMunProd"})
        binding(name)->refresh();
}

bool TFcompra::ticketStep() {
    // On failure the ticket stays modified, so showEntry leaves the typed text in place.
    if (!guard([&] { m_entry.goToTicket(m_ticket->text()); })) return false;
    m_ticket->setModified(false);
    showEntry();
    return true;
}

void TFcompra::checkTaxpayer(Party party) {
    const bool producer = party == Party::Producer;
    // A valid number, or one that is not checked, ends here after any message. Otherwise the
    // warning follows and focus goes to the party's P.Física button.
    if (accepted(taxpayerVerdict(m_entry.entries(), producer ? Taxpayer::Producer : Taxpayer::Transporter),
                 m_dialogs))
        return;
    m_dialogs.warning(kInvalidTaxpayer);
    // Back to the person type, which may be what is wrong.
    forms::FieldRadio* radio = producer ? m_producerType : m_transporterType;
    // Found by the name that addPersonType gave the button.
    radio->widget()
        ->findChild<QRadioButton*>(QString(producer ? "Produtor" : "Motorista") + "Fisica")
        ->setFocus(Qt::OtherFocusReason);
}

void TFcompra::afterNavigator() {
    Dataset& e = m_entry.entries();
    guard([&] {
        // After any navigator action an open, non-empty entry that is not already editing is put
        // in edit; an empty table is left alone.
        if (e.isOpen() && !e.isEmpty() && !e.isEditing()) e.edit();
    });
    showEntry();
}

void TFcompra::documentButton(const QString& className, const QString& caption) {
    // The focused field is committed first, and a refused value stops here.
    if (!forms::Binding::commitFocused(this)) return;
    // The ticket is stepped as if it had been left, so a number the clerk typed takes effect
    // before any document opens.
    if (!ticketStep()) return;
    Dataset& e = m_entry.entries();
    // Net weight and load value are recomputed only for an entry in edit, and a failure stops the
    // button.
    if (e.isEditing() && !guard([&] {
            computeNetWeight(e);
            computeLoadValue(e);
        }))
        return;
    if (className == QLatin1String("TFNFiscal")) {
        // The invoice checks the producer's number whatever it holds. On failure focus moves
        // quietly to that field; otherwise the entry is marked "EF" before the post.
        if (!accepted(invoiceTaxpayerVerdict(e), m_dialogs)) {
            m_dialogs.warning(kInvalidProducer);
            forms::FocusFlow::focusQuietly(binding("CIC_PRODUTOR")->widget());
            return;
        }
        if (!guard([&] { markForInvoice(e, Movement::Entry); })) return;
    }
    // The NPS and receipt windows open only for an entry in edit. The other documents post and
    // open even when the entry is not being edited.
    if ((className == QLatin1String("TFNPS") || className == QLatin1String("TFrecibo")) && !e.isEditing())
        return;
    // A refused post stops the button before any window opens.
    if (!guard([&] { e.post(); })) return;
    refreshFields();

    // The QPointer becomes null if the window is destroyed during its modal run, and deleting a
    // null pointer does nothing.
    QPointer<QWidget> window;
    guard([&] {
        if (const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(className))
            window = factory(m_context, this);
    });
    // A class with no registered factory, or a factory that failed, gets a placeholder titled with
    // the caption.
    if (!window) window = new shell::PlaceholderWindow(caption, this);
    window->setWindowModality(Qt::ApplicationModal);
    shell::execModal(*window);
    delete window.data();
    // The document window may have changed the entry, so the ticket box and the quota box are
    // shown again.
    showEntry();
}

// Unlike documentButton, a refused commit or post does not stop the reference window from opening.
// Nothing opens when the entry is not being edited.
void TFcompra::referenceButton(const QString& className, const QString& caption) {
    forms::Binding::commitFocused(this);
    Dataset& e = m_entry.entries();
    if (!e.isEditing()) return;
    guard([&] { e.post(); }); // the window opens even when the save is refused
    guard([&] {
        // The entry is put back in edit after the post, so the form stays editable while the
        // reference window is open.
        if (!e.isEmpty() && !e.isEditing()) e.edit();
    });
    refreshFields();
    QWidget* window = nullptr;
    guard([&] {
        if (const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(className))
            window = factory(m_context, this);
    });
    if (!window) window = new shell::PlaceholderWindow(caption, this);
    // The reference window is modeless and deletes itself on close. New municipalities reach the
    // lists when focus leaves the municipality button.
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
        // The window closes and gives its leases back even when the cancel fails.
        guard([&] { e.cancel(); });
    }
    m_entry.closeTables();
    event->accept();
}

} // namespace brasalis::receiving
