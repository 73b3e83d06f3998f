/*
 * Builds the guide control window, which finds one stored guide by state and number and lets it be
 * browsed, edited or deleted. The state and number are unbound widgets. Leaving the state applies
 * its layout, and leaving the number calls lookUp, which asks the control object to find the guide
 * and then shows it. While the control object reports that no guide is shown, the guide's fields
 * are disabled and the navigator refuses Delete and Post. Enter saves the current guide, and
 * Escape cancels its changes and closes the window.
 */
#include "guides/tfguia_ctrl.h"

#include "data/tdm.h"
#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "forms/navigator.h"
#include "forms/window.h"
#include "guides/guidefields.h"
#include "guides/guidereceipt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::guides {

using data::Dataset;
using forms::DbNavigator;

namespace {
const QString kNotRegistered = QStringLiteral("Guia não cadastrada");
const QStringList kStatuses{QStringLiteral("Cancelada"), QStringLiteral("Utilizada"),
                            QStringLiteral("Em Transito"), QStringLiteral("Não utilizada")};
} // namespace

TFGuia_ctrl::TFGuia_ctrl(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs),
      m_control(context.dm), m_fieldTable(this, m_control.guides(), m_dialogs) {
    setObjectName(QStringLiteral("TFGuia_ctrl"));
    setWindowTitle(QStringLiteral("Controle de Guias"));
    // An error while opening is shown, and the window is still built.
    guard([this] { m_control.openTables(); });
    Dataset& guides = m_control.guides();

    // The guide asked for: state and number, not bound.
    auto* top = new QGridLayout;
    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("Estado"));
    // Editable so that a code can be typed. Typed text is never added as an item, and at most two
    // characters fit.
    m_state->setEditable(true);
    m_state->setInsertPolicy(QComboBox::NoInsert);
    m_state->lineEdit()->setMaxLength(2);
    // Only codes are offered, taken from the states' cached rows; a closed states table leaves the
    // list empty.
    if (Dataset& uf = context.dm.UF(); uf.isOpen())
        for (int row = 0; row < uf.cachedRowCount(); ++row)
            m_state->addItem(uf.cachedValue(row, "COD_UF").toString());
    // Starts with no item and no text, so the first look-up needs a state typed or chosen.
    m_state->setCurrentIndex(-1);
    m_state->setEditText(QString());
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("NroGuia"));
    m_number->setMaxLength(10);
    top->addWidget(new QLabel(QStringLiteral("Estado"), this), 0, 0);
    top->addWidget(m_state, 1, 0);
    top->addWidget(new QLabel(QStringLiteral("Nro Guia"), this), 0, 1);
    top->addWidget(m_number, 1, 1);
    top->setColumnStretch(2, 1);
    m_fieldTable.tabOrder() << m_state << m_number;

    // The guide's own fields.
    m_fields = new QWidget(this);
    m_fields->setObjectName(QStringLiteral("Campos"));
    auto* grid = new QGridLayout(m_fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    // The municipality stays bound but is never shown.
    m_fieldTable.make(m_fields, {.column = "Nom_Municipio", .tab = false, .table = &guides})->edit()->hide();
    QComboBox* type = addItems(m_fields, grid, 0, 0, QStringLiteral("Tipo Autorização"),
                               QStringLiteral("Tipo_Autorizacao"), layoutFor(QStringLiteral("MG")).typeItems);
    // The cast holds because addItems binds each box with a FieldItems.
    m_type = static_cast<FieldItems*>(forms::Binding::of(type));
    m_fieldTable.place(
        m_fields, grid,
        {.caption = "Nro. Autorizacao Gca-GC", .column = "Nro_Autorizacao", .col = 1, .fit = 30});
    addItems(m_fields, grid, 0, 2, QStringLiteral("Essência"), QStringLiteral("Essencia_GCA_GC"), {});
    // clang-format off
    const QList<forms::FieldEdit*> gca = m_fieldTable.place(m_fields, grid, {
        {.caption = "Gca-GC", .column = "Nro_GCA_GC", .row = 2, .fit = 30},
        {.caption = "Série Gca-GC", .column = "Serie_GCA_GC", .row = 2, .col = 1, .fit = 30},
    });
    // clang-format on
    m_gcaGc = gca[0]->edit();
    m_series = gca[1]->edit();
    m_transportDocument = addItems(m_fields, grid, 2, 2, QStringLiteral("Docto Transporte"),
                                   QStringLiteral("Tipo_Doc_Transporte"), {});
    m_agency = addItems(m_fields, grid, 2, 3, QStringLiteral("Orgão Expedidor"),
                        QStringLiteral("Orgao_Expedidor"), {});
    m_fieldTable.place(m_fields, grid,
                       {.caption = "Devolução",
                        .column = "DAT_DEVOLUCAO_IEF",
                        .row = 4,
                        .fit = 30,
                        .readOnly = true,
                        .tab = false});
    // The status is offered only the four statuses of kStatuses.
    QComboBox* status =
        addItems(m_fields, grid, 4, 1, QStringLiteral("Status"), QStringLiteral("STATUS"), kStatuses);
    m_status = static_cast<FieldItems*>(forms::Binding::of(status));
    // clang-format off
    m_fieldTable.place(m_fields, grid, {
        {.caption = "Data Cancel.", .column = "DAT_CANCEL", .row = 4, .col = 2, .fit = 30},
        {.caption = "Nº Lote", .column = "LOTE", .row = 4, .col = 3, .fit = 30, .readOnly = true, .tab = false},
    });
    // clang-format on
    auto* driver = new QGroupBox(QStringLiteral("Motorista"), m_fields);
    driver->setObjectName(QStringLiteral("Motorista"));
    auto* driverGrid = new QGridLayout(driver);
    // clang-format off
    m_fieldTable.place(driver, driverGrid, {
        {.caption = "Data entrega", .column = "DAT_ENT_MOTORISTA", .fit = 30},
        {.caption = "Nome", .column = "NOM_MOTORISTA", .col = 1, .fit = 30, .upper = true},
    });
    // clang-format on
    driverGrid->setColumnStretch(1, 1);
    grid->addWidget(driver, 6, 0, 1, 4);

    m_navigator = new DbNavigator(m_dialogs, this);
    m_navigator->setObjectName(QStringLiteral("Navigator"));
    // Insert, Edit and Cancel are not offered; Escape does Cancel's part here.
    m_navigator->setVisibleButtons({DbNavigator::First, DbNavigator::Prior, DbNavigator::Next,
                                    DbNavigator::Last, DbNavigator::Delete, DbNavigator::Post});
    const QList<QPair<DbNavigator::Button, QString>> hints{
        {DbNavigator::First, QStringLiteral("Primeiro")}, {DbNavigator::Prior, QStringLiteral("Anterior")},
        {DbNavigator::Next, QStringLiteral("Proximo")},   {DbNavigator::Last, QStringLiteral("Ultimo")},
        {DbNavigator::Delete, QStringLiteral("Deletar")}, {DbNavigator::Post, QStringLiteral("Confimar")}};
    for (const auto& [button, hint] : hints)
        m_navigator->setHint(button, hint);
    m_navigator->setDataset(&guides);
    m_exit = new QPushButton(QStringLiteral("&Sair"), this);
    m_exit->setObjectName(QStringLiteral("Sair"));
    m_fieldTable.tabOrder() << m_exit;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_navigator);
    buttons->addStretch();
    buttons->addWidget(m_exit);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(m_fields);
    main->addLayout(buttons);

    m_fieldTable.applyTabOrder();
    wireRules();
    applyLayout(QString());
    // The fields start disabled whenever no guide is shown yet.
    m_fields->setEnabled(!m_control.showsNone());
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    m_state->setFocus(Qt::OtherFocusReason);
}

QComboBox* TFGuia_ctrl::addItems(QWidget* owner, QGridLayout* grid, int row, int col, const QString& caption,
                                 const QString& column, const QStringList& items) {
    auto* box = new QComboBox(owner);
    box->setObjectName(column);
    new FieldItems(box, m_control.guides(), column, items, m_dialogs, this);
    box->setMinimumContentsLength(14);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* label = new QLabel(caption, owner);
    label->setObjectName(column + QStringLiteral("Label"));
    label->setBuddy(box);
    grid->addWidget(label, row, col);
    grid->addWidget(box, row + 1, col);
    m_fieldTable.captions().insert(box, label);
    m_fieldTable.tabOrder() << box;
    return box;
}

bool TFGuia_ctrl::guard(const std::function<void()>& action) {
    return forms::guard(m_dialogs, action);
}

void TFGuia_ctrl::wireRules() {
    forms::FocusFlow& flow = forms::FocusFlow::of(this);
    connect(&flow, &forms::FocusFlow::left, this, [this](QWidget* w, QWidget* to) {
        // A click on "&Sair" leaves the window without a look-up.
        if (to == m_exit && QApplication::mouseButtons() != Qt::NoButton) return;
        if (w == m_state) {
            // The typed code is upper-cased only for the layout; the combo keeps the text as typed
            // until showFound rewrites it.
            applyLayout(m_state->currentText().trimmed().toUpper());
            // From the state the cursor always goes on to the number, even when Tab or a click was
            // heading elsewhere.
            if (to != m_number) forms::FocusFlow::focusQuietly(m_number);
        } else if (w == m_number) {
            lookUp();
        }
    });
    // No guide found yet: nothing to delete or save, and a move starts from a stored guide.
    m_navigator->beforeAction = [this](DbNavigator::Button button) {
        // With a guide shown, every button proceeds.
        if (!m_control.showsNone()) return true;
        if (button == DbNavigator::Delete || button == DbNavigator::Post) return false;
        // Moves first leave the no-guide condition, and go ahead only if that does not throw.
        return guard([this] { m_control.leaveNone(); });
    };
    connect(m_navigator, &DbNavigator::clicked, this, &TFGuia_ctrl::afterNavigator);
    // Every state change of the guides dataset re-enables or disables the fields.
    connect(&m_control.guides(), &Dataset::stateChanged, this,
            [this] { m_fields->setEnabled(!m_control.showsNone()); });
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
    forms::onWindowKey(this, QKeySequence(Qt::Key_Return), [this] { save(); });
    // Escape drops the guide's pending changes; the window closes with it, as "&Sair" answers Escape.
    forms::onWindowKey(this, QKeySequence(Qt::Key_Escape), [this] {
        guard([this] {
            Dataset& g = m_control.guides();
            // Nothing is cancelled while no guide is shown. The close below runs whether or not
            // the cancel threw.
            if (g.isOpen() && g.isEditing() && !m_control.showsNone()) g.cancel();
        });
        close();
    });
}

// Labels, items and the fields shown follow the state; no value changes.
void TFGuia_ctrl::applyLayout(const QString& uf) {
    // An empty or unknown code gives the non-MG layout, as at construction.
    const StateLayout layout = layoutFor(uf);
    m_fieldTable.captions().value(m_type->box())->setText(layout.typeCaption);
    m_type->setItems(layout.typeItems);
    for (QWidget* w : {static_cast<QWidget*>(m_gcaGc), static_cast<QWidget*>(m_series)}) {
        w->setVisible(layout.mg);
        m_fieldTable.captions().value(w)->setVisible(layout.mg);
    }
    for (QWidget* w : {static_cast<QWidget*>(m_transportDocument), static_cast<QWidget*>(m_agency)}) {
        w->setVisible(!layout.mg);
        m_fieldTable.captions().value(w)->setVisible(!layout.mg);
    }
}

void TFGuia_ctrl::lookUp() {
    const QString uf = m_state->currentText().trimmed().toUpper();
    const QString number = m_number->text().trimmed();
    bool found = false;
    // The cursor sent back selects what is there, to be typed over.
    if (!number.isEmpty() && !guard([&] { found = m_control.find(uf, number); })) {
        forms::FocusFlow::focusQuietly(m_number);
        m_number->selectAll();
        return;
    }
    if (!found) {
        // A guide not found sends the cursor back to the state, with its text selected.
        m_dialogs.warning(kNotRegistered);
        forms::FocusFlow::focusQuietly(m_state);
        m_state->lineEdit()->selectAll();
        return;
    }
    showFound();
    // Tabbing on from the number passed the fields while no guide was shown.
    if (QApplication::focusWidget() == m_exit) forms::FocusFlow::focusQuietly(m_type->box());
}

void TFGuia_ctrl::showFound() {
    Dataset& g = m_control.guides();
    if (!g.isOpen() || g.isEmpty() || m_control.showsNone()) return;
    // The unbound fields are rewritten from the stored guide, so a lower-case code that was typed
    // shows as stored.
    m_state->setEditText(g.field("COD_UF").asString());
    m_number->setText(g.field("NRO_GUIA").asString());
    applyLayout(g.field("COD_UF").asString());
    m_fields->setEnabled(true);
}

void TFGuia_ctrl::afterNavigator() {
    if (m_control.showsNone()) return;
    bool notUsed = false;
    // If markUsage throws, the error is shown and notUsed stays false.
    guard([&] { notUsed = m_control.markUsage(); });
    showFound();
    // The status box then shows kNotUsed in place of its stored value.
    if (notUsed) m_status->showInstead(kNotUsed);
}

void TFGuia_ctrl::save() {
    // The focused edit is written into the guide first; a value it refuses stops the save.
    if (!forms::Binding::commitFocused(this)) return;
    if (!m_control.showsNone()) {
        Dataset& g = m_control.guides();
        const bool saved = guard([&g] {
            if (g.isOpen() && g.isEditing()) g.post();
            // Posting and going straight back into edit keeps the guide editable after Enter.
            if (g.isOpen() && !g.isEmpty()) g.edit();
        });
        if (!saved) return;
    }
    // The cursor returns to the state for the next look-up, also when no guide was shown.
    m_state->setFocus(Qt::OtherFocusReason);
}

void TFGuia_ctrl::closeEvent(QCloseEvent* event) {
    // The control object's tables are closed on every close, including the one from Escape.
    m_control.closeTables();
    event->accept();
}

} // namespace brasalis::guides
