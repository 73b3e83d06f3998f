#include "receiving/tfcompra.h"

#include "common/conversion.h"
#include "common/funcoes.h"
#include "data/database.h"
#include "receiving/weighing.h"
#include "shell/placeholderwindow.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QButtonGroup>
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
#include <QTimer>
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
    data::TDm& dm = context.dm;
    m_entry.openTables();
    Dataset& e = m_entry.entries();

    auto* main = new QVBoxLayout(this);

    // Entrada
    auto* entrada = new QGroupBox(QStringLiteral("Entrada"), this);
    auto* entradaGrid = new QGridLayout(entrada);
    entradaGrid->addWidget(new QLabel(QStringLiteral("Nº Ticket"), entrada), 0, 0);
    m_ticket = new QLineEdit(entrada);
    m_ticket->setObjectName(QStringLiteral("Ticket"));
    entradaGrid->addWidget(m_ticket, 1, 0);
    m_tabOrder << m_ticket;
    addEdit(entrada, entradaGrid, 0, 1, QStringLiteral("Data / Hora"), "DAT_ENTRADA");
    main->addWidget(entrada);

    // Dados do transportador
    auto* transp = new QGroupBox(QStringLiteral("Dados do transportador"), this);
    auto* tg = new QGridLayout(transp);
    addEdit(transp, tg, 0, 0, QStringLiteral("Nome"), "NOM_MOTORISTA", true);
    addEdit(transp, tg, 0, 1, QStringLiteral("Endereço"), "END_MOTORISTA", true);
    addEdit(transp, tg, 0, 2, QStringLiteral("Numero"), "END_NUM_MOTORISTA", false, 5);
    addEdit(transp, tg, 0, 3, QStringLiteral("Complemento"), "END_COMPLEMENTO_MOTORISTA");
    addEdit(transp, tg, 0, 4, QStringLiteral("CEP"), "END_CEP_MOTORISTA");
    addLookup(transp, tg, 2, 0, QStringLiteral("Uf"), "UF_MOTORISTA", dm.UF(), "COD_UF");
    addLookup(transp, tg, 2, 1, QStringLiteral("Municipio"), "NUN_MOTORISTA", dm.Municipio(),
              "NOM_MUNICIPIO");
    addEdit(transp, tg, 2, 2, QStringLiteral("Cod.Munic."), "CodMunMot");
    addEdit(transp, tg, 2, 3, QStringLiteral("País"), "END_PAIS_MOTORISTA", true);
    addEdit(transp, tg, 2, 4, QStringLiteral("Cod.País"), "END_PAIS_COD_MOTORISTA", false, 5);
    m_transporterType = addPersonType(transp, tg, 4, "TIPO_PESS_MOTORISTA", QStringLiteral("Motorista"));
    addEdit(transp, tg, 4, 2, QStringLiteral("CGC/CPF"), "CGCCPF_MOTORISTA");
    addEdit(transp, tg, 4, 3, QStringLiteral("Insc. Estadural"), "INC_EST_MOTORISTA", true);
    main->addWidget(transp);

    // Veículo and Frete
    auto* row = new QHBoxLayout;
    auto* vehicle = new QGroupBox(QStringLiteral("Veículo"), this);
    auto* vg = new QGridLayout(vehicle);
    addEdit(vehicle, vg, 0, 0, QStringLiteral("Placa"), "NRO_PLACA", true);
    addEdit(vehicle, vg, 0, 1, QStringLiteral("UF"), "UF_PLACA", true);
    row->addWidget(vehicle);
    m_freight = new QGroupBox(QStringLiteral("Frete"), this);
    m_freight->setObjectName(QStringLiteral("Frete"));
    auto* fl = new QHBoxLayout(m_freight);
    m_cif = new QRadioButton(QStringLiteral("&CIF"), m_freight);
    m_cif->setObjectName(QStringLiteral("FreteCIF"));
    m_fob = new QRadioButton(QStringLiteral("&FOB"), m_freight);
    m_fob->setObjectName(QStringLiteral("FreteFOB"));
    fl->addWidget(m_cif);
    fl->addWidget(m_fob);
    m_tabOrder << m_cif << m_fob;
    for (auto [button, code] : {std::pair{m_cif, "C"}, std::pair{m_fob, "F"}}) {
        connect(button, &QRadioButton::clicked, this, [this, code = QString(code)] {
            if (!m_updating) run([&] { m_entry.entries().setValue("FRETE_C_F", code); });
        });
    }
    row->addWidget(m_freight);
    main->addLayout(row);

    // Dados do Produtor
    m_producerGroup = new QGroupBox(QStringLiteral("Dados do Produtor"), this);
    auto* pg = new QGridLayout(m_producerGroup);
    m_producerType = addPersonType(m_producerGroup, pg, 0, "TIPO_PESS_PRODUTOR", QStringLiteral("Produtor"));
    addEdit(m_producerGroup, pg, 0, 2, QStringLiteral("CNPJ/CPF"), "CIC_PRODUTOR");
    addLookup(m_producerGroup, pg, 0, 3, QStringLiteral("Uf"), "Cod_uf_produtor", dm.UF(), "COD_UF");
    addEdit(m_producerGroup, pg, 0, 4, QStringLiteral("Insc. Estadual"), "INSC_EST_PRODUTOR", true);
    addEdit(m_producerGroup, pg, 2, 0, QStringLiteral("Nome"), "Nom_produtor", true);
    addEdit(m_producerGroup, pg, 2, 1, QStringLiteral("Endereço"), "End_produtor", true);
    addEdit(m_producerGroup, pg, 2, 2, QStringLiteral("Numero"), "END_NUM_PRODUTOR", false, 5);
    addEdit(m_producerGroup, pg, 2, 3, QStringLiteral("Complemento"), "END_COMPLEMENTO_PRODUTOR");
    addEdit(m_producerGroup, pg, 2, 4, QStringLiteral("Bairro"), "End_produtor_bairro", true);
    addEdit(m_producerGroup, pg, 4, 0, QStringLiteral("CEP"), "CEP_produtor");
    addLookup(m_producerGroup, pg, 4, 1, QStringLiteral("Municipio"), "Nom_munic_produtor", dm.Municipio(),
              "NOM_MUNICIPIO");
    addEdit(m_producerGroup, pg, 4, 2, QStringLiteral("Cod.Munic."), "CodMunProd");
    addEdit(m_producerGroup, pg, 4, 3, QStringLiteral("País"), "END_PAIS_PRODUTOR", true);
    addEdit(m_producerGroup, pg, 4, 4, QStringLiteral("Cod.País"), "END_PAIS_COD_PRODUTOR", false, 5);
    addEdit(m_producerGroup, pg, 6, 0, QStringLiteral("Autorização Desmate"), "Cod_aut_desmate");
    addEdit(m_producerGroup, pg, 6, 1, QStringLiteral("NF Prod.Rural"), "NRO_NF_AVULSA");
    addEdit(m_producerGroup, pg, 6, 2, QStringLiteral("Data Emissão"), "Dat_nf_avulsa", false, 10);
    addEdit(m_producerGroup, pg, 8, 0, QStringLiteral("Qtd. (M3)"), "QTD_M3_AVULSA");
    addEdit(m_producerGroup, pg, 8, 1, QStringLiteral("Vr. da Nota"), "VLR_NF_AVULSA");
    addEdit(m_producerGroup, pg, 8, 2, QStringLiteral("ICMS"), "VLR_ICMS_AVULSA");
    addEdit(m_producerGroup, pg, 8, 3, QStringLiteral("Outros"), "Vrl_outros");
    main->addWidget(m_producerGroup);

    // Medições, with the signs of the arithmetic between the fields
    auto* med = new QGroupBox(QStringLiteral("Medições"), this);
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
    main->addWidget(med);

    // Carga
    auto* carga = new QGroupBox(QStringLiteral("Carga"), this);
    auto* cg = new QGridLayout(carga);
    addLookup(carga, cg, 0, 0, QStringLiteral("Classificação"), "DES_CLASSE", dm.Classe(), "DES_CLASSE");
    addLookup(carga, cg, 0, 1, QStringLiteral("Depósito"), "DES_DEPOSITO", dm.Deposito(), "DES_DEPOSITO");
    cg->addWidget(new QLabel(QStringLiteral("Nº Cota"), carga), 0, 2);
    m_quota = new QComboBox(carga);
    m_quota->setObjectName(QStringLiteral("Num_cota"));
    cg->addWidget(m_quota, 1, 2);
    m_tabOrder << m_quota;
    buildQuotaList(m_quota);
    auto* cotista = new QLineEdit(carga);
    cotista->setObjectName(QStringLiteral("Nom_cotista"));
    cg->addWidget(cotista, 2, 2);
    m_edits.insert("Nom_cotista", new forms::FieldEdit(cotista, e, "Nom_cotista", m_dialogs, this));
    m_edits["Nom_cotista"]->setReadOnly(true);
    cotista->setFocusPolicy(Qt::NoFocus);
    main->addWidget(carga);

    // Buttons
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
    main->addLayout(buttons);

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
    m_navigator->setDataset(&e);
    m_navigator->beforeAction = [this](DbNavigator::Button) {
        commitFocused();
        // The ticket's own defaults do not make a change worth keeping.
        if (m_entry.isUntouchedNew()) m_entry.entries().cancel();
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
    main->addLayout(bottom);

    for (int i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);

    connect(qApp, &QApplication::focusChanged, this, &TFcompra::onFocusChanged);
    connect(&e, &Dataset::currentChanged, this, &TFcompra::refreshFields);
    connect(&e, &Dataset::fieldChanged, this, [this](const QString& name) {
        if (name.compare("FRETE_C_F", Qt::CaseInsensitive) == 0 ||
            name.startsWith("TIPO_PESS", Qt::CaseInsensitive))
            showPersonTypes();
        if (name.compare("Num_cota", Qt::CaseInsensitive) == 0) showQuota();
    });
    for (Dataset* t : {&dm.Classe(), &dm.Deposito(), &dm.Cotista(), &dm.UF(), &dm.Municipio()})
        keepListOpen(*t);
    showEntry();
}

TFcompra::~TFcompra() {
    // Focus moves and table signals while the widgets are torn down must not reach this window.
    m_closing = true;
    disconnect(qApp, nullptr, this, nullptr);
    data::TDm& dm = m_context.dm;
    for (Dataset* t :
         {&dm.Ent_carvao(), &dm.Classe(), &dm.Deposito(), &dm.Cotista(), &dm.UF(), &dm.Municipio()})
        disconnect(t, nullptr, this, nullptr);
}

QLineEdit* TFcompra::addEdit(QGroupBox* group, QGridLayout* grid, int row, int col, const QString& caption,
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
    m_edits.insert(column, binding);
    return edit;
}

QComboBox* TFcompra::addLookup(QGroupBox* group, QGridLayout* grid, int row, int col, const QString& caption,
                               const QString& column, Dataset& list, const QString& listColumn) {
    grid->addWidget(new QLabel(caption, group), row, col);
    auto* box = new QComboBox(group);
    box->setObjectName(column);
    grid->addWidget(box, row + 1, col);
    auto* binding = new forms::FieldLookup(box, m_entry.entries(), column, list, listColumn, m_dialogs, this);
    m_lookups.insert(column, binding);
    m_tabOrder << box;
    if (listColumn == QLatin1String("COD_UF")) {
        // Choosing a state moves the state table: both municipality lists follow it.
        const auto chosen = [this, column] {
            if (m_updating) return;
            run([&] { m_entry.moveToState(m_entry.entries().field(column).asString()); });
            statesChanged();
        };
        connect(binding, &forms::FieldLookup::committed, this, chosen);
        connect(box, &QComboBox::activated, this, [binding, chosen] {
            if (binding->commit()) chosen();
        });
    } else if (column == QLatin1String("NUN_MOTORISTA") || column == QLatin1String("Nom_munic_produtor")) {
        const QString code = column == QLatin1String("NUN_MOTORISTA") ? "CodMunMot" : "CodMunProd";
        const auto chosen = [this, code] {
            if (auto* e = m_edits.value(code)) e->refresh();
        };
        connect(binding, &forms::FieldLookup::committed, this, chosen);
        connect(box, &QComboBox::activated, this, [binding, chosen] {
            if (binding->commit()) chosen();
        });
    }
    return box;
}

TFcompra::PersonType TFcompra::addPersonType(QGroupBox* group, QGridLayout* grid, int row,
                                             const QString& column, const QString& prefix) {
    PersonType t;
    t.column = column;
    t.group = new QGroupBox(group);
    t.group->setObjectName(prefix + "Tipo");
    auto* layout = new QHBoxLayout(t.group);
    t.fisica = new QRadioButton(QStringLiteral("P.Física"), t.group);
    t.fisica->setObjectName(prefix + "Fisica");
    t.juridica = new QRadioButton(QStringLiteral("P.Jurídica"), t.group);
    t.juridica->setObjectName(prefix + "Juridica");
    layout->addWidget(t.fisica);
    layout->addWidget(t.juridica);
    grid->addWidget(t.group, row, 0, 2, 2);
    m_tabOrder << t.fisica << t.juridica;
    for (auto [button, code] : {std::pair{t.fisica, "F"}, std::pair{t.juridica, "J"}}) {
        connect(button, &QRadioButton::clicked, this, [this, column, code = QString(code)] {
            if (m_updating) return;
            run([&] {
                Dataset& e = m_entry.entries();
                if (!e.isEditing()) e.edit();
                e.setValue(column, code);
            });
        });
    }
    return t;
}

void TFcompra::buildQuotaList(QComboBox* box) {
    Dataset& quota = m_context.dm.Cotista();
    connect(&quota, &Dataset::opened, this, &TFcompra::reloadQuotaList);
    connect(&quota, &Dataset::rowsReset, this, &TFcompra::reloadQuotaList);
    connect(&quota, &Dataset::closed, this, &TFcompra::reloadQuotaList);
    // Only a chosen item writes the entry: the list is refilled freely.
    connect(box, &QComboBox::activated, this, [this](int index) {
        if (m_updating || index < 0) return;
        run([&] { m_entry.entries().setValue("Num_cota", m_quota->itemData(index)); });
    });
    reloadQuotaList();
}

void TFcompra::reloadQuotaList() {
    // The shared quota table shows the number and the name; the entry keeps the number.
    Dataset& quota = m_context.dm.Cotista();
    m_updating = true;
    m_quota->clear();
    if (quota.isOpen()) {
        for (int row = 0; row < quota.cachedRowCount(); ++row) {
            const QVariant number = quota.cachedValue(row, "Num_cota");
            if (number.isNull()) continue;
            m_quota->addItem(numberText(number) + " - " + quota.cachedValue(row, "Nom_cotista").toString(),
                             number.toDouble());
        }
    }
    m_updating = false;
    showQuota();
}

void TFcompra::showQuota() {
    m_updating = true;
    Dataset& e = m_entry.entries();
    int index = -1;
    if (e.isOpen() && !e.isEmpty() && !e.field("Num_cota").isNull())
        index = m_quota->findData(e.field("Num_cota").asFloat());
    m_quota->setCurrentIndex(index);
    m_updating = false;
}

void TFcompra::keepListOpen(Dataset& table) {
    // Another window closing a shared table must not leave this window's lists empty.
    connect(&table, &Dataset::closed, this, [this, t = QPointer<Dataset>(&table)] {
        QTimer::singleShot(0, this, [this, t] {
            if (m_closing || !t || t->isOpen()) return;
            run([&] { t->open(); });
        });
    });
}

bool TFcompra::run(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const data::Abort&) {
    } catch (const data::DataError& e) {
        m_dialogs.error(e.message());
    } catch (const common::ConversionError& e) {
        m_dialogs.error(e.message());
    }
    return false;
}

bool TFcompra::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !m_closing) showEntry();
    return QWidget::event(event);
}

void TFcompra::showEntry() {
    Dataset& e = m_entry.entries();
    if (e.isOpen() && !e.isEmpty()) m_ticket->setText(numberText(e.value("NRO_ENTRADA")));
    showPersonTypes();
}

void TFcompra::showPersonTypes() {
    Dataset& e = m_entry.entries();
    const bool has = e.isOpen() && !e.isEmpty();
    m_updating = true;
    const QString producer = shownProducerType(has ? e.field("TIPO_PESS_PRODUTOR").asString() : QString());
    (producer == "F" ? m_producerType.fisica : m_producerType.juridica)->setChecked(true);
    const QString transporter =
        shownTransporterType(has ? e.field("TIPO_PESS_MOTORISTA").asString() : QString());
    (transporter == "J" ? m_transporterType.juridica : m_transporterType.fisica)->setChecked(true);
    const QString freight = has ? e.field("FRETE_C_F").asString() : QString();
    m_freight->setProperty("code", freight);
    // No stored freight terms: neither option is chosen.
    for (QRadioButton* b : {m_cif, m_fob})
        b->setAutoExclusive(false);
    m_cif->setChecked(freight == "C");
    m_fob->setChecked(freight == "F");
    for (QRadioButton* b : {m_cif, m_fob})
        b->setAutoExclusive(true);
    m_updating = false;
}

void TFcompra::storePersonType(const PersonType& type) {
    run([&] {
        Dataset& e = m_entry.entries();
        const QString code = type.fisica->isChecked() ? "F" : "J";
        if (e.field(type.column).asString() != code) e.setValue(type.column, code);
    });
}

void TFcompra::refreshFields() {
    for (forms::FieldEdit* f : std::as_const(m_edits))
        f->refresh();
    for (forms::FieldLookup* l : std::as_const(m_lookups))
        l->refresh();
    showQuota();
    showPersonTypes();
}

void TFcompra::statesChanged() {
    for (const char* name : {"NUN_MOTORISTA", "Nom_munic_produtor"}) {
        if (auto* l = m_lookups.value(name)) {
            l->reloadItems();
            l->refresh();
        }
    }
    for (const char* name : {"CodMunMot", "CodMunProd"})
        if (auto* e = m_edits.value(name)) e->refresh();
}

bool TFcompra::commitFocused() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return true;
    for (forms::FieldEdit* f : std::as_const(m_edits))
        if (f->edit() == focused) return f->commit();
    return true;
}

void TFcompra::focusDirectly(QWidget* w) {
    // The window's own focus moves go where they are sent, past the producer group's first field.
    m_directFocus = true;
    w->setFocus();
    m_directFocus = false;
}

bool TFcompra::insideGroup(QWidget* w, QGroupBox* group) const {
    return w && (w == group || group->isAncestorOf(w));
}

void TFcompra::onFocusChanged(QWidget* old, QWidget* now) {
    if (m_closing || old == now) return;
    if (old && isAncestorOf(old)) left(old, now);
    if (now && isAncestorOf(now)) entered(now, old);
}

void TFcompra::left(QWidget* w, QWidget* to) {
    Dataset& e = m_entry.entries();
    if (!e.isOpen()) return;
    if (w == m_ticket) {
        ticketStep();
        return;
    }
    if (m_directFocus) return;
    for (const PersonType* t : {&m_producerType, &m_transporterType})
        if (insideGroup(w, t->group) && !insideGroup(to, t->group)) storePersonType(*t);
    if (w == m_quota) {
        run([&] { m_entry.takeQuotaHolderName(); });
        m_edits["Nom_cotista"]->refresh();
        return;
    }
    if (w == m_municipioButton) {
        // New municipalities from the states window reach the lists.
        run([&] {
            for (Dataset* t : {&m_context.dm.UF(), &m_context.dm.Municipio()}) {
                t->close();
                t->open();
            }
        });
        statesChanged();
        return;
    }
    const QString column = w->objectName();
    if (column == "DAT_ENTRADA") {
        QDate typed;
        try {
            typed = common::toDate(m_edits[column]->edit()->text());
        } catch (const common::ConversionError&) {
            return; // the binding has shown why and kept the focus
        }
        if (typed != m_context.services.clock.today()) m_dialogs.warning(kDateWarning);
    } else if (column == "CIC_PRODUTOR") {
        checkTaxpayer(Party::Producer);
    } else if (column == "CGCCPF_MOTORISTA") {
        checkTaxpayer(Party::Transporter);
    } else if (column == "INSC_EST_PRODUTOR") {
        if (run([&] { m_entry.fillProducer(); })) refreshFields();
    } else if (column == "END_PAIS_PRODUTOR" || column == "END_PAIS_MOTORISTA") {
        const bool producer = column == "END_PAIS_PRODUTOR";
        run([&] { m_entry.updateCountryCode(producer); });
        m_edits[producer ? "END_PAIS_COD_PRODUTOR" : "END_PAIS_COD_MOTORISTA"]->refresh();
    }
}

void TFcompra::entered(QWidget* w, QWidget* from) {
    Dataset& e = m_entry.entries();
    if (!e.isOpen()) return;
    if (!m_directFocus && insideGroup(w, m_producerGroup) && !insideGroup(from, m_producerGroup) &&
        !insideGroup(w, m_producerType.group)) {
        // Entering the producer's data starts at the person type.
        (m_producerType.fisica->isChecked() ? m_producerType.fisica : m_producerType.juridica)->setFocus();
        return;
    }
    for (const PersonType* t : {&m_producerType, &m_transporterType}) {
        if (insideGroup(w, t->group) && !insideGroup(from, t->group)) {
            run([&] {
                if (!e.isEditing()) e.edit();
            });
            showPersonTypes();
            return;
        }
    }
    const QString column = w->objectName();
    bool ok = true;
    if (column == "Cod_uf_produtor") {
        ok = run([&] { m_entry.moveToState(e.field("Cod_uf_produtor").asString()); });
        statesChanged();
        return;
    } else if (column == "DAT_ENTRADA") {
        if (e.field("DAT_ENTRADA").isNull())
            ok = run([&] { e.setValue("DAT_ENTRADA", m_context.services.clock.today().startOfDay()); });
    } else if (column == "QTD_KG_CARGA") {
        ok = run([&] { computeNetWeight(e); });
    } else if (column == "Vlr_carga") {
        ok = run([&] { computeLoadValue(e); });
    } else if (column == "Qtd_kg_m3") {
        ok = run([&] { computeDensity(e, m_context.services.clock.today()); });
    } else {
        return;
    }
    if (ok || true) m_edits[column]->refresh();
}

bool TFcompra::ticketStep() {
    const bool ok = run([&] { m_entry.goToTicket(m_ticket->text()); });
    if (ok) {
        showEntry();
        refreshFields();
    } else {
        QTimer::singleShot(0, m_ticket, [t = QPointer<QLineEdit>(m_ticket)] {
            if (t) t->setFocus();
        });
    }
    return ok;
}

void TFcompra::checkTaxpayer(Party party) {
    Dataset& e = m_entry.entries();
    const bool producer = party == Party::Producer;
    const QString number = e.field(producer ? "CIC_PRODUTOR" : "CGCCPF_MOTORISTA").asString();
    if (!needsTaxpayerCheck(number)) return;
    const QString type = e.field(producer ? "TIPO_PESS_PRODUTOR" : "TIPO_PESS_MOTORISTA").asString();
    if (common::ValidaCicPessoa(number, type, m_dialogs)) return;
    m_dialogs.warning(kInvalidTaxpayer);
    (producer ? m_producerType : m_transporterType).fisica->setFocus();
}

void TFcompra::afterNavigator() {
    Dataset& e = m_entry.entries();
    run([&] {
        if (e.isOpen() && !e.isEmpty() && !e.isEditing()) e.edit();
    });
    showEntry();
    refreshFields();
}

void TFcompra::documentButton(const QString& className, const QString& caption) {
    commitFocused();
    if (!ticketStep()) return;
    Dataset& e = m_entry.entries();
    if (e.isEditing() && !run([&] {
            computeNetWeight(e);
            computeLoadValue(e);
        }))
        return;
    if (className == QLatin1String("TFNFiscal")) {
        if (!common::ValidaCicPessoa(e.field("CIC_PRODUTOR").asString(),
                                     e.field("TIPO_PESS_PRODUTOR").asString(), m_dialogs)) {
            m_dialogs.warning(kInvalidProducer);
            focusDirectly(m_edits["CIC_PRODUTOR"]->edit());
            return;
        }
        if (!run([&] { e.setValue("Fato", QStringLiteral("EF")); })) return;
    }
    if ((className == QLatin1String("TFNPS") || className == QLatin1String("TFrecibo")) && !e.isEditing())
        return;
    if (!run([&] { e.post(); })) return;
    refreshFields();

    QPointer<QWidget> window;
    if (const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(className))
        window = factory(m_context, this);
    if (!window) window = new shell::PlaceholderWindow(caption, this);
    window->setWindowModality(Qt::ApplicationModal);
    shell::execModal(*window);
    delete window.data();
    showEntry();
    refreshFields();
}

void TFcompra::referenceButton(const QString& className, const QString& caption) {
    commitFocused();
    Dataset& e = m_entry.entries();
    if (!e.isEditing()) return;
    run([&] { e.post(); }); // the window opens even when the save is refused
    run([&] {
        if (!e.isEmpty() && !e.isEditing()) e.edit();
    });
    refreshFields();
    QWidget* window = nullptr;
    if (const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(className))
        window = factory(m_context, this);
    if (!window) window = new shell::PlaceholderWindow(caption, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void TFcompra::closeEvent(QCloseEvent* event) {
    Dataset& e = m_entry.entries();
    if (e.isOpen() && e.isEditing()) {
        if (!m_dialogs.question(kAbandon)) {
            event->ignore();
            return;
        }
        e.cancel();
    }
    m_closing = true;
    m_entry.closeTables();
    event->accept();
}

} // namespace brasalis::receiving
