#include "reference/tfempreiteiro.h"

#include "data/datasetmodel.h"
#include "data/tdm.h"
#include "reference/listwindow.h"
#include "forms/binding.h"
#include "forms/navigator.h"
#include "shell/windowregistry.h"

#include <QLineEdit>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace brasalis::reference {

namespace contractorcode {

void enter(data::Dataset& contractors, const QString& text) {
    if (contractors.isEditing() && !text.trimmed().isEmpty()) contractors.post();
}

LeaveResult leave(data::Dataset& contractors, const QString& text) {
    if (contractors.state() == data::DatasetState::Insert) {
        contractors.field(QStringLiteral("Codigo")).setAsString(text);
        return LeaveResult::Assigned;
    }
    const QString code = text.trimmed();
    if (code.isEmpty()) return LeaveResult::Nothing;
    // Leaving the box on the contractor already shown keeps the kiln the user stands on.
    if (!contractors.isEmpty() && contractors.field(QStringLiteral("Codigo")).asString().trimmed() == code)
        return LeaveResult::Found;
    return contractors.locate({QStringLiteral("Codigo")}, {code}) ? LeaveResult::Found
                                                                  : LeaveResult::NotFound;
}

} // namespace contractorcode

namespace {

const QString kNotFound = QStringLiteral("Empreiteiro nao Encontrado ");

const QList<GridColumn> kKilnColumns{{"Carvoaria", QStringLiteral("Nº Carvoaria")},
                                     {"NomeCarvoaria", QStringLiteral("Nome Carvoaria")},
                                     {"Cidade_destino", QStringLiteral("Cidade Destino")},
                                     {"Vlr_Frete", QStringLiteral("Preço do Frete")}};

// The lists of the first tab only show and pick.
void makeReadOnly(DbGrid* grid) {
    grid->setReadOnlyColumns(grid->datasetModel()->columns());
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// Focus moves caused by a message box or a popup are not the user entering or leaving the box.
bool userMove(const QEvent* event) {
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

TFEmpreiteiro::TFEmpreiteiro(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_contractors(context.dm.TEmpreiteiros()),
      m_kilns(context.dm.TCarvoaria()) {
    setObjectName(QStringLiteral("TFEmpreiteiro"));
    setWindowTitle(QStringLiteral("Empreiteiros"));
    setAttribute(Qt::WA_DeleteOnClose);
    platform::Dialogs& dialogs = context.services.dialogs;

    // Reopened so that the lists show what other workstations saved.
    run([this] {
        m_kilns.close();
        m_contractors.close();
        m_contractors.open();
        m_kilns.open();
    });

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));

    // "Empreiteiros": the lists to pick from.
    auto* listPage = new QWidget;
    listPage->setObjectName(QStringLiteral("TabEmpreiteiros"));
    auto* contractorGrid = new DbGrid(m_contractors, dialogs, listPage);
    contractorGrid->setObjectName(QStringLiteral("DBGrid1"));
    contractorGrid->setColumns({{"NomeReduzido", QStringLiteral("Nome do Empreiteiro")},
                                {"Vlr_Bonus", QStringLiteral("Bônus")},
                                {"Vlr_Carvao", QStringLiteral("Preço do Carvão")}});
    makeReadOnly(contractorGrid);
    auto* kilnList = new DbGrid(m_kilns, dialogs, listPage);
    kilnList->setObjectName(QStringLiteral("DBGrid2"));
    kilnList->setColumns(kKilnColumns);
    makeReadOnly(kilnList);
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
    auto* form = new QFormLayout;
    m_code = new QLineEdit(editPage);
    m_code->setObjectName(QStringLiteral("Codigo"));
    m_code->setMaxLength(6);
    m_code->installEventFilter(this);
    form->addRow(QStringLiteral("Codigo"), m_code);
    const QList<QPair<QString, QString>> bound{
        {"Nome", QStringLiteral("Nome do Empreiteiro")},
        {"NomeReduzido", QStringLiteral("Apelido")},
        {"Endereco", QStringLiteral("Endereço")},
        {"Bairro", QStringLiteral("Bairro")},
        {"Cidade", QStringLiteral("Município")},
        {"CEP", QStringLiteral("CEP")},
        {"Estado", QStringLiteral("Estado")},
        {"CNPJ", QStringLiteral("CNPJ")},
        {"InscEst", QStringLiteral("Inscrição estadual")},
        {"Datta", QStringLiteral("Datta")},
        {"Per_desconto", QStringLiteral("% Desconto")},
        {"Vlr_Carvao", QStringLiteral("Vr. Carvao")},
    };
    QWidget* previous = m_code;
    for (const auto& [field, label] : bound) {
        auto* edit = new QLineEdit(editPage);
        edit->setObjectName(field);
        m_fields << new forms::FieldEdit(edit, m_contractors, field, dialogs);
        form->addRow(label, edit);
        setTabOrder(previous, edit);
        previous = edit;
    }

    auto* kilnGroup = new QGroupBox(QStringLiteral("Carvoarias"), editPage);
    kilnGroup->setObjectName(QStringLiteral("GroupBox1"));
    m_kilnNavigator = new forms::DbNavigator(dialogs, kilnGroup);
    m_kilnNavigator->setObjectName(QStringLiteral("DBNavigator2"));
    m_kilnNavigator->setDataset(&m_kilns);
    auto* kilnGrid = new DbGrid(m_kilns, dialogs, kilnGroup);
    kilnGrid->setObjectName(QStringLiteral("DBGrid3"));
    kilnGrid->setColumns(kKilnColumns);
    // A double click picks, so only typing or F2 edits a cell.
    kilnGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setTabOrder(previous, kilnGrid);
    auto* kilnLayout = new QVBoxLayout(kilnGroup);
    kilnLayout->addWidget(m_kilnNavigator);
    kilnLayout->addWidget(kilnGrid);

    m_contractorNavigator = new forms::DbNavigator(dialogs, editPage);
    m_contractorNavigator->setObjectName(QStringLiteral("DBNavigator1"));
    m_contractorNavigator->setDataset(&m_contractors);
    auto* sairEdit = new QPushButton(QStringLiteral("&Sair"), editPage);
    sairEdit->setObjectName(QStringLiteral("BitBtn2"));
    auto* editLayout = new QVBoxLayout(editPage);
    editLayout->addLayout(form);
    editLayout->addWidget(kilnGroup, 1);
    auto* editBottom = new QHBoxLayout;
    editBottom->addWidget(m_contractorNavigator);
    editBottom->addStretch();
    editBottom->addWidget(sairEdit);
    editLayout->addLayout(editBottom);
    m_tabs->addTab(editPage, QStringLiteral("Cadastra Empreiteiros"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    resize(640, 560);

    m_grids = {contractorGrid, kilnList, kilnGrid};
    contractorGrid->installEventFilter(this);
    kilnList->installEventFilter(this);
    for (DbGrid* grid : m_grids)
        connect(grid, &QAbstractItemView::doubleClicked, this, &QWidget::close);
    connect(sairList, &QPushButton::clicked, this, &QWidget::close);
    connect(sairEdit, &QPushButton::clicked, this, &QWidget::close);

    m_kilnNavigator->beforeAction = [kilnGrid](forms::DbNavigator::Button) {
        kilnGrid->finishEditing(true);
        return true;
    };
    m_contractorNavigator->beforeAction = [this, kilnGrid](forms::DbNavigator::Button) {
        kilnGrid->finishEditing(true);
        // A code typed for a new contractor counts even when the box was not left.
        if (m_contractors.state() == data::DatasetState::Insert && m_code->isModified())
            return run([this] { contractorcode::leave(m_contractors, m_code->text()); });
        return true;
    };
    connect(m_contractorNavigator, &forms::DbNavigator::clicked, this, [this] {
        showCode();
        keepEditing();
    });
    // The box follows the contractor wherever it is moved from, unless the user is typing in it.
    connect(&m_contractors, &data::Dataset::currentChanged, this, [this] {
        if (!(m_code->hasFocus() && m_code->isModified())) showCode();
    });
}

TFEmpreiteiro::~TFEmpreiteiro() {
    // The grids follow the application's focus; a grid half destroyed must not hear of it.
    for (DbGrid* grid : m_grids)
        disconnect(qApp, nullptr, grid, nullptr);
}

bool TFEmpreiteiro::pick(shell::AppContext& context, QWidget* parent, ContractorChoice* choice) {
    auto* window = new TFEmpreiteiro(context, parent);
    shell::execModal(*window);
    if (choice) {
        data::Dataset& contractors = context.dm.TEmpreiteiros();
        data::Dataset& kilns = context.dm.TCarvoaria();
        choice->codigo = contractors.isEmpty() ? QString() : contractors.field("Codigo").asString();
        choice->carvoaria = kilns.isEmpty() ? QString() : kilns.field("Carvoaria").asString();
    }
    return true;
}

bool TFEmpreiteiro::run(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const data::DataError& e) {
        m_context.services.dialogs.error(e.message());
    } catch (const data::Abort&) {
        // The table event has shown its own message.
    }
    return false;
}

void TFEmpreiteiro::keepEditing() {
    run([this] {
        if (m_contractors.isOpen() && !m_contractors.isEditing()) m_contractors.edit();
    });
}

void TFEmpreiteiro::showCode() {
    m_code->setText(m_contractors.isOpen() ? m_contractors.field(QStringLiteral("Codigo")).asString()
                                           : QString());
    m_code->setModified(false);
}

void TFEmpreiteiro::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_activated) return;
    m_activated = true;
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    m_tabs->setCurrentIndex(0);
    keepEditing();
    showCode();
}

void TFEmpreiteiro::codeEntered() {
    run([this] { contractorcode::enter(m_contractors, m_code->text()); });
}

void TFEmpreiteiro::codeLeft() {
    contractorcode::LeaveResult result = contractorcode::LeaveResult::Nothing;
    const bool done = run([&] { result = contractorcode::leave(m_contractors, m_code->text()); });
    if (result == contractorcode::LeaveResult::Assigned) m_code->setModified(false);
    if (done && result != contractorcode::LeaveResult::NotFound) return;
    if (done) m_context.services.dialogs.information(kNotFound);
    QTimer::singleShot(0, m_code, [this] {
        m_tabs->setCurrentWidget(m_code->parentWidget());
        m_code->setFocus(Qt::OtherFocusReason);
    });
}

bool TFEmpreiteiro::eventFilter(QObject* watched, QEvent* event) {
    // The pick lists neither insert nor cancel rows from the keyboard.
    if (event->type() == QEvent::KeyPress && watched != m_code && watched != m_grids.last()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert || key == Qt::Key_Escape) return true;
    }
    // Closing is not leaving the box.
    if (watched == m_code && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        userMove(event) && !m_closing) {
        if (event->type() == QEvent::FocusIn)
            codeEntered();
        else
            codeLeft();
    }
    return QWidget::eventFilter(watched, event);
}

bool TFEmpreiteiro::saveBeforeClosing() {
    m_grids.last()->finishEditing(true);
    for (forms::FieldEdit* field : m_fields)
        if (!field->commit()) return false;
    return run([this] {
        if (m_contractors.state() == data::DatasetState::Insert && m_code->isModified())
            contractorcode::leave(m_contractors, m_code->text());
        // Kiln first, then the contractor; an untouched new row is dropped rather than refused.
        m_kilns.checkBrowseMode();
        const bool onKiln = !m_kilns.isEmpty();
        const QVariantList kiln =
            onKiln ? QVariantList{m_kilns.value("Carvoaria"), m_kilns.value("NomeCarvoaria")}
                   : QVariantList{};
        m_contractors.checkBrowseMode();
        // Saving rereads the kilns; the caller takes the one the user stood on.
        if (onKiln) m_kilns.locate({"Carvoaria", "NomeCarvoaria"}, kiln);
    });
}

void TFEmpreiteiro::closeEvent(QCloseEvent* event) {
    if (!saveBeforeClosing()) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
}

} // namespace brasalis::reference
