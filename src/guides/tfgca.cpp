/*
 * Builds the guide receipt window on the lots dataset through the GuideReceipt it owns. The
 * constructor leases the tables and starts a new lot, then places each field with its caption
 * above it. After that it wires the rules and applies the layout of the lot's state. Leaving the
 * state reruns stateChosen and applyLayout, any navigator action puts the current lot back in
 * edit, and OK or Enter registers one guide. Closing the window closes the tables.
 */
#include "guides/tfgca.h"

#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "forms/navigator.h"
#include "forms/window.h"
#include "guides/guidefields.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::guides {

using data::Dataset;
using forms::DbNavigator;

namespace {
const QString kReturnDateBlank = QStringLiteral("Data da devolução em branco");
} // namespace

TFGca::TFGca(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs),
      m_receipt(context.dm), m_fieldTable(this, m_receipt.lots(), m_dialogs) {
    setObjectName(QStringLiteral("TFGca"));
    setWindowTitle(QStringLiteral("Recebimento de Guias"));
    // Fresh lots, guides and states, and a new lot to fill in.
    guard([this] { m_receipt.openTables(); });

    Dataset& gca = m_receipt.lots();
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(2);

    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("Estado"));
    // The state is bound to the lot's Estado column, with its choices taken from the COD_UF column
    // of the states table.
    new forms::FieldLookup(m_state, gca, QStringLiteral("Estado"), context.dm.UF(), QStringLiteral("COD_UF"),
                           m_dialogs, this);
    addLabel(form, 0, 0, QStringLiteral("Estado"), m_state);
    m_fieldTable.tabOrder() << m_state;

    // The MG items only start the box off; applyLayout sets the list for the lot's state before
    // the window shows.
    QComboBox* type = addItems(form, 0, 1, QStringLiteral("Tipo Autorização"),
                               QStringLiteral("Tipo_Autorizacao"), layoutFor(QStringLiteral("MG")).typeItems);
    // The cast holds because addItems always binds its box with a FieldItems.
    m_type = static_cast<FieldItems*>(forms::Binding::of(type));

    // The municipality of the lot is kept, never shown.
    m_fieldTable.make(this, {.column = "Nom_Municipio", .tab = false, .table = &gca})->edit()->hide();

    auto* document = new QLineEdit(this);
    document->setObjectName(QStringLiteral("Nro_Autorizacao"));
    // Bound to Nro_Autorizacao with no mask yet; wireRules sets the mask only while the cursor is
    // in the field.
    m_document = new MaskedFieldEdit(document, gca, QStringLiteral("Nro_Autorizacao"), m_dialogs, this);
    m_document->fitToColumn();
    addLabel(form, 0, 2, QStringLiteral("Nro. Documento"), document);
    m_fieldTable.tabOrder() << document;

    addItems(form, 0, 3, QStringLiteral("Essência"), QStringLiteral("Essencia_GCA_GC"),
             {QStringLiteral("Plantada"), QStringLiteral("Nativa")});

    m_gcaGc =
        m_fieldTable.place(this, form, {.caption = "Gca-GC", .column = "Nro_GCA_GC", .row = 2, .fit = 45})
            ->edit();
    m_series =
        m_fieldTable
            .place(this, form,
                   {.caption = "Série Gca-GC", .column = "Serie_GCA_GC", .row = 2, .col = 1, .fit = 45})
            ->edit();
    m_transportDocument = addItems(form, 2, 2, QStringLiteral("Nro. Docto Transporte"),
                                   QStringLiteral("Tipo_Doc_Transporte"), {});
    m_agency = addItems(form, 2, 3, QStringLiteral("Orgão Expedidor"), QStringLiteral("Orgao_Expedidor"), {});

    const QList<forms::FieldEdit*> dates =
        // clang-format off
        m_fieldTable.place(this, form, {
            {.caption = "Recebimento", .column = "Entrega", .row = 4, .fit = 45},
            {.caption = "Devolução", .column = "Vencto", .row = 4, .col = 1, .fit = 45},
            {.caption = "Nº Lote", .column = "Lote", .row = 4, .col = 2, .fit = 45, .readOnly = true, .tab = false},
        });
    // clang-format on
    m_returnDate = dates[1]->edit();

    m_navigator = new DbNavigator(m_dialogs, this);
    m_navigator->setObjectName(QStringLiteral("Navigator"));
    m_navigator->setVisibleButtons({DbNavigator::First, DbNavigator::Prior, DbNavigator::Next,
                                    DbNavigator::Last, DbNavigator::Insert, DbNavigator::Delete,
                                    DbNavigator::Edit, DbNavigator::Cancel, DbNavigator::Refresh});
    m_navigator->setDataset(&gca);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_exit = new QPushButton(QStringLiteral("&Sair"), this);
    m_exit->setObjectName(QStringLiteral("Sair"));
    m_fieldTable.tabOrder() << m_ok << m_exit;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_navigator);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);

    m_status = new QLabel(QStringLiteral("...."), this);
    m_status->setObjectName(QStringLiteral("StatusLine"));
    m_status->setFrameShape(QFrame::StyledPanel);

    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addSpacing(6);
    main->addLayout(buttons);
    main->addWidget(m_status);

    // Tab order follows the order in which fields were appended to the field table, not their grid
    // positions.
    m_fieldTable.applyTabOrder();
    wireRules();
    applyLayout();
    forms::placeWhenShown(*this, forms::Placement::SizeAndCentre);
    m_state->setFocus(Qt::OtherFocusReason);
}

// The caption goes in the row above its field, so rows 0, 2 and 4 hold captions and rows 1, 3 and
// 5 hold fields. The captions map lets applyLayout rename or hide a field's label together with
// the field.
QLabel* TFGca::addLabel(QGridLayout* grid, int row, int col, const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(field->objectName() + QStringLiteral("Label"));
    label->setBuddy(field);
    grid->addWidget(label, row, col);
    grid->addWidget(field, row + 1, col);
    m_fieldTable.captions().insert(field, label);
    return label;
}

QComboBox* TFGca::addItems(QGridLayout* grid, int row, int col, const QString& caption, const QString& column,
                           const QStringList& items) {
    auto* box = new QComboBox(this);
    box->setObjectName(column);
    new FieldItems(box, m_receipt.lots(), column, items, m_dialogs, this);
    box->setMinimumContentsLength(12);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    addLabel(grid, row, col, caption, box);
    m_fieldTable.tabOrder() << box;
    return box;
}

// Any exception from the action is shown through the window's dialogs; a false result means the
// action did not complete.
bool TFGca::guard(const std::function<void()>& action) {
    return forms::guard(m_dialogs, action);
}

void TFGca::wireRules() {
    forms::Binding* state = forms::Binding::of(m_state);
    connect(state, &forms::Binding::left, this, [this] {
        guard([this] { m_receipt.stateChosen(); });
        // The layout is applied even when stateChosen fails, so the labels follow whatever the
        // state field now holds.
        applyLayout();
    });
    // The authorisation number takes the mask of its type while the cursor is in it.
    connect(m_document, &forms::Binding::entered, this, [this] {
        Dataset& gca = m_receipt.lots();
        // Example: state MG with type "APEF" gets the seven-digit mask, while any state other than
        // MG gets no mask.
        if (gca.isOpen())
            m_document->setEditMask(
                documentMask(gca.field("Estado").asString(), gca.field("Tipo_Autorizacao").asString()));
    });
    // Clearing the mask on leaving keeps it from applying to a type chosen later.
    connect(m_document, &forms::Binding::left, this, [this] { m_document->setEditMask(QString()); });
    connect(forms::Binding::of(m_returnDate), &forms::Binding::left, this, [this](QWidget* to) {
        Dataset& gca = m_receipt.lots();
        // Only a mouse click on Sair counts as leaving; tabbing onto Sair still gets the check.
        const bool leavingWindow = to == m_exit && QApplication::mouseButtons() != Qt::NoButton;
        // A filled return date, or a closed lots table, passes without a warning.
        if (leavingWindow || !gca.isOpen() || !gca.field("Vencto").isNull()) return;
        m_dialogs.warning(kReturnDateBlank);
        forms::FocusFlow::focusQuietly(m_returnDate);
        m_returnDate->selectAll(); // typed over, as on entering it
    });
    // A navigator move can leave the lot merely browsed. Putting it back in edit lets OK register
    // without pressing Edit, and the layout follows the newly current lot's state.
    connect(m_navigator, &DbNavigator::clicked, this, [this] {
        guard([this] { m_receipt.editCurrent(); });
        applyLayout();
    });
    connect(m_ok, &QPushButton::clicked, this, &TFGca::registerGuide);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
    // "OK" is the window's confirming button; a focused button answers Enter itself.
    forms::onWindowKey(this, QKeySequence(Qt::Key_Return), [this] {
        // Example: Enter with focus on Sair closes the window, while Enter with focus in a field
        // registers the guide.
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget()))
            button->click();
        else
            registerGuide();
    });
}

// Labels, items and the fields shown follow the lot's state; the values stay as they are.
void TFGca::applyLayout() {
    Dataset& gca = m_receipt.lots();
    // A closed table reads as no state, which gives the non-MG layout.
    const StateLayout layout = layoutFor(gca.isOpen() ? gca.field("Estado").asString() : QString());
    m_fieldTable.captions().value(m_type->box())->setText(layout.typeCaption);
    m_type->setItems(layout.typeItems);
    // The GCA-GC number and series show only for MG, and the transport document and agency only
    // elsewhere, each together with its caption.
    for (QWidget* w : {static_cast<QWidget*>(m_gcaGc), static_cast<QWidget*>(m_series)}) {
        w->setVisible(layout.mg);
        m_fieldTable.captions().value(w)->setVisible(layout.mg);
    }
    for (QWidget* w : {static_cast<QWidget*>(m_transportDocument), static_cast<QWidget*>(m_agency)}) {
        w->setVisible(!layout.mg);
        m_fieldTable.captions().value(w)->setVisible(!layout.mg);
    }
}

void TFGca::registerGuide() {
    // The field being typed in is written to the lot first; a value it refuses stops the
    // registration here.
    if (!forms::Binding::commitFocused(this)) return;
    std::optional<Registration> done;
    // A thrown error has already been shown. A nullopt result means the lot was neither inserted
    // nor edited, so there is nothing to report.
    if (!guard([&] { done = m_receipt.registerGuide(); })) return;
    if (!done) return;
    m_status->setText(QStringLiteral("Incluindo Guia : %1").arg(done->number));
    // Opened by an invoice window: one guide, then back to the invoice.
    if (isModal()) close();
}

void TFGca::closeEvent(QCloseEvent* event) {
    // The tables are closed before the close is accepted, whatever state the lot is in.
    m_receipt.closeTables();
    event->accept();
}

} // namespace brasalis::guides
