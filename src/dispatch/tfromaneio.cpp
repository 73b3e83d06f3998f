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
const QString kConfirmPrint = QStringLiteral("Confirma Emissão do Romaneio?");
}

TFRomaneio::TFRomaneio(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs),
      m_list(context.dm) {
    setObjectName(QStringLiteral("FRomaneio"));
    setWindowTitle(QStringLiteral("Romaneio"));
    guard([this] { m_list.openTables(); });
    Dataset& r = m_list.lists();
    Dataset& nf = m_list.invoice();

    auto* main = new QVBoxLayout(this);
    auto* farm = new QGroupBox(QStringLiteral("Fazenda"), this);
    auto* g = new QGridLayout(farm);
    addEdit(farm, g, 0, 0, QStringLiteral("Nº Romaneio"), r, "Nro_romaneio", 8, false)->setMaxLength(8);
    addEdit(farm, g, 0, 1, QStringLiteral("Data Saída"), r, "Dat_Trans", 11, false);
    addEdit(farm, g, 0, 2, QStringLiteral("Nº. Guia"), nf, "Nro_guia", 10, false);
    addEdit(farm, g, 0, 3, QStringLiteral("Placa Veículo"), r, "Placa_Trans", 9, false);
    addEdit(farm, g, 0, 4, QStringLiteral("Nº. Sêlo"), r, "Nro_selo", 10);
    addEdit(farm, g, 2, 0, QStringLiteral("Nº NF Produtor"), r, "Nro_NF_Avulsa", 10);
    addEdit(farm, g, 2, 1, QStringLiteral("Data NF Produtor"), r, "Dat_nf_avulsa", 11, false);
    addEdit(farm, g, 2, 2, QStringLiteral("MDC. Expedido"), r, "Qtd_m3_Trans", 10);
    addEdit(farm, g, 2, 3, QStringLiteral("Projeto"), r, "Nro_projeto", 14);
    // Names and the town take two columns or more, wide enough for a whole name of their columns.
    addEdit(farm, g, 4, 0, QStringLiteral("Cidade  Destino"), r, "Cidade_Destino", 40, true, 2);
    addEdit(farm, g, 4, 2, QStringLiteral("Uf"), r, "Est_Destino", 3);
    addEdit(farm, g, 6, 0, QStringLiteral("Proprietário do Veículo"), r, "Proprietario_Trans", 40, true, 2);
    addEdit(farm, g, 6, 2, QStringLiteral("Transportador"), r, "Transportador_Trans", 40, true, 3);
    addEdit(farm, g, 8, 0, QStringLiteral("% Desc.S.S."), r, "Per_desconto_motorista", 8);
    addEdit(farm, g, 8, 1, QStringLiteral("Bônus"), r, "vlr_Bonus_motorista", 10);
    auto* pick = new QPushButton(QStringLiteral("Empreiteiro..."), farm);
    pick->setObjectName(QStringLiteral("CadastraCotista"));
    pick->setToolTip(QStringLiteral("Cadastra Cotista"));
    pick->setAutoDefault(false);
    g->addWidget(pick, 9, 2);
    m_tabOrder << pick;
    connect(pick, &QPushButton::clicked, this, &TFRomaneio::pickContractor);
    QLineEdit* contractor =
        addEdit(farm, g, 8, 3, QStringLiteral("Empreiteiro"), r, "Empreiteiro_Trans", 40, true, 2);
    static_cast<forms::FieldEdit*>(binding("Empreiteiro_Trans"))->setReadOnly(true);
    contractor->setFocusPolicy(Qt::NoFocus);
    m_tabOrder.removeAll(contractor);
    addEdit(farm, g, 10, 0, QStringLiteral("Vr. Desconto"), r, "Vlr_desconto_empreiteiro", 10);
    addEdit(farm, g, 10, 1, QStringLiteral("Vr. a Pagar"), r, "Vlr_empreiteiro", 10);
    addEdit(farm, g, 10, 2, QStringLiteral("Carvoaria"), r, "Nro_Carvoaria", 20);
    addEdit(farm, g, 10, 3, QStringLiteral("Vr. Frete"), r, "Vlr_frete", 10);
    // The whole width of the window: the note is at most 253 characters.
    addEdit(farm, g, 12, 0, QStringLiteral("Observação"), r, "obs", 60, true, 5);
    main->addWidget(farm);

    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](const QString& caption, const QString& name, void (TFRomaneio::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        m_tabOrder << b;
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    addButton(QStringLiteral("Emitir Romaneio"), QStringLiteral("EmitirRomaneio"), &TFRomaneio::issue);
    addButton(QStringLiteral("Cancelar Romaneio"), QStringLiteral("CancelarRomaneio"),
              &TFRomaneio::cancelList);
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
    for (int i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);

    forms::onWindowKey(this, QKeySequence(Qt::Key_Return), [this] { issue(); });
    forms::onWindowKey(this, QKeySequence(Qt::Key_Enter), [this] { issue(); });

    const struct {
        const char* column;
        PackingNote note;
    } notes[] = {{"Per_desconto_motorista", PackingNote::DriverDiscount},
                 {"vlr_Bonus_motorista", PackingNote::DriverBonus},
                 {"Vlr_desconto_empreiteiro", PackingNote::ContractorDiscount}};
    for (const auto& n : notes) {
        connect(binding(n.column), &forms::Binding::left, this,
                [this, column = QString(n.column), note = n.note] {
                    Dataset& list = m_list.lists();
                    if (!list.isOpen() || list.isEmpty()) return;
                    guard([&] { m_list.appendNote(note, list.field(column).asFloat()); });
                    binding("obs")->refresh();
                });
    }
    connect(binding("Vlr_empreiteiro"), &forms::Binding::entered, this, [this] {
        Dataset& list = m_list.lists();
        if (list.isOpen() && !list.isEmpty()) guard([&] { m_list.computeAmountToPay(); });
        binding("Vlr_empreiteiro")->refresh();
    });

    // Prepared once, when opened; the contractor window or a message coming and going changes nothing.
    guard([this] { m_list.prepare(); });
    refreshFields();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    binding("Nro_romaneio")->widget()->setFocus(Qt::OtherFocusReason);
}

TFRomaneio::~TFRomaneio() = default;

QLineEdit* TFRomaneio::addEdit(QWidget* parent, QGridLayout* grid, int row, int col, const QString& caption,
                               Dataset& table, const QString& column, int chars, bool upper, int span) {
    grid->addWidget(new QLabel(caption, parent), row, col, 1, span);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(column);
    forms::showChars(edit, chars);
    grid->addWidget(edit, row + 1, col, 1, span);
    auto* b = new forms::FieldEdit(edit, table, column, m_dialogs, this);
    b->setUpperCase(upper && table.field(column).def().type != data::ColumnType::Float);
    m_bindings.insert(column, b);
    m_tabOrder << edit;
    return edit;
}

void TFRomaneio::refreshFields() {
    for (forms::Binding* b : std::as_const(m_bindings))
        b->refresh();
}

void TFRomaneio::pickContractor() {
    forms::Binding::commitFocused(this);
    if (!reference::TFEmpreiteiro::pick(m_context, this)) return;
    Dataset& list = m_list.lists();
    if (!list.isOpen() || list.isEmpty()) return;
    guard([&] { m_list.takeContractor(); });
    refreshFields();
}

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

void TFRomaneio::cancelList() {
    m_leaving = true;
    guard([&] { m_list.cancelList(); });
    close();
}

void TFRomaneio::leave() {
    forms::Binding::commitFocused(this);
    Dataset& list = m_list.lists();
    if (list.isOpen() && list.isEditing() && list.field("Nro_romaneio").asInteger() != 0 &&
        !guard([&] { m_list.save(); }))
        return;
    m_leaving = true;
    close();
}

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
