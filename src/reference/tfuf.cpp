/*
 * Edits states and each state's municipalities. The state code box is not bound to the table.
 * showSigla copies COD_UF into it whenever the current state moves. Leaving the box writes the
 * code into a new state or searches the existing ones. Both navigators first commit pending typing
 * before acting. Leaving the grid saves or drops the municipality row. Closing cancels pending
 * rows only when no lease is shared, then drops the leases.
 */
#include "reference/tfuf.h"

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

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace brasalis::reference {

namespace {

// Warned when a typed code matches no existing state; the cursor then stays in the code box.
const QString kUnknownState = QStringLiteral("Não Existe este Estado");

} // namespace

// The field table is built on the state table, so the name and ICMS boxes follow the current
// state.
TFUF::TFUF(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context),
      m_fieldTable(this, context.dm.UF(), context.services.dialogs) {
    setObjectName(QStringLiteral("TFUF"));
    setWindowTitle(QStringLiteral("Estados e Municípios"));
    forms::placeWhenShown(*this);
    data::TDm& dm = context.dm;
    platform::Dialogs& dialogs = context.services.dialogs;
    // Reread, from the first state, to show what other workstations saved.
    m_leases.push_back(openFresh(dm, dm.UF(), dialogs));
    forms::guard(dialogs, [&dm] {
        if (dm.UF().isOpen()) dm.UF().first();
    });
    // Municipalities are opened after the state table has moved to its first row.
    m_leases.push_back(openFresh(dm, dm.Municipio(), dialogs));

    auto* states = new QGroupBox(QStringLiteral("Estados"), this);
    m_sigla = new QLineEdit(states);
    m_sigla->setObjectName(QStringLiteral("Sigla"));
    // Two characters at most; the width is three W's plus 16 pixels, so two upper-case letters
    // always fit.
    m_sigla->setMaxLength(2);
    m_sigla->setFixedWidth(m_sigla->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 16);
    // Text is upper-cased as it is typed. setText moves the cursor and clears the modified flag,
    // so both are put back; writeSigla, siglaLeft and the navigator check rely on that flag.
    connect(m_sigla, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = m_sigla->cursorPosition();
        m_sigla->setText(text.toUpper());
        m_sigla->setCursorPosition(cursor);
        m_sigla->setModified(true);
    });
    auto* statesForm = new QFormLayout;
    statesForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    statesForm->addRow(QStringLiteral("Sigla"), m_sigla);
    // clang-format off
    m_fieldTable.place(states, statesForm, {
        {.caption = "Nome", .column = "NOM_UF", .name = "Nome", .fit = 45, .upper = true},
        {.caption = "ICMS (%) :", .column = "PER_ICMS", .name = "ICMS", .fit = 45},
    });
    // clang-format on
    m_nome = m_fieldTable.edit(QStringLiteral("NOM_UF"))->edit();
    m_states = new forms::DbNavigator(dialogs, states);
    m_states->setObjectName(QStringLiteral("NavEstados"));
    m_states->setDataset(&dm.UF());
    m_states->setFocusPolicy(Qt::TabFocus);
    m_states->setKeyScope(states);
    auto* statesLayout = new QVBoxLayout(states);
    statesLayout->addLayout(statesForm);
    statesLayout->addWidget(m_states, 0, Qt::AlignLeft);

    auto* municipalities = new QGroupBox(QStringLiteral("Municípios"), this);
    m_grid = new forms::DbGrid(dm.Municipio(), dialogs, municipalities);
    m_grid->setObjectName(QStringLiteral("GridMunicipios"));
    // COD_UF is shown but read-only, so a municipality's state code cannot be edited in the grid.
    m_grid->setColumns({{QStringLiteral("COD_UF"), QStringLiteral("Codigo  Municipio-UF")},
                        {QStringLiteral("NOM_MUNICIPIO"), QStringLiteral("Nome")},
                        {QStringLiteral("COD_MUNICIPIO"), QStringLiteral("Cod.Munic.")}});
    m_grid->setReadOnlyColumns({QStringLiteral("COD_UF")});
    // Wide enough for all three columns, and at least 260 pixels high.
    m_grid->setMinimumSize(m_grid->fitColumns(), 260);
    m_municipalities = new forms::DbNavigator(dialogs, municipalities);
    m_municipalities->setObjectName(QStringLiteral("NavMunicipios"));
    m_municipalities->setDataset(&dm.Municipio());
    m_municipalities->setKeyScope(municipalities);
    // A cell being typed is committed before the navigator acts; if the commit fails, the action
    // is refused.
    m_municipalities->beforeAction = [this](forms::DbNavigator::Button) { return m_grid->commitEditor(); };
    auto* municipalitiesLayout = new QVBoxLayout(municipalities);
    municipalitiesLayout->addWidget(m_grid);
    municipalitiesLayout->addWidget(m_municipalities, 0, Qt::AlignLeft);

    auto* exit = new QPushButton(QStringLiteral("&Sair"), this);
    exit->setObjectName(QStringLiteral("BtnSair"));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(states);
    layout->addWidget(municipalities, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(exit);
    layout->addLayout(bottom);

    // A code typed for a new state counts even when the box was not left.
    m_states->beforeAction = [this](forms::DbNavigator::Button) {
        // Only a new state with a changed code box needs work. For example, in Insert with "mg"
        // typed, writeSigla stores "MG" and the action goes on only if that succeeds. In any other
        // state, or with the box unchanged, the action proceeds at once.
        return m_context.dm.UF().state() != data::DatasetState::Insert || !m_sigla->isModified() ||
               writeSigla();
    };
    connect(m_states, &forms::DbNavigator::clicked, this, [this](forms::DbNavigator::Button button) {
        // After any button the box shows the current state's code; after Insert the cursor waits
        // there for the new code.
        showSigla();
        if (button == forms::DbNavigator::Insert) forms::FocusFlow::focusQuietly(m_sigla);
    });
    connect(m_municipalities, &forms::DbNavigator::clicked, this, [this](forms::DbNavigator::Button button) {
        if (button != forms::DbNavigator::Insert) return;
        forms::FocusFlow::focusQuietly(m_grid);
        // After a new municipality is inserted, the grid brings the name column of that row into
        // view.
        m_grid->showCurrent(m_grid->datasetModel()->columnOf(QStringLiteral("NOM_MUNICIPIO")));
    });
    // The box follows the state wherever it is moved from, unless the user is typing in it.
    connect(&dm.UF(), &data::Dataset::currentChanged, this, [this] {
        // The box is refreshed on every move of the state table, not only moves made by the
        // navigator.
        if (!(m_sigla->hasFocus() && m_sigla->isModified())) showSigla();
    });
    connect(&forms::FocusFlow::of(this), &forms::FocusFlow::left, this, [this](QWidget* widget) {
        // Leaving the code box, by tab or by click, runs the write or the search.
        if (widget == m_sigla) siglaLeft();
    });
    connect(m_grid, &forms::DbGrid::left, this, &TFUF::municipalitiesLeft);
    showSigla();
    m_states->setFocus();
}

// With the state table closed the box is emptied. The modified flag is cleared, so merely passing
// through the box triggers no search.
void TFUF::showSigla() {
    data::Dataset& uf = m_context.dm.UF();
    m_sigla->setText(uf.isOpen() ? uf.field(QStringLiteral("COD_UF")).asString() : QString());
    m_sigla->setModified(false);
}

// A new state takes the typed code.
bool TFUF::writeSigla() {
    data::Dataset& uf = m_context.dm.UF();
    // Spaces are trimmed and letters upper-cased, so " mg " becomes "MG".
    const QString code = m_sigla->text().trimmed().toUpper();
    // If the value is rejected, the box stays marked modified, so the typed code is still treated
    // as pending.
    if (!forms::guard(m_context.services.dialogs,
                      [&] { uf.field(QStringLiteral("COD_UF")).setAsString(code); }))
        return false;
    m_sigla->setModified(false);
    return true;
}

// Leaving the box: a new state takes the code; otherwise the typed state is shown, or the user hears
// that it does not exist and stays in the box.
void TFUF::siglaLeft() {
    data::Dataset& uf = m_context.dm.UF();
    // A new state always takes the typed code, even an unchanged one. If the write fails, the
    // cursor stays in the box.
    if (uf.state() == data::DatasetState::Insert) {
        if (!writeSigla()) forms::FocusFlow::focusQuietly(m_sigla);
        return;
    }
    // Passing through the box is no search.
    if (!m_sigla->isModified()) return;
    const QString code = m_sigla->text().trimmed().toUpper();
    bool found = false;
    // If the locate throws, its message is shown instead of the warning, and the cursor still
    // returns to the box.
    if (forms::guard(m_context.services.dialogs,
                     [&] { found = uf.locate({QStringLiteral("COD_UF")}, {code}); })) {
        if (found) {
            // The box is refilled from the row found, and the cursor moves on to the name.
            showSigla();
            forms::FocusFlow::focusQuietly(m_nome);
            return;
        }
        m_context.services.dialogs.warning(kUnknownState);
    }
    forms::FocusFlow::focusQuietly(m_sigla);
}

// Leaving the grid saves the municipality; one that cannot be saved, or a new row left untouched, is
// dropped.
void TFUF::municipalitiesLeft() {
    data::Dataset& municipio = m_context.dm.Municipio();
    if (!municipio.isEditing()) return;
    platform::Dialogs& dialogs = m_context.services.dialogs;
    // An untouched new row is cancelled rather than posted, so no blank municipality is stored.
    const bool saved = forms::guard(dialogs, [&municipio] {
        if (municipio.isModified())
            municipio.post();
        else
            municipio.cancel();
    });
    // If posting fails, its message is shown and the row is then cancelled, dropping what was
    // typed.
    if (!saved) forms::guard(dialogs, [&municipio] { municipio.cancel(); });
}

void TFUF::closeEvent(QCloseEvent* event) {
    // The grid's editor is ended first, so no cell stays open once the window has gone.
    m_grid->finishEditing(false);
    // Rows another open window is editing are left to it.
    if (std::none_of(m_leases.begin(), m_leases.end(),
                     [](const data::TableLease& l) { return l.isShared(); }))
        forms::guard(m_context.services.dialogs, [this] {
            // Municipalities are cancelled before states, since they belong to a state.
            m_context.dm.Municipio().cancel();
            m_context.dm.UF().cancel();
        });
    // The leases are dropped here, when the window closes, not when it is destroyed.
    m_leases.clear();
    event->accept();
}

} // namespace brasalis::reference
