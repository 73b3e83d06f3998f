/*
 * Builds the contractors window on the shared TEmpreiteiros and TCarvoaria tables: a first tab of
 * read-only lists to pick from, and a second tab with the contractor's fields, a separate code box
 * and an editable kiln grid. The contractor table is put back into edit after each navigator click
 * and on creation, and the code box is refilled from it by showCode and handed to contractorcode's
 * enter and leave as focus passes through it. Closing is the pick: closeEvent saves the typed
 * code, the contractor and the kiln, and the window only closes when that succeeds, after which
 * pick reads both tables where they stand.
 */
#include "reference/tfempreiteiro.h"

#include "data/datasetmodel.h"
#include "data/tdm.h"
#include "forms/binding.h"
#include "forms/fieldtable.h"
#include "forms/focusflow.h"
#include "forms/grid.h"
#include "forms/guard.h"
#include "forms/navigator.h"
#include "forms/window.h"
#include "reference/listwindow.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace brasalis::reference {

namespace {

const QString kNotFound = QStringLiteral("Empreiteiro nao Encontrado ");
// Index of the second tab, where codeLeft sends the user back to the code box.
constexpr int kEditPage = 1; // "Cadastra Empreiteiros"

const QList<forms::GridColumn> kKilnColumns{{"Carvoaria", QStringLiteral("Nº Carvoaria")},
                                            {"NomeCarvoaria", QStringLiteral("Nome Carvoaria")},
                                            {"Cidade_destino", QStringLiteral("Cidade Destino")},
                                            {"Vlr_Frete", QStringLiteral("Preço do Frete")}};

// The lists of the first tab only show and pick: no cell is typed, Insert starts no row, Enter picks
// the row (the window closes on it, as on a double click) and Escape leaves as in every window.
void makePickList(forms::DbGrid* grid) {
    // Every model column is made read-only and no edit trigger is left, so no cell of these lists
    // can be typed.
    grid->setReadOnlyColumns(grid->datasetModel()->columns());
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Insert is caught by a shortcut on the grid whose action is empty.
    new QShortcut(
        QKeySequence(Qt::Key_Insert), grid, [] {}, Qt::WidgetShortcut);
    new QShortcut(
        QKeySequence(Qt::Key_Escape), grid, [grid] { forms::closeAsEscapeDoes(grid->window()); },
        Qt::WidgetShortcut);
    // Both the main Return key and the keypad Enter pick; closing runs closeEvent, which saves and
    // leaves the tables on the chosen rows.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        new QShortcut(
            QKeySequence(key), grid, [grid] { grid->window()->close(); }, Qt::WidgetShortcut);
}

} // namespace

TFEmpreiteiro::TFEmpreiteiro(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_contractors(context.dm.TEmpreiteiros()),
      m_kilns(context.dm.TCarvoaria()), m_fieldTable(this, m_contractors, context.services.dialogs) {
    setObjectName(QStringLiteral("TFEmpreiteiro"));
    setWindowTitle(QStringLiteral("Empreiteiros"));
    forms::placeWhenShown(*this);
    setAttribute(Qt::WA_DeleteOnClose);
    platform::Dialogs& dialogs = context.services.dialogs;

    // Reread, from the first contractor, so that the lists show what other workstations saved.
    m_leases.push_back(openFresh(context.dm, m_contractors, dialogs));
    // first() is only tried when the reread left the table open, and it runs inside guard so a
    // failure there does not stop the window from being built.
    forms::guard(dialogs, [this] {
        if (m_contractors.isOpen()) m_contractors.first();
    });
    // The kilns are reread only after the contractors stand on their first row.
    m_leases.push_back(openFresh(context.dm, m_kilns, dialogs));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));

    // "Empreiteiros": the lists to pick from.
    auto* listPage = new QWidget;
    listPage->setObjectName(QStringLiteral("TabEmpreiteiros"));
    auto* contractorGrid = new forms::DbGrid(m_contractors, dialogs, listPage);
    contractorGrid->setObjectName(QStringLiteral("DBGrid1"));
    contractorGrid->setColumns({{"NomeReduzido", QStringLiteral("Nome do Empreiteiro")},
                                {"Vlr_Bonus", QStringLiteral("Bônus")},
                                {"Vlr_Carvao", QStringLiteral("Preço do Carvão")}});
    makePickList(contractorGrid);
    auto* kilnList = new forms::DbGrid(m_kilns, dialogs, listPage);
    kilnList->setObjectName(QStringLiteral("DBGrid2"));
    kilnList->setColumns(kKilnColumns);
    makePickList(kilnList);
    auto* sairList = new QPushButton(QStringLiteral("&Sair"), listPage);
    sairList->setObjectName(QStringLiteral("BitBtn1"));
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->addWidget(contractorGrid, 3);
    listLayout->addWidget(kilnList, 2);
    auto* listBottom = new QHBoxLayout;
    listBottom->addStretch();
    listBottom->addWidget(sairList);
    listLayout->addLayout(listBottom);
    m_tabs->addTab(listPage, QStringLiteral("Empreiteiros"));

    // "Cadastra Empreiteiros": the contractor's fields and its kilns.
    auto* editPage = new QWidget;
    editPage->setObjectName(QStringLiteral("TabCadastra"));
    // The contractor's fields are where the contractor navigator's keys act; the kilns' group has
    // its own.
    auto* fields = new QWidget(editPage);
    fields->setObjectName(QStringLiteral("PanelEmpreiteiro"));
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_code = new QLineEdit(fields);
    m_code->setObjectName(QStringLiteral("Codigo"));
    // Codes longer than six characters cannot be typed.
    m_code->setMaxLength(6);
    form->addRow(QStringLiteral("Codigo"), m_code);
    // clang-format off
    m_fieldTable.place(fields, form, {
        {.caption = "Nome do Empreiteiro", .column = "Nome", .fit = 45},
        {.caption = "Apelido", .column = "NomeReduzido", .fit = 45},
        {.caption = "Endereço", .column = "Endereco", .fit = 45},
        {.caption = "Bairro", .column = "Bairro", .fit = 45},
        {.caption = "Município", .column = "Cidade", .fit = 45},
        {.caption = "CEP", .column = "CEP", .fit = 45},
        {.caption = "Estado", .column = "Estado", .fit = 45},
        {.caption = "CNPJ", .column = "CNPJ", .fit = 45},
        {.caption = "Inscrição estadual", .column = "InscEst", .fit = 45},
        {.caption = "Datta", .column = "Datta", .fit = 45},
        {.caption = "% Desconto", .column = "Per_desconto", .fit = 45},
        {.caption = "Vr. Carvao", .column = "Vlr_Carvao", .fit = 45},
    });
    // clang-format on
    m_fieldTable.tabOrder().prepend(m_code);

    auto* kilnGroup = new QGroupBox(QStringLiteral("Carvoarias"), editPage);
    kilnGroup->setObjectName(QStringLiteral("GroupBox1"));
    m_kilnNavigator = new forms::DbNavigator(dialogs, kilnGroup);
    m_kilnNavigator->setObjectName(QStringLiteral("DBNavigator2"));
    m_kilnNavigator->setDataset(&m_kilns);
    m_kilnNavigator->setKeyScope(kilnGroup);
    m_kilnGrid = new forms::DbGrid(m_kilns, dialogs, kilnGroup);
    m_kilnGrid->setObjectName(QStringLiteral("DBGrid3"));
    m_kilnGrid->setColumns(kKilnColumns);
    // The width fitColumns returns becomes the minimum, so the kiln columns keep their full width
    // when the window is narrowed.
    m_kilnGrid->setMinimumWidth(m_kilnGrid->fitColumns());
    // A double click picks, so only typing or F2 edits a cell.
    m_kilnGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    // The kiln grid ends the tab chain after the code box and the twelve fields; applyTabOrder has
    // to run after both the prepend and this append to take them in.
    m_fieldTable.tabOrder() << m_kilnGrid;
    m_fieldTable.applyTabOrder();
    auto* kilnLayout = new QVBoxLayout(kilnGroup);
    kilnLayout->addWidget(m_kilnNavigator, 0, Qt::AlignLeft);
    kilnLayout->addWidget(m_kilnGrid);

    m_contractorNavigator = new forms::DbNavigator(dialogs, editPage);
    m_contractorNavigator->setObjectName(QStringLiteral("DBNavigator1"));
    m_contractorNavigator->setDataset(&m_contractors);
    m_contractorNavigator->setKeyScope(fields);
    auto* sairEdit = new QPushButton(QStringLiteral("&Sair"), editPage);
    sairEdit->setObjectName(QStringLiteral("BitBtn2"));
    auto* editLayout = new QVBoxLayout(editPage);
    editLayout->addWidget(fields);
    editLayout->addWidget(kilnGroup, 1);
    auto* editBottom = new QHBoxLayout;
    editBottom->addWidget(m_contractorNavigator);
    editBottom->addStretch();
    editBottom->addWidget(sairEdit);
    editLayout->addLayout(editBottom);
    m_tabs->addTab(editPage, QStringLiteral("Cadastra Empreiteiros"));

    contractorGrid->setMinimumWidth(contractorGrid->fitColumns());
    kilnList->setMinimumWidth(kilnList->fitColumns());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    // The window starts at 640 by 560, or larger when the layout asks for more, but never beyond
    // forms::kLargestWindow.
    resize(sizeHint().expandedTo(QSize(640, 560)).boundedTo(forms::kLargestWindow));

    // A double click on any of the three grids closes the window, which is how a row is picked;
    // closeEvent still decides whether it really closes.
    for (forms::DbGrid* grid : {contractorGrid, kilnList, m_kilnGrid})
        connect(grid, &QAbstractItemView::doubleClicked, this, &QWidget::close);
    connect(sairList, &QPushButton::clicked, this, &QWidget::close);
    connect(sairEdit, &QPushButton::clicked, this, &QWidget::close);

    // The kiln cell being typed is committed first, and if it cannot be, the false is handed back
    // to the navigator.
    m_kilnNavigator->beforeAction = [this](forms::DbNavigator::Button) { return m_kilnGrid->commitEditor(); };
    m_contractorNavigator->beforeAction = [this](forms::DbNavigator::Button) {
        // Kiln edits are committed before any contractor button as well, and a refusal is passed
        // on in the same way.
        if (!m_kilnGrid->commitEditor()) return false;
        // A code typed for a new contractor counts even when the box was not left.
        if (m_contractors.state() == data::DatasetState::Insert && m_code->isModified())
            return forms::guard(m_context.services.dialogs,
                                [this] { contractorcode::leave(m_contractors, m_code->text()); });
        return true;
    };
    // Whatever the button did, the box is refilled from the row now current and the contractor
    // table is put back into edit.
    connect(m_contractorNavigator, &forms::DbNavigator::clicked, this, [this] {
        showCode();
        keepEditing();
    });
    // The box follows the contractor wherever it is moved from, unless the user is typing in it.
    connect(&m_contractors, &data::Dataset::currentChanged, this, [this] {
        // Both focus and the modified flag are checked, so a box that only holds focus is still
        // refilled.
        if (!(m_code->hasFocus() && m_code->isModified())) showCode();
    });
    // FocusFlow reports focus entering and leaving widgets of this window; only the code box is
    // watched.
    forms::FocusFlow& flow = forms::FocusFlow::of(this);
    connect(&flow, &forms::FocusFlow::entered, this, [this](QWidget* widget) {
        if (widget == m_code) codeEntered();
    });
    connect(&flow, &forms::FocusFlow::left, this, [this](QWidget* widget) {
        if (widget == m_code) codeLeft();
    });

    // The same two steps as after each navigator click, so the window opens with the first
    // contractor in edit and its code in the box.
    keepEditing();
    showCode();
}

// The window is deleted on close by WA_DeleteOnClose, so the codes are read from the shared tables
// and never from the window.
bool TFEmpreiteiro::pick(shell::AppContext& context, QWidget* parent, ContractorChoice* choice) {
    auto* window = new TFEmpreiteiro(context, parent);
    shell::execModal(*window);
    if (choice) {
        data::Dataset& contractors = context.dm.TEmpreiteiros();
        data::Dataset& kilns = context.dm.TCarvoaria();
        // An empty table gives an empty code instead of reading a field of no row.
        choice->codigo = contractors.isEmpty() ? QString() : contractors.field("Codigo").asString();
        choice->carvoaria = kilns.isEmpty() ? QString() : kilns.field("Carvoaria").asString();
    }
    return true;
}

// Runs on creation and after every navigator click, so the contractor fields are typed into a row
// in edit; nothing happens when the table is closed or is already editing.
void TFEmpreiteiro::keepEditing() {
    forms::guard(m_context.services.dialogs, [this] {
        if (m_contractors.isOpen() && !m_contractors.isEditing()) m_contractors.edit();
    });
}

// Clearing the modified flag marks the text as the stored code, so beforeAction, saveBeforeClosing
// and the currentChanged handler only treat what is typed afterwards as a new code.
void TFEmpreiteiro::showCode() {
    m_code->setText(m_contractors.isOpen() ? m_contractors.field(QStringLiteral("Codigo")).asString()
                                           : QString());
    m_code->setModified(false);
}

// The text in the box when focus arrives is handed to contractorcode::enter inside guard.
void TFEmpreiteiro::codeEntered() {
    forms::guard(m_context.services.dialogs,
                 [this] { contractorcode::enter(m_contractors, m_code->text()); });
}

// An unknown code, or one that cannot be given to a new contractor, keeps the user in the box.
void TFEmpreiteiro::codeLeft() {
    // Nothing is the result left in place when guard stops before leave returns.
    contractorcode::LeaveResult result = contractorcode::LeaveResult::Nothing;
    const bool done = forms::guard(m_context.services.dialogs,
                                   [&] { result = contractorcode::leave(m_contractors, m_code->text()); });
    // An assigned code is now stored, so the box counts as untouched again and a later save or
    // navigator click does not hand it to leave once more.
    if (result == contractorcode::LeaveResult::Assigned) m_code->setModified(false);
    // Trace: with done true, any result but NotFound returns here; NotFound shows kNotFound and
    // sends the user back; with done false no message is shown here, but the user is still sent
    // back.
    if (done && result != contractorcode::LeaveResult::NotFound) return;
    if (done) m_context.services.dialogs.information(kNotFound);
    // The second tab is shown first because the box cannot take focus while its page is hidden.
    m_tabs->setCurrentIndex(kEditPage);
    forms::FocusFlow::focusQuietly(m_code);
}

// The kiln cell and the focused field are committed before anything is saved; if either refuses,
// false keeps the window open.
bool TFEmpreiteiro::saveBeforeClosing() {
    if (!m_kilnGrid->commitEditor() || !forms::Binding::commitFocused(this)) return false;
    return forms::guard(m_context.services.dialogs, [this] {
        // A new contractor's code typed without leaving the box is handed to leave here, as in the
        // contractor navigator's beforeAction.
        if (m_contractors.state() == data::DatasetState::Insert && m_code->isModified())
            contractorcode::leave(m_contractors, m_code->text());
        // saveContractorAndKiln stores both tables; a failure makes guard return false, so the
        // window stays open.
        saveContractorAndKiln(m_contractors, m_kilns);
    });
}

// Only a successful save lets the window close; an ignored event leaves it on screen with its
// edits in place.
void TFEmpreiteiro::closeEvent(QCloseEvent* event) {
    if (!saveBeforeClosing()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace brasalis::reference
