/*
 * Shows the rows a consultation found, modally, and can be used for search after search.
 * showSearch first deletes the previous panel and then replaces the SearchResult. It opens the new
 * result and builds a panel of read-only fields, a navigator and two grids over the result's rows
 * and invoices. It then blocks until the window closes. The entry group and invoice captions
 * follow the current row's movement kind. Closing only closes the result's datasets; the panel and
 * result stay until the next search replaces them.
 */
#include "consultation/windows/tfconsdisplay.h"

#include "data/tdm.h"
#include "forms/binding.h"
#include "forms/fieldtable.h"
#include "forms/grid.h"
#include "forms/guard.h"
#include "forms/navigator.h"
#include "forms/window.h"
#include "shell/windowregistry.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::consultation {

TFConsDisplay::TFConsDisplay(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context) {
    setObjectName(QStringLiteral("TFConsDisplay"));
    setWindowTitle(QStringLiteral("Consulta"));
    // The exit button sits at the bottom right after a stretch; each search's panel is inserted
    // above both.
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    m_layout = new QVBoxLayout(this);
    auto* exit = new QPushButton(QStringLiteral("&Sair"), this);
    exit->setObjectName(QStringLiteral("BtSair"));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    m_layout->addStretch();
    m_layout->addWidget(exit, 0, Qt::AlignRight);
}

TFConsDisplay::~TFConsDisplay() {
    delete m_panel; // its bindings and grids before the rows they show
}

void TFConsDisplay::showSearch(SearchKey key, const QString& text) {
    // The old panel holds bindings and grids over the old rows, so it must go before the
    // assignment below destroys the old SearchResult. On the first search the pointer is null and
    // nothing is deleted.
    delete m_panel;
    m_result = std::make_unique<SearchResult>(m_context.dm.database(), key, text);
    bool found = false;
    // If opening throws, guard reports the error and found stays false, so the user also gets the
    // not-found message below.
    forms::guard(m_context.services.dialogs, [&] { found = m_result->open(); });
    // The list is built on the open rows: it counts them once.
    buildPanel();
    // The panel is already built, so the window still opens, with empty grids.
    if (!found) m_context.services.dialogs.information(kNotFoundMessage);
    updateCaptions();
    m_rowsGrid->setFocus();
    // Returns only once the window is closed; the result stays in m_result for result() and the
    // next search.
    shell::execModal(*this);
}

// Needs m_result set by showSearch. The panel is a child of this window, and m_panel keeps it so
// the next search or the destructor can delete it.
void TFConsDisplay::buildPanel() {
    platform::Dialogs& dialogs = m_context.services.dialogs;
    data::Dataset& rows = m_result->rows();
    auto* panel = new QWidget(this);
    m_panel = panel;

    // Built with the panel: its bindings go with it.
    forms::FieldTable fields(panel, rows, dialogs);

    // Kept in a member because updateCaptions retitles it for entries and exits.
    m_entryGroup = new QGroupBox(QStringLiteral("Dados da entrada"), panel);
    m_entryGroup->setObjectName(QStringLiteral("GrupoEntrada"));
    auto* entry = new QGridLayout(m_entryGroup);
    // clang-format off
    fields.place(m_entryGroup, entry, {
        {.caption = "Nro Ticket", .column = "NRO_ENTRADA", .row = 0, .col = 0, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Data", .column = "DAT_ENTRADA", .row = 0, .col = 2, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Qtd (m3)", .column = "QTD_M3", .row = 1, .col = 0, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Umidade (%)", .column = "PER_UMIDADE", .row = 1, .col = 2, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Densidade", .column = "Qtd_kg_m3", .row = 2, .col = 0, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Valor/m3", .column = "VLR_M3", .row = 2, .col = 2, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Valor total", .column = "Vlr_carga", .row = 3, .col = 0, .beside = true, .fit = 40, .readOnly = true},
    });
    // clang-format on
    m_navigator = new forms::DbNavigator(dialogs, m_entryGroup);
    // Only movement buttons are shown: nothing here inserts, edits or deletes.
    m_navigator->setVisibleButtons({forms::DbNavigator::First, forms::DbNavigator::Prior,
                                    forms::DbNavigator::Next, forms::DbNavigator::Last});
    m_navigator->setDataset(&rows);
    connect(m_navigator, &forms::DbNavigator::clicked, this, &TFConsDisplay::updateCaptions);
    // Takes the two empty cells beside "Valor total" in the last field row, spanning columns 2 and
    // 3.
    entry->addWidget(m_navigator, 3, 2, 1, 2, Qt::AlignLeft);

    auto* producer = new QGroupBox(QStringLiteral("Dados do produtor"), panel);
    producer->setObjectName(QStringLiteral("GrupoProdutor"));
    // The name takes the width of the group.
    // clang-format off
    fields.place(producer, new QGridLayout(producer), {
        {.caption = "Cic ", .column = "CIC_PRODUTOR", .row = 0, .col = 0, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Nro NFP", .column = "NRO_NF_AVULSA", .row = 2, .col = 0, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Data", .column = "Dat_nf_avulsa", .row = 2, .col = 2, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Qdt (m3)", .column = "QTD_M3_AVULSA", .row = 3, .col = 0, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Valor da NFP", .column = "VLR_NF_AVULSA", .row = 3, .col = 2, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Valor ICMS", .column = "VLR_ICMS_AVULSA", .row = 4, .col = 0, .beside = true, .fit = 40, .readOnly = true},
        {.caption = "Nome", .column = "Nom_produtor", .row = 1, .col = 0, .span = 3, .beside = true, .readOnly = true},
    });
    // clang-format on

    auto* groups = new QHBoxLayout;
    groups->addWidget(m_entryGroup);
    groups->addWidget(producer);

    // Every row found, read by keyset: a long list shows at once and scrolls.
    auto* found = new QLabel(QStringLiteral("Registros encontrados"), panel);
    m_rowsGrid = new forms::DbGrid(rows, dialogs, panel);
    m_rowsGrid->setObjectName(QStringLiteral("GridRegistros"));
    m_rowsGrid->setColumns({{"NRO_ENTRADA", "Nro Ticket"},
                            {"Fato", "Mov."},
                            {"DAT_ENTRADA", "Data"},
                            {"Nom_produtor", "Produtor"},
                            {"NRO_PLACA", "Placa"},
                            {"QTD_M3", "Qtd (m3)"},
                            {"Vlr_carga", "Valor total"}});
    found->setBuddy(m_rowsGrid);
    // A plate of wide letters is shown whole.
    m_rowsGrid->setColumnWidth(m_rowsGrid->datasetModel()->columnOf(QStringLiteral("NRO_PLACA")),
                               m_rowsGrid->fontMetrics().horizontalAdvance(QStringLiteral("WWW-9999")) + 12);

    m_invoicesCaption = new QLabel(QStringLiteral("Nota Fiscal de Entrada"), panel);
    m_invoicesCaption->setObjectName(QStringLiteral("TituloNotas"));
    auto* invoices = new forms::DbGrid(m_result->invoices(), dialogs, panel);
    invoices->setObjectName(QStringLiteral("GridNotas"));
    invoices->setColumns({{"Nro_nfe", "Nº Nota Fiscal"},
                          {"Serie", "Sére"},
                          {"Dat_nfe", "Data"},
                          {"Nro_selo", "Sêlo"},
                          {"Nro_guia", "Guia"},
                          {"Qtd_m3", "Qtd/m3"},
                          {"Vlr_m3", "Valor/m3"},
                          {"Vlr_total", "Total"}});
    m_invoicesCaption->setBuddy(invoices);
    // Heights are counted in grid rows: with a 24-pixel row, the rows list gets at least 216
    // pixels (9 rows) and the invoices 120 (5 rows).
    const int rowHeight = m_rowsGrid->verticalHeader()->defaultSectionSize();
    m_rowsGrid->setMinimumHeight(rowHeight * 9);
    invoices->setMinimumHeight(rowHeight * 5);
    m_rowsGrid->setMinimumWidth(m_rowsGrid->fittingWidth());
    invoices->setMinimumWidth(invoices->fittingWidth());

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(groups);
    layout->addWidget(found);
    // Extra height is split two to one between the rows list and the invoice grid.
    layout->addWidget(m_rowsGrid, 2);
    layout->addWidget(m_invoicesCaption);
    layout->addWidget(invoices, 1);
    // Inserted at index 0, above the stretch and the exit button added by the constructor.
    m_layout->insertWidget(0, panel, 1);

    // The captions follow the row shown, whoever moves it.
    connect(&rows, &data::Dataset::currentChanged, this, &TFConsDisplay::updateCaptions);
}

// The row's movement kind names the group and the invoices: an exit's are "Saída".
void TFConsDisplay::updateCaptions() {
    // Nothing to retitle before the first search has built a panel.
    if (!m_result || !m_entryGroup) return;
    data::Dataset& rows = m_result->rows();
    // An empty or closed result leaves the titles as they are.
    if (!rows.isOpen() || rows.isEmpty()) return;
    // Only "EF" counts as an entry. Any other value, including an empty one, gets the exit
    // captions, e.g. a row whose kind is "SF" shows "Dados da Saída" and "Notas de Saída".
    const bool entry = rows.field(QStringLiteral("Fato")).asString() == QLatin1String("EF");
    m_entryGroup->setTitle(entry ? kEntryCaption : kExitCaption);
    m_invoicesCaption->setText(entry ? kEntryInvoicesCaption : kExitInvoicesCaption);
}

// Closing closes the rows and the invoices; the next search shows the window again.
void TFConsDisplay::closeEvent(QCloseEvent* event) {
    // Closing the result releases its datasets; the panel and grids stay until showSearch deletes
    // them.
    if (m_result) m_result->close();
    event->accept();
}

} // namespace brasalis::consultation
