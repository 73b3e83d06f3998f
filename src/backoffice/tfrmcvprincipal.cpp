/*
 * The settings window for posting charcoal invoices into the back office. It lays out three tabs
 * (connections, back-office parameters, undoing an export), fills every field from the loaded
 * settings and creates a TdtmCvPrincipal data module once a back office is named. Leaving a field
 * passes its text to the module's checkSetting, and each text that passes is kept in m_accepted so
 * Escape can put it back. "Exporta Notas" runs the module's posting with the message list and
 * gauge as its sinks. The undo tab looks up an invoice and clears its export mark, and closing
 * writes every field to Carvao.INI under the company's section.
 */
#include "backoffice/tfrmcvprincipal.h"

#include "common/displaymask.h"
#include "common/inifile.h"
#include "data/tdm.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "forms/window.h"
#include "shell/appcontext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAtomicInt>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace brasalis::backoffice {

namespace {

// Shared by every window: each window takes the next number for its back-office connection name,
// so two open windows register different QSqlDatabase names.
QAtomicInt connectionCounter;

// The update timer's flag: "-1", "True" or a number other than 0 is on; anything else reads as off.
bool isActive(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare("true", Qt::CaseInsensitive) == 0) return true;
    // Examples: "-1" parses as -1 and is on; "0" parses as 0 and is off; "abc" fails to parse and
    // is off; " TRUE " trims to a case-insensitive match and is on.
    bool number = false;
    const int n = t.toInt(&number);
    return number && n != 0;
}

// Keys whose field checks another key's code when left.
QString checkedKey(const QString& key) {
    // Leaving "Transportador" or "Parcela" runs the "Portador" check on the Portador field's text;
    // fieldLeft then stores the left field's own text.
    if (key == "Transportador" || key == "Parcela") return "Portador";
    return key;
}

} // namespace

TfrmCvPrincipal::TfrmCvPrincipal(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context),
      m_loaded(IntegrationSettings::load(context.session.installDir, context.session.companyName)) {
    setObjectName("TfrmCvPrincipal");
    setWindowTitle("Comunicação  Carvão  com a Retaguarda Korda");
    // Closing deletes the window, so the destructor runs right after closeEvent has written the
    // settings file.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("PageControl");

    // Connections.
    auto* databases = new QWidget;
    auto* dbGrid = new QGridLayout(databases);
    // Each caption's letter takes the cursor to its box (and is drawn underlined, not as "&").
    const auto captioned = [](const QString& caption, QWidget* box) {
        auto* label = new QLabel(caption);
        label->setBuddy(box);
        return label;
    };
    QLineEdit* dsn = field("DnsRetaguarda", 0, 420);
    dbGrid->addWidget(captioned("&Retaguarda (Nome do Driver ODBC)", dsn), 0, 0);
    dbGrid->addWidget(dsn, 0, 1);
    QLineEdit* dnsCarvao = field("DnsCarvao", 0, 200);
    dnsCarvao->hide(); // the company's own database is the one chosen at start-up
    QLineEdit* server = field("ServidorCarvao", 0, 200);
    dbGrid->addWidget(captioned("&Carvão (Nome do Servidor)", server), 1, 0);
    dbGrid->addWidget(server, 1, 1, Qt::AlignLeft);
    auto* interval = new QGroupBox("Intervalo de tempo para Atualizações");
    auto* intervalLayout = new QHBoxLayout(interval);
    QLineEdit* every = field("TempoRetaguarda", 6, 70);
    intervalLayout->addWidget(captioned("&Retaguarda", every));
    intervalLayout->addWidget(every);
    intervalLayout->addStretch();
    dbGrid->addWidget(interval, 2, 0, 1, 2);
    dbGrid->setRowStretch(3, 1);
    tabs->addTab(databases, "&Bancos de Dados");

    // Back-office parameters, in two sub-tabs.
    auto* parameters = new QTabWidget;
    auto* general = new QWidget;
    auto* generalLayout = new QHBoxLayout(general);
    // Each row is caption, settings key and maximum length; lengths above 8 get a 140-pixel field,
    // others 70. The grid is returned so a caller can add widgets below the rows.
    auto group = [&](const QString& title, const QList<std::tuple<QString, QString, int>>& rows) {
        auto* box = new QGroupBox(title);
        auto* grid = new QGridLayout(box);
        int row = 0;
        for (const auto& [caption, key, length] : rows) {
            auto* label = new QLabel(caption);
            QLineEdit* edit = field(key, length, length > 8 ? 140 : 70);
            label->setBuddy(edit);
            grid->addWidget(label, row, 0);
            grid->addWidget(edit, row, 1, Qt::AlignLeft);
            ++row;
        }
        grid->setRowStretch(row + 1, 1);
        return std::pair{box, grid};
    };
    auto [gerais, geraisGrid] = group("Gerais", {{"Empresa", "Empresa", 3},
                                                 {"Filial ", "Filial", 6},
                                                 {"Série NF", "Serie", 4},
                                                 {"Forma Neg.", "FormaNeg", 6},
                                                 {"Natureza", "Natureza", 4},
                                                 {"Tic", "Tic", 4},
                                                 {"Comprador", "Comprador", 6},
                                                 {"Vendedor", "Vendedor", 6},
                                                 {"Terr.Venda", "TerrVenda", 6},
                                                 {"Operador", "Operador", 4},
                                                 {"Transportador", "Transportador", 6}});
    Q_UNUSED(geraisGrid);
    auto [financeiro, financeiroGrid] = group("Financeiro", {{"Cat.Credito", "CatCredito", 3},
                                                             {"Portador", "Portador", 6},
                                                             {"Parcela", "Parcela", 6},
                                                             {"Cond. Pgto.", "CondPagto", 3},
                                                             {"Nome Cond. Pgto.", "CondPagtoNome", 3}});
    m_numIgual = new QCheckBox("Nº Financeiro Igual a NF");
    m_numIgual->setObjectName("ckNumIgualNF");
    // The five Financeiro rows fill grid rows 0 to 4, so the checkbox sits in row 5, below them.
    financeiroGrid->addWidget(m_numIgual, 5, 0, 1, 2);
    auto [produtos, produtosGrid] = group("Produtos", {{"Carvão", "ProdutosCodCarvao", 16},
                                                       {"Mudas Eucalipto", "ProdutosCodMuda", 16},
                                                       {"Outro Produto", "ProdutosCodOutro", 16}});
    Q_UNUSED(produtosGrid);
    generalLayout->addWidget(gerais);
    auto* right = new QVBoxLayout;
    right->addWidget(financeiro);
    right->addWidget(produtos);
    generalLayout->addLayout(right);
    parameters->addTab(general, "Geral/Financeiro/Produto");

    auto* fiscal = new QWidget;
    auto* fiscalLayout = new QGridLayout(fiscal);
    m_quadroLF = new QCheckBox("Lança Livro Fiscal");
    m_quadroLF->setObjectName("ckQuadroLF");
    fiscalLayout->addWidget(m_quadroLF, 0, 0);
    auto [impostos, impostosGrid] =
        group("Impostos", {{"Grupo de Impostos p/ Fornec - Pes Fisica", "GrImpostoPF", 6},
                           {"Pes Jurídica", "GrImpostoPJ", 6},
                           {"Codigo de Imposto - PIS", "CodImpostoPis", 6},
                           {"Aliq. PIS", "AliquotaPis", 6},
                           {"COFINS", "CodImpostoCofins", 6},
                           {"Aliq. COFINS", "AliquotaCofins", 6}});
    Q_UNUSED(impostosGrid);
    fiscalLayout->addWidget(impostos, 1, 0);
    auto* accounts = new QGroupBox("Contabilidade");
    auto* accountsGrid = new QGridLayout(accounts);
    m_metaConta = new QCheckBox("Cadastra Conta Vinculada");
    m_metaConta->setObjectName("ckMetaConta");
    accountsGrid->addWidget(m_metaConta, 0, 0, 1, 2);
    // Rows start at 1, under the checkbox. The labels and edits go into m_accountWidgets so
    // setAccountFieldsEnabled can grey them out along with ckMetaConta.
    int accountRow = 1;
    for (const auto& [caption, key] : {std::pair<QString, QString>{"Plano de Contas", "PlanoContas"},
                                       {"Fornecedor - Conta Contábil", "ContaFornec"},
                                       {"Cliente - Conta Contábil", "ContaCliente"}}) {
        auto* label = new QLabel(caption);
        QLineEdit* edit = field(key, 6, 100);
        label->setBuddy(edit);
        accountsGrid->addWidget(label, accountRow, 0);
        accountsGrid->addWidget(edit, accountRow, 1, Qt::AlignLeft);
        m_accountWidgets << label << edit;
        ++accountRow;
    }
    accountsGrid->setRowStretch(accountRow, 1);
    fiscalLayout->addWidget(accounts, 1, 1);
    parameters->addTab(fiscal, "Fiscal/Impostos/Contabilidade");
    tabs->addTab(parameters, "&Parâmetros Korda");

    // Putting a posted invoice back to not exported.
    auto* undo = new QWidget;
    auto* undoGrid = new QGridLayout(undo);
    m_fato = new QComboBox;
    m_fato->setObjectName("cbFato");
    // The chosen text is passed as the invoice kind ("fato") to the module's findInvoice.
    m_fato->addItems({"EF", "SC"});
    m_number = new QLineEdit;
    m_number->setObjectName("edNumNF");
    m_number->setFixedWidth(110);
    auto* fatoLabel = new QLabel("Fato");
    fatoLabel->setBuddy(m_fato);
    auto* numberLabel = new QLabel("Num Nota Fiscal");
    numberLabel->setBuddy(m_number);
    undoGrid->addWidget(fatoLabel, 0, 0);
    undoGrid->addWidget(m_fato, 0, 1, Qt::AlignLeft);
    undoGrid->addWidget(numberLabel, 1, 0);
    undoGrid->addWidget(m_number, 1, 1, Qt::AlignLeft);
    auto shown = [&](const QString& caption, const char* name, int row) {
        auto* value = new QLabel;
        value->setObjectName(name);
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setMinimumWidth(110);
        undoGrid->addWidget(new QLabel(caption), row, 0);
        undoGrid->addWidget(value, row, 1, Qt::AlignLeft);
        return value;
    };
    m_foundNumber = shown("Número:", "lbNumero", 2);
    m_foundSerie = shown("Série:", "lbSerie", 3);
    m_foundDate = shown("Data:", "lbData", 4);
    m_foundTotal = shown("Total:", "lbTotal", 5);
    m_foundExported = shown("Exportado Em:", "lbExportado", 6);
    m_undo = new QPushButton("Volta data de Exportação da Nota");
    m_undo->setObjectName("btVolta");
    // Stays disabled until findInvoice has shown an invoice, so there is nothing to undo before a
    // lookup.
    m_undo->setEnabled(false);
    undoGrid->addWidget(m_undo, 7, 0, 1, 2, Qt::AlignLeft);
    auto* about = new QLabel("Este procedimento volta o estatus da NF que já foi\n"
                             "integrada no korda para não integrada, possibilitando\n"
                             "exportá-la novamente para o Korda.");
    auto* warning = new QLabel("ATENÇÃO:\n"
                               "A NF deverá ser excluida primeiro no sistema Korda, caso contrário o\n"
                               "procedimento de EXPORTAÇÃO  DE NOTAS  verificará a existência\n"
                               "da NF no Korda e não exportará a NF desejada novamente, gerando\n"
                               "erro de exprtação.");
    warning->setStyleSheet("color: #a00000;");
    undoGrid->addWidget(about, 0, 2, 3, 1, Qt::AlignTop);
    undoGrid->addWidget(warning, 3, 2, 5, 1, Qt::AlignTop);
    undoGrid->setColumnStretch(2, 1);
    undoGrid->setRowStretch(8, 1);
    tabs->addTab(undo, "&Muda Situação NF Integrada");

    // Messages of the run.
    m_messages = new QListWidget(this);
    m_messages->setObjectName("lbMensagens");
    m_messages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_messages->setMinimumHeight(130);
    m_gauge = new QProgressBar(this);
    m_gauge->setObjectName("Gauge");
    // A 0..1 range shows an empty bar before any run; the progress sink sets the real maximum
    // later.
    m_gauge->setRange(0, 1);
    m_gauge->setValue(0);
    m_export = new QPushButton("Exporta Notas", this);
    m_export->setObjectName("btExporta");
    m_export->setDefault(true);
    auto* quit = new QPushButton("&Sair", this);
    quit->setObjectName("btSair");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(quit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(new QLabel("Mensagens ", this));
    layout->addWidget(m_messages, 1);
    layout->addWidget(m_gauge);
    layout->addLayout(buttons);

    // The settings as read.
    // A longer value than the field takes is shown whole, not cut (closing writes the field back).
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        const QString text = m_loaded.value(it.key());
        if (text.size() > it.value()->maxLength()) it.value()->setMaxLength(int(text.size()));
        it.value()->setText(text);
        // m_accepted starts as the file's values, so Escape before any check leaves every field as
        // it was loaded.
        m_accepted.insert(it.key(), text);
    }
    // The update-timer flag has no widget; it is only read here and written back by fieldValues
    // and closeEvent.
    m_timerActive = isActive(m_loaded.value("TempoRetaguardaAtivo"));
    m_quadroLF->setChecked(m_loaded.trimmed("QuadroLF") == "1");
    m_numIgual->setChecked(m_loaded.trimmed("NumIitIgualNF") == "1");
    // QuadroLF and NumIitIgualNF are on only for exactly "1", but FlagMetaConta is on unless it is
    // exactly "N", so a missing or empty value counts as on.
    m_metaConta->setChecked(m_loaded.trimmed("FlagMetaConta") != "N");
    setAccountFieldsEnabled(m_metaConta->isChecked());

    // A toggle reaches the module's current settings only if a module exists; a module created
    // later gets the box's state through fieldValues.
    connect(m_quadroLF, &QCheckBox::toggled, this, [this](bool on) {
        if (m_module) m_module->current().setValue("QuadroLF", on ? "1" : "0");
    });
    connect(m_numIgual, &QCheckBox::toggled, this, [this](bool on) {
        if (m_module) m_module->current().setValue("NumIitIgualNF", on ? "1" : "0");
    });
    connect(m_metaConta, &QCheckBox::toggled, this, [this](bool on) {
        setAccountFieldsEnabled(on);
        if (m_module) m_module->current().setValue("FlagMetaConta", on ? "S" : "N");
    });
    connect(m_export, &QPushButton::clicked, this, &TfrmCvPrincipal::exportaNotas);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    connect(m_undo, &QPushButton::clicked, this, &TfrmCvPrincipal::clearExportMark);
    // FocusFlow reports the widget that lost focus, and fieldLeft checks it.
    connect(&forms::FocusFlow::of(this), &forms::FocusFlow::left, this,
            [this](QWidget* widget, QWidget*) { fieldLeft(widget); });
    forms::FocusFlow::followProgram();
    // Escape first restores each field to its last accepted text and then closes, so the rejected
    // texts are not saved.
    forms::onWindowKey(this, QKeySequence(Qt::Key_Escape), [this] { dropAndClose(); });
    forms::onWindowKey(this, QKeySequence(Qt::Key_Return), [this] { enterPressed(); });

    setMinimumSize(760, 600);
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    // Without a back office named yet the window opens to have one typed; "Exporta Notas" tells.
    if (!m_loaded.trimmed("DnsRetaguarda").isEmpty()) createDataModule();
}

TfrmCvPrincipal::~TfrmCvPrincipal() {
    // The module holds a handle to the same connection, so it is destroyed before removeDatabase;
    // Qt warns when a connection is removed while a handle still uses it.
    m_module.reset();
    if (!m_connection.isEmpty() && QSqlDatabase::contains(m_connection)) {
        // Passing false fetches the connection without opening it just to close it.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// Registers each edit in m_fields by its settings key. The load loop, fieldValues, fieldLeft and
// dropAndClose all reach the fields through this map; a maxLength of 0 keeps QLineEdit's default
// limit.
QLineEdit* TfrmCvPrincipal::field(const QString& key, int maxLength, int width) {
    auto* e = new QLineEdit(this);
    e->setObjectName("ed" + key);
    if (maxLength > 0) e->setMaxLength(maxLength);
    e->setFixedWidth(width);
    m_fields.insert(key, e);
    return e;
}

void TfrmCvPrincipal::setAccountFieldsEnabled(bool enabled) {
    for (QWidget* w : m_accountWidgets)
        w->setEnabled(enabled);
}

IntegrationSettings TfrmCvPrincipal::fieldValues() const {
    // Starting from m_loaded keeps every value that has no field here, such as the login, and then
    // the field texts and the four flags override it.
    IntegrationSettings s = m_loaded;
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        s.setValue(it.key(), it.value()->text());
    // "-1" for on matches what isActive reads back.
    s.setValue("TempoRetaguardaAtivo", m_timerActive ? "-1" : "0");
    s.setValue("QuadroLF", m_quadroLF->isChecked() ? "1" : "0");
    s.setValue("NumIitIgualNF", m_numIgual->isChecked() ? "1" : "0");
    s.setValue("FlagMetaConta", m_metaConta->isChecked() ? "S" : "N");
    return s;
}

void TfrmCvPrincipal::createDataModule() {
    platform::Dialogs& dialogs = m_context.services.dialogs;
    forms::guard(dialogs, [&] {
        // The name is made once per window and reused each time the module is created again.
        if (m_connection.isEmpty())
            m_connection = QString("backoffice-window-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
        const IntegrationSettings values = fieldValues();
        // If this or anything later throws, the guard ends the lambda before the final move, so
        // m_module stays as it was.
        QSqlDatabase bo =
            openBackOffice(values.value("DnsRetaguarda"), values.user, values.password, m_connection);
        auto module = std::make_unique<TdtmCvPrincipal>(
            m_context.dm.database(), bo, values, m_context.session.installDir, m_context.services.clock);
        // Company and branch are checked at creation only when the update timer is on. A failure
        // is only shown, and the module is still kept.
        if (m_timerActive) {
            const QString problem = module->checkCompanyAndBranch();
            if (!problem.isEmpty()) dialogs.error(problem);
        }
        module->determineLinkedAccountMode();
        // repaint rather than update, so each line is drawn while the run, which executes
        // synchronously, keeps the event loop busy.
        module->setMessageSink([this](const QString& line) {
            m_messages->addItem(line);
            m_messages->scrollToBottom();
            m_messages->repaint();
        });
        module->setProgress([this](int value, int maximum) {
            // A maximum of 0 (an empty selection) becomes 1, because QProgressBar with a 0..0
            // range shows a busy indicator instead of a bar.
            m_gauge->setRange(0, std::max(1, maximum));
            m_gauge->setValue(value);
            m_gauge->repaint();
        });
        m_module = std::move(module);
    });
}

void TfrmCvPrincipal::fieldLeft(QWidget* widget) {
    // The invoice number is not a setting: leaving it with text looks up the invoice, and leaving
    // it empty does nothing.
    if (widget == m_number) {
        if (!m_number->text().trimmed().isEmpty()) findInvoice();
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit) return;
    const QString key = m_fields.key(edit);
    if (key.isEmpty()) return;
    // Without a module nothing can be checked against the back office, so the text is accepted as
    // typed.
    if (!m_module) {
        m_accepted.insert(key, edit->text());
        return;
    }
    // Example: leaving "Parcela" checks "Portador". checkSetting stores only the checked key's
    // text, so on a pass Parcela's own text is set here.
    const QString checked = checkedKey(key);
    QString message;
    const bool done = forms::guard(m_context.services.dialogs, [&] {
        message = m_module->checkSetting(checked, m_fields.value(checked)->text(),
                                         m_fields.value("Empresa")->text());
    });
    // When the check throws, the guard has already reported it; the field is neither accepted nor
    // given back the cursor.
    if (!done) return;
    if (message.isEmpty()) {
        if (checked != key) m_module->current().setValue(key, edit->text());
        m_accepted.insert(key, edit->text());
        return;
    }
    m_context.services.dialogs.error(message);
    // The two tax codes only tell.
    if (checked != "CodImpostoPis" && checked != "CodImpostoCofins") forms::FocusFlow::focusQuietly(edit);
}

void TfrmCvPrincipal::dropAndClose() {
    // Only the fields whose text differs from the last accepted one are reset; closeEvent then
    // writes these texts.
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        if (it.value()->text() != m_accepted.value(it.key())) it.value()->setText(m_accepted.value(it.key()));
    close();
}

void TfrmCvPrincipal::enterPressed() {
    QWidget* focused = QApplication::focusWidget();
    if (auto* button = qobject_cast<QAbstractButton*>(focused)) {
        if (button->isEnabled()) button->click();
        return;
    }
    // Leaving the field checks it; a refused code keeps the cursor there.
    focusNextChild();
}

void TfrmCvPrincipal::exportaNotas() {
    // A first press without a module tries to connect using the fields as they are now, so a back
    // office typed after opening is used. If that fails too, nothing runs.
    if (!m_module) createDataModule();
    if (!m_module) return;
    // The button is disabled during the run so a second click cannot start another one. Because
    // guard returns even when the run throws, the button is always enabled again.
    m_export->setEnabled(false);
    forms::guard(m_context.services.dialogs, [&] { m_module->ExportaNotas(); });
    m_export->setEnabled(true);
}

void TfrmCvPrincipal::findInvoice() {
    platform::Dialogs& dialogs = m_context.services.dialogs;
    // Disabled before the lookup, so a missing module, a failed lookup or an unknown number leaves
    // no invoice to undo.
    m_undo->setEnabled(false);
    std::optional<FoundInvoice> found;
    if (!m_module) return;
    if (!forms::guard(dialogs,
                      [&] { found = m_module->findInvoice(m_fato->currentText(), m_number->text()); }))
        return;
    // Kept even when empty, so clearExportMark sees no invoice after a failed search.
    m_found = found;
    if (!found) {
        for (QLabel* l : {m_foundNumber, m_foundSerie, m_foundDate, m_foundTotal, m_foundExported})
            l->clear();
        dialogs.error("Não Foi Possível encontrar esta NF");
        forms::FocusFlow::focusQuietly(m_number);
        return;
    }
    m_foundNumber->setText(QString::number(found->nroNfe));
    m_foundSerie->setText(found->serie);
    m_foundDate->setText(found->datNfe.toString("dd/MM/yyyy"));
    m_foundTotal->setText(common::formatDisplayMask("###,###,##0.00", found->vlrTotal));
    // An invoice never exported has no valid date and shows a blank.
    m_foundExported->setText(found->datExportacao.isValid() ? found->datExportacao.toString("dd/MM/yyyy")
                                                            : QString());
    m_undo->setEnabled(true);
}

void TfrmCvPrincipal::clearExportMark() {
    platform::Dialogs& dialogs = m_context.services.dialogs;
    if (!m_found || !m_module) return;
    // Whether or not the user confirms, or the update succeeds, the button is disabled afterwards,
    // so another undo needs a new lookup.
    if (dialogs.question("Confirma Voltar Nota para não Exportada?")) {
        if (m_module->clearExportMark(*m_found))
            m_foundExported->clear();
        else
            dialogs.error("Não consegui atualizar a NF");
    }
    m_undo->setEnabled(false);
}

void TfrmCvPrincipal::closeEvent(QCloseEvent* event) {
    // Every field goes back to the settings file, checked or not.
    common::IniFile ini;
    // The file is looked up in the installation folder whatever the case of its name.
    const QString path = common::findFileCaseInsensitive(m_context.session.installDir, "Carvao.INI");
    ini.load(path);
    fieldValues().write(ini, m_context.session.companyName);
    ini.setValue(m_context.session.companyName, "TempoRetaguardaAtivo", m_timerActive ? "-1" : "0");
    // A failed save is only reported; the window still closes and the typed values are lost.
    if (!ini.save()) m_context.services.dialogs.error(QString("Não foi possível gravar %1.").arg(path));
    event->accept();
}

} // namespace brasalis::backoffice
