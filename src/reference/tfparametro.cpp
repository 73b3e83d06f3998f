/*
 * Edits the company's single parameter row in a top-level window. The constructor rereads the
 * parameter, state and municipality tables and holds their leases, then builds the form: bound
 * text boxes, a state lookup, a municipality lookup, a read-only municipality code and two choice
 * boxes. It then tries to put the row in edit. Any change to the row's state moves the state table
 * to that state and reloads the municipality list; a change to the municipality refreshes the
 * code. Closing commits the focused box, checks that state and municipality agree and posts the
 * row; any failure keeps the window open.
 */
#include "reference/tfparametro.h"

#include "data/tdm.h"
#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "forms/window.h"
#include "reference/listwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::reference {

namespace {

// Warned on close when companyLocationValid rejects the row's state and municipality pair; focus
// then goes to the state box.
const QString kInvalidLocation = QStringLiteral("Estado/Municipio invalido");

} // namespace

// m_fieldTable is built on m_parametro, so it must stay declared after the dataset references in
// the header; members are initialised in declaration order, not in the order written here.
TFParametro::TFParametro(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_parametro(context.dm.Parametro()),
      m_states(context.dm.UF()), m_municipalities(context.dm.Municipio()),
      m_fieldTable(this, m_parametro, context.services.dialogs) {
    setObjectName(QStringLiteral("TFParametro"));
    setWindowTitle(QStringLiteral("Parametros"));
    forms::placeWhenShown(*this);
    platform::Dialogs& dialogs = context.services.dialogs;
    // Reread: another workstation may have changed the row, the states or the municipalities.
    for (data::Dataset* table : {&m_parametro, &m_states, &m_municipalities})
        m_leases.push_back(openFresh(context.dm, *table, dialogs));

    m_form = new QFormLayout;
    // Each box keeps the width its field gives it instead of stretching with the window.
    m_form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // clang-format off
    m_fieldTable.place(this, m_form, {
        {.caption = "Nome da empresa", .column = "NOM_EMPRESA", .fit = 45, .upper = true},
        {.caption = "Nome reduzido", .column = "NOM_EMPRESA_RED", .fit = 45, .upper = true},
        {.caption = "CGC", .column = "CIC_EMPRESA", .fit = 45, .upper = true},
        {.caption = "Inscrição estadual", .column = "INS_ESTADUAL", .fit = 45, .upper = true},
        {.caption = "Registro no IBAMA", .column = "Ins_ibama", .fit = 45, .upper = true},
        {.caption = "Registro no IEF", .column = "Ins_ief", .fit = 45, .upper = true},
        {.caption = "Endereço", .column = "END_EMPRESA_RUA", .fit = 45, .upper = true},
        {.caption = "Número", .column = "END_EMPRESA_NUMERO", .fit = 45},
        {.caption = "Complemento", .column = "END_EMPRESA_COMPLEMENTO", .fit = 45},
        {.caption = "Bairro", .column = "END_EMPRESA_BAIRRO", .fit = 45, .upper = true},
    });
    // clang-format on

    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("END_EMPRESA_UF"));
    // The state box writes the chosen COD_UF of the state table into the row's END_EMPRESA_UF.
    new forms::FieldLookup(m_state, m_parametro, QStringLiteral("END_EMPRESA_UF"), m_states,
                           QStringLiteral("COD_UF"), dialogs, this);
    m_form->addRow(QStringLiteral("Estado"), m_state);
    auto* municipality = new QComboBox(this);
    municipality->setObjectName(QStringLiteral("END_EMPRESA_nom_MUNIC"));
    // Editable, so a municipality name can be typed as well as picked. The minimum width follows
    // the column's defined length, so the longest name the column holds fits.
    municipality->setEditable(true);
    municipality->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    municipality->setMinimumContentsLength(
        m_parametro.field(QStringLiteral("END_EMPRESA_nom_MUNIC")).def().length);
    // Kept in a member so followState can reload its items whenever the state changes.
    m_municipality =
        new forms::FieldLookup(municipality, m_parametro, QStringLiteral("END_EMPRESA_nom_MUNIC"),
                               m_municipalities, QStringLiteral("NOM_MUNICIPIO"), dialogs, this);
    m_form->addRow(QStringLiteral("Município"), municipality);
    // clang-format off
    m_fieldTable.place(this, m_form, {
        {.caption = "Cod.Munic.", .column = "CodMun", .fit = 45, .readOnly = true, .tab = false},
        {.caption = "CEP", .column = "END_CEP", .fit = 45},
        {.caption = "País", .column = "END_EMPRESA_PAIS", .fit = 45},
        {.caption = "Código País", .column = "END_EMPRESA_PAIS_COD", .fit = 45},
        {.caption = "Telefone", .column = "END_EMPRESA_TELEFONE", .fit = 45},
    });
    // clang-format on
    m_municipalityCode = m_fieldTable.edit(QStringLiteral("CodMun"));
    // Only a committed country value triggers the lookup of its code, not each keystroke.
    connect(m_fieldTable.binding(QStringLiteral("END_EMPRESA_PAIS")), &forms::Binding::committed, this,
            &TFParametro::countryWritten);
    // The displayed texts of both choice boxes are the listed strings, in the order given.
    addChoices(QStringLiteral("Usar NF-e"), QStringLiteral("NFE"),
               {QStringLiteral("Sim"), QStringLiteral("Não")});
    addChoices(QStringLiteral("Modelo de NFE"), QStringLiteral("Modelo_NF"),
               {QStringLiteral("Quintaro"), QStringLiteral("Orvel"), QStringLiteral("Montelavra"),
                QStringLiteral("N.Varzena -Qui"), QStringLiteral("NFe")});

    // A row that cannot be put in edit shows its message; the window stays usable for reading.
    forms::guard(dialogs, [this] {
        // Checking isOpen skips the edit when the table could not be opened. Checking isEditing
        // avoids a second edit on a row already in edit.
        if (m_parametro.isOpen() && !m_parametro.isEditing()) m_parametro.edit();
    });

    // The municipality list and code follow the state the row names.
    connect(&m_parametro, &data::Dataset::fieldChanged, this, [this](const QString& name) {
        // Names are compared without case, so the signal matches these columns whatever case it
        // carries.
        if (name.compare(QLatin1String("END_EMPRESA_UF"), Qt::CaseInsensitive) == 0) followState();
        if (name.compare(QLatin1String("END_EMPRESA_nom_MUNIC"), Qt::CaseInsensitive) == 0)
            m_municipalityCode->refresh();
    });
    // Run once here, after the connection is made, so the lists start from the state the row
    // already holds.
    followState();

    auto* exit = new QPushButton(QStringLiteral("&Sair"), this);
    exit->setObjectName(QStringLiteral("BtSair"));
    // Sair goes through closeEvent, so it runs the same checks as closing the window frame.
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addWidget(exit, 0, Qt::AlignRight);
}

// Adds a combo box named after its column and bound to that column of the parameter row, labels it
// with the caption and returns it; the constructor does not use the returned box.
QComboBox* TFParametro::addChoices(const QString& caption, const QString& column,
                                   const QStringList& choices) {
    auto* box = new QComboBox(this);
    box->setObjectName(column);
    new forms::FieldChoice(box, m_parametro, column, choices, {}, m_context.services.dialogs, this);
    m_form->addRow(caption, box);
    return box;
}

// Makes the row's state the current one, so the municipality list offers that state's municipalities.
void TFParametro::followState() {
    // Does nothing while either table is closed, which is the case when it could not be opened.
    if (!m_parametro.isOpen() || !m_states.isOpen()) return;
    const QString state = m_parametro.field(QStringLiteral("END_EMPRESA_UF")).asString();
    // If the locate fails, its message is shown and the list and code are still reloaded from
    // wherever the state table stands.
    forms::guard(m_context.services.dialogs, [&] { m_states.locate({QStringLiteral("COD_UF")}, {state}); });
    m_municipality->reloadItems();
    // The code is refreshed after the list because it depends on the municipality the row now
    // names.
    m_municipalityCode->refresh();
}

// The country typed as Brazil brings its code.
void TFParametro::countryWritten() {
    // An empty code leaves END_EMPRESA_PAIS_COD untouched, so a code typed by hand survives any
    // country with no known code.
    const QString code = countryCodeFor(m_parametro.field(QStringLiteral("END_EMPRESA_PAIS")).asString());
    if (!code.isEmpty())
        forms::guard(m_context.services.dialogs,
                     [&] { m_parametro.setValue(QStringLiteral("END_EMPRESA_PAIS_COD"), code); });
}

// The row is written on the way out, once its state and municipality agree.
void TFParametro::closeEvent(QCloseEvent* event) {
    // Ignored first, so each early return below keeps the window open; only the last line lets it
    // close.
    event->ignore();
    // With no open row there is nothing to write, and the window closes at once.
    if (!m_parametro.isOpen()) {
        event->accept();
        return;
    }
    // A value the focused box cannot commit keeps the window open so it can be corrected.
    if (!forms::Binding::commitFocused(this)) return;
    // Checked before posting, so a mismatched pair is never written.
    if (!companyLocationValid(m_parametro, m_municipalities)) {
        m_context.services.dialogs.warning(kInvalidLocation);
        forms::FocusFlow::focusQuietly(m_state);
        return;
    }
    // A failed post shows its message and keeps the window open, with the row still in edit.
    if (!forms::guard(m_context.services.dialogs, [this] {
            if (m_parametro.isEditing()) m_parametro.post();
        }))
        return;
    event->accept();
}

} // namespace brasalis::reference
