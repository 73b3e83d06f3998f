/*
 * A window that selects entries by period, state, order, an optional single class and an
 * authorization type, lists them in a read-only grid, and writes them as an XML file for Siam.
 * select() must run before exportFile(). select() fills m_rows. exportFile() turns those rows and
 * the company data into lines, writes the file, then reads it back into the second tab. The state
 * list and the company fields are reloaded each time the window is activated, so changes made in
 * other windows show up.
 */
#include "environment/windows/tfexportsiam.h"

#include "common/conversion.h"
#include "common/displaymask.h"
#include "common/editmask.h"
#include "common/textencoding.h"
#include "data/database.h"
#include "data/tdm.h"
#include "forms/guard.h"
#include "forms/window.h"
#include "shell/appcontext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace brasalis::environment {

namespace {

// Returns the trimmed text of the first column of every row, in query order. It is used for state
// codes and class names.
QStringList firstColumn(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q = data::exec(db, sql);
    QStringList list;
    while (q.next())
        list << q.value(0).toString().trimmed();
    return list;
}

// A cell as the grid shows it: dates without their midnight time, numbers as stored.
QString cellText(const QVariant& value, const QString& column) {
    // A column is treated as a date only by its "Dat_" prefix, in any case. A value that does not
    // convert gives an empty cell.
    if (column.startsWith("Dat_", Qt::CaseInsensitive)) {
        const QDateTime when = data::fromDbDateTime(value);
        return when.isValid() ? when.toString("dd/MM/yyyy") : QString();
    }
    // Doubles go through common::formatFloat. Every other type shows as trimmed text.
    if (value.typeId() == QMetaType::Double) return common::formatFloat(value.toDouble());
    return value.toString().trimmed();
}

} // namespace

TFExportSiam::TFExportSiam(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context) {
    setObjectName("TFExportSiam");
    setWindowTitle("Exporta Dados para o Siam no formato XML");
    // The window is deleted when it closes, and the selected rows go with it.
    setAttribute(Qt::WA_DeleteOnClose);

    m_tabs = new QTabWidget(this);
    auto* selectionTab = new QWidget;
    selectionTab->setObjectName("GeraArquivo");
    auto* fileTab = new QWidget;
    fileTab->setObjectName("MostraArquivo");
    m_tabs->addTab(selectionTab, "Gera Arquivo para Siam");
    // Tab 0 holds the selection and tab 1 the generated file. exportFile switches to index 1 by
    // number.
    m_tabs->addTab(fileTab, "Mostra Arquivo Gerado");

    // Period.
    const QString mask = common::toQtInputMask("!99/99/9900;1; ");
    auto* period = new QGroupBox("Periodo", selectionTab);
    m_from = new QLineEdit(period);
    m_from->setObjectName("DataIni");
    m_to = new QLineEdit(period);
    m_to->setObjectName("DataFim");
    for (QLineEdit* edit : {m_from, m_to}) {
        // Both boxes share one converted mask. select() strips its '/' separators to detect an
        // empty box.
        edit->setInputMask(mask);
        edit->setFixedWidth(90);
    }
    auto* periodLayout = new QHBoxLayout(period);
    periodLayout->addWidget(m_from);
    periodLayout->addWidget(new QLabel("a", period));
    periodLayout->addWidget(m_to);
    period->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    auto* selectButton = new QPushButton("Selecionar", selectionTab);
    selectButton->setObjectName("Selecionar");
    connect(selectButton, &QPushButton::clicked, this, &TFExportSiam::select);

    auto* ufBox = new QGroupBox("UF", selectionTab);
    m_uf = new QComboBox(ufBox);
    m_uf->setObjectName("UF");
    // Filled by refreshStates from the uf table, not through a lease, so picking a state here
    // moves no shared table.
    m_uf->setMinimumWidth(70);
    (new QHBoxLayout(ufBox))->addWidget(m_uf);

    auto* order = new QGroupBox("Ordem", selectionTab);
    m_byInvoice = new QRadioButton("NFE", order);
    m_byInvoice->setObjectName("OrdemNfe");
    m_byGuide = new QRadioButton("Guia", order);
    m_byGuide->setObjectName("OrdemGuia");
    // NFE is the default order. select() sends Guia only when that button is checked.
    m_byInvoice->setChecked(true);
    auto* orderLayout = new QHBoxLayout(order);
    orderLayout->addWidget(m_byInvoice);
    orderLayout->addWidget(m_byGuide);

    m_oneClass = new QCheckBox("Seleciona só uma essência", selectionTab);
    m_oneClass->setObjectName("UmaEssencia");
    m_class = new QComboBox(selectionTab);
    m_class->setObjectName("Classe");
    m_class->setMinimumWidth(160);
    // Hidden until the check box is ticked. select() ignores its text while the box is unticked.
    m_class->hide();
    connect(m_oneClass, &QCheckBox::toggled, this, [this](bool checked) {
        if (!checked) {
            m_class->hide();
            return;
        }
        forms::guard(m_context.services.dialogs, [this] {
            // Reread, and shown on the class the shared class table stands on.
            data::TableLease classes = m_context.dm.lease("Classe");
            classes.refresh();
            // When the shared table has no rows, the box's previous choice is kept. If that text
            // is not in the reloaded list, findText gives -1 and max() falls back to index 0, the
            // first class.
            const QString current = classes->isEmpty() ? m_class->currentText()
                                                       : classes->field("DES_CLASSE").asString().trimmed();
            m_class->clear();
            m_class->addItems(
                firstColumn(m_context.dm.database(), "SELECT DES_CLASSE FROM classe ORDER BY DES_CLASSE"));
            m_class->setCurrentIndex(std::max(0, m_class->findText(current)));
        });
        m_class->show();
    });

    auto* authorization = new QGroupBox("Tipo Autorização", selectionTab);
    m_authorization = new QComboBox(authorization);
    m_authorization->setObjectName("TipoAutorizacao");
    // Editable, and no items are added here, so the user types the type. The current text goes
    // into the selection as it is.
    m_authorization->setEditable(true);
    m_authorization->setMinimumWidth(120);
    (new QHBoxLayout(authorization))->addWidget(m_authorization);

    auto* exportButton = new QPushButton("Gera Arquivo", selectionTab);
    exportButton->setObjectName("GeraArquivoBtn");
    connect(exportButton, &QPushButton::clicked, this, &TFExportSiam::exportFile);

    auto* rowsBox = new QGroupBox("Visualiza Dados Selecionados", selectionTab);
    // The column titles come from siamGridColumns(), and showRows walks the same list, so each row
    // has exactly as many cells as the model has columns.
    m_model = new QStandardItemModel(0, siamGridColumns().size(), this);
    QStringList titles;
    for (const SiamColumn& column : siamGridColumns())
        titles << column.title;
    m_model->setHorizontalHeaderLabels(titles);
    m_grid = new QTableView(rowsBox);
    m_grid->setObjectName("Grade");
    m_grid->setModel(m_model);
    // The grid is read-only, and rows are selected whole.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_grid->verticalHeader()->hide();
    (new QVBoxLayout(rowsBox))->addWidget(m_grid);

    m_companyName = new QLineEdit(selectionTab);
    m_companyName->setObjectName("NomEmpresa");
    m_companyTaxpayer = new QLineEdit(selectionTab);
    m_companyTaxpayer->setObjectName("CicEmpresa");
    for (QLineEdit* edit : {m_companyName, m_companyTaxpayer}) {
        edit->setReadOnly(true);
        // The company name and taxpayer number are for display only and take no focus, so Tab
        // skips them.
        edit->setFocusPolicy(Qt::NoFocus);
    }
    m_companyTaxpayer->setFixedWidth(160);

    auto* firstRow = new QHBoxLayout;
    firstRow->addWidget(period);
    firstRow->addWidget(selectButton, 0, Qt::AlignBottom);
    firstRow->addWidget(ufBox);
    firstRow->addWidget(order);
    firstRow->addStretch();
    auto* secondRow = new QHBoxLayout;
    secondRow->addWidget(m_oneClass);
    secondRow->addWidget(m_class);
    secondRow->addWidget(authorization);
    secondRow->addStretch();
    secondRow->addWidget(exportButton, 0, Qt::AlignBottom);
    auto* companyRow = new QHBoxLayout;
    companyRow->addWidget(m_companyName, 1);
    companyRow->addWidget(m_companyTaxpayer);
    auto* selectionLayout = new QVBoxLayout(selectionTab);
    selectionLayout->addLayout(firstRow);
    selectionLayout->addLayout(secondRow);
    selectionLayout->addWidget(rowsBox, 1);
    selectionLayout->addLayout(companyRow);

    m_file = new QPlainTextEdit(fileTab);
    m_file->setObjectName("ArquivoGerado");
    m_file->setReadOnly(true);
    m_file->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-width font and no wrapping keep the file's lines as they were written.
    m_file->setFont(QFont("Liberation Mono", 9));
    (new QVBoxLayout(fileTab))->addWidget(m_file);

    auto* quit = new QPushButton("&Sair", this);
    quit->setObjectName("Sair");
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    // The tab chain follows the selection tab's controls in visual order and ends on the quit
    // button.
    setTabOrder(m_from, m_to);
    setTabOrder(m_to, selectButton);
    setTabOrder(selectButton, m_uf);
    setTabOrder(m_uf, m_byInvoice);
    setTabOrder(m_byInvoice, m_byGuide);
    setTabOrder(m_byGuide, m_oneClass);
    setTabOrder(m_oneClass, m_class);
    setTabOrder(m_class, m_authorization);
    setTabOrder(m_authorization, exportButton);
    setTabOrder(exportButton, m_grid);
    setTabOrder(m_grid, quit);

    // Enter selects, wherever the cursor stands; on a button it presses that button.
    forms::onWindowKey(this, QKeySequence(Qt::Key_Return), [this] {
        // When the focused button is disabled, Enter does nothing instead of selecting.
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget())) {
            if (button->isEnabled()) button->click();
            return;
        }
        select();
    });

    resize(980, 600);
    forms::placeWhenShown(*this);
    // States and company are loaded once here, and changeEvent reloads them each time the window
    // becomes active again.
    refreshStates();
    showCompany();
    m_from->setFocus(Qt::OtherFocusReason);
    // The cursor is placed at position 0, so typing fills the mask from its first slot.
    m_from->setCursorPosition(0);
}

// ActivationChange arrives both when the window gains activation and when it loses it.
// isActiveWindow keeps only the gain, and the base class still handles every event.
void TFExportSiam::changeEvent(QEvent* event) {
    // The states may have been changed in another window meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        refreshStates();
        showCompany();
    }
    QWidget::changeEvent(event);
}

void TFExportSiam::refreshStates() {
    forms::guard(m_context.services.dialogs, [this] {
        const QStringList codes =
            firstColumn(m_context.dm.database(), "SELECT COD_UF FROM uf ORDER BY COD_UF");
        const QString current = m_uf->currentText();
        // The leading blank item stands for no state, and it is part of the comparison below.
        QStringList items{QString()};
        items << codes;
        QStringList shown;
        for (int i = 0; i < m_uf->count(); ++i)
            shown << m_uf->itemText(i);
        // An unchanged list is left alone, so the user's choice stays. Otherwise the old text is
        // reselected, or the blank item when that code is gone.
        if (shown == items) return;
        m_uf->clear();
        m_uf->addItems(items);
        m_uf->setCurrentIndex(std::max(0, m_uf->findText(current)));
    });
}

void TFExportSiam::showCompany() {
    forms::guard(m_context.services.dialogs, [this] {
        const SiamCompany company = siamCompany(m_context.dm.database());
        m_companyName->setText(company.name);
        // The stored taxpayer number passes through formatTaxpayer before it is shown.
        m_companyTaxpayer->setText(formatTaxpayer(company.taxpayer));
    });
}

void TFExportSiam::select() {
    platform::Dialogs& dialogs = m_context.services.dialogs;
    SiamSelection selection;
    const std::pair<QLineEdit*, QString> dates[] = {{m_from, "Favor informar a data inicial do período"},
                                                    {m_to, "Favor informar a data final do período"}};
    for (const auto& [edit, message] : dates) {
        // With the separators removed and blanks trimmed, an untouched mask is empty. Any digit
        // moves on to conversion.
        if (QString(edit->text()).remove('/').trimmed().isEmpty()) {
            dialogs.information(message);
            edit->setFocus();
            return;
        }
        QDate date;
        // A conversion error is swallowed and leaves date invalid, so malformed text and an
        // impossible day both reach the same error message.
        try {
            date = common::toDate(edit->text().trimmed());
        } catch (const common::ConversionError&) {
        }
        if (!date.isValid()) {
            // displayText shows the box as the user sees it, mask blanks included.
            dialogs.error(QString("'%1' is not a valid date").arg(edit->displayText()));
            edit->setFocus();
            return;
        }
        (edit == m_from ? selection.from : selection.to) = date;
    }
    // An empty string when the blank item is current.
    selection.uf = m_uf->currentText();
    selection.order = m_byGuide->isChecked() ? SiamOrder::Guia : SiamOrder::Nfe;
    // selection.classe is set only while the check box is ticked.
    if (m_oneClass->isChecked()) selection.classe = m_class->currentText();
    selection.authorization = m_authorization->currentText();

    forms::guard(dialogs, [&] {
        // m_rows is replaced even when the result is empty. From then on exportFile accepts the
        // selection.
        m_rows = selectSiamRows(m_context.dm.database(), selection);
        showRows();
        if (m_rows->isEmpty()) dialogs.information(kSiamNoData);
    });
}

void TFExportSiam::showRows() {
    // The model is emptied first, so a new selection never adds to the old one.
    m_model->removeRows(0, m_model->rowCount());
    const QList<SiamColumn>& columns = siamGridColumns();
    for (const SiamRow& row : *m_rows) {
        QList<QStandardItem*> items;
        for (const SiamColumn& column : columns) {
            // Rows are keyed by lower-cased column names. For a non-date column, a missing key
            // gives an invalid QVariant, which shows as an empty cell.
            const QVariant value = row.value(column.name.toLower());
            auto* item = new QStandardItem(cellText(value, column.name));
            // Double and integer values are right-aligned, and everything else keeps the default
            // alignment.
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
                value.typeId() == QMetaType::LongLong)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        // The model takes ownership of the appended items.
        m_model->appendRow(items);
    }
    // Column widths are recomputed from the loaded contents after every selection.
    m_grid->resizeColumnsToContents();
}

void TFExportSiam::exportFile() {
    platform::Dialogs& dialogs = m_context.services.dialogs;
    // Without a selection there is nothing to account for: the clerk selects first.
    if (!m_rows) {
        // An unset m_rows means no select() has completed since the window opened. An empty result
        // still counts as a selection.
        dialogs.information("Selecione as entradas antes de gerar o arquivo");
        m_from->setFocus();
        return;
    }
    // Offered in the user's own folder, never beside the company databases.
    const QString path = dialogs.saveFileName("Gera Arquivo para Siam", "Documentos XML (*.xml)", "Siam.xml");
    // A cancelled dialog writes nothing.
    if (path.isEmpty()) return;
    forms::guard(dialogs, [&] {
        // The company data is read again at export time instead of being taken from the fields on
        // screen.
        const QStringList lines = siamLines(*m_rows, siamCompany(m_context.dm.database()));
        writeSiamFile(path, lines);
        // What the file holds, as read back.
        QFile written(path);
        // When the file cannot be reopened, the file tab keeps its previous text.
        if (written.open(QIODevice::ReadOnly))
            m_file->setPlainText(common::decodeText(written.readAll(), common::TextEncoding::Latin1));
        // Moves to the file tab after writing.
        m_tabs->setCurrentIndex(1);
    });
}

} // namespace brasalis::environment
