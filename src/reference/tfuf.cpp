#include "reference/tfuf.h"

#include "data/tdm.h"
#include "forms/binding.h"
#include "forms/navigator.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::reference {

namespace {

const QString kUnknownState = QStringLiteral("Não Existe este Estado");

} // namespace

TFUF::TFUF(shell::AppContext& context, QWidget* parent) : QWidget(parent, Qt::Window), m_context(context) {
    setObjectName(QStringLiteral("TFUF"));
    setWindowTitle(QStringLiteral("Estados e Municípios"));
    data::TDm& dm = context.dm;
    platform::Dialogs& dialogs = context.services.dialogs;
    reopen(dm.UF(), dialogs);
    reopen(dm.Municipio(), dialogs);

    auto* states = new QGroupBox(QStringLiteral("Estados"), this);
    m_sigla = new QLineEdit(states);
    m_sigla->setObjectName(QStringLiteral("Sigla"));
    m_sigla->setMaxLength(2);
    m_sigla->installEventFilter(this);
    connect(m_sigla, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = m_sigla->cursorPosition();
        m_sigla->setText(text.toUpper());
        m_sigla->setCursorPosition(cursor);
    });
    m_nome = new QLineEdit(states);
    m_nome->setObjectName(QStringLiteral("Nome"));
    m_nomeField = new forms::FieldEdit(m_nome, dm.UF(), QStringLiteral("NOM_UF"), dialogs, this);
    m_nomeField->setUpperCase(true);
    m_icms = new QLineEdit(states);
    m_icms->setObjectName(QStringLiteral("ICMS"));
    m_icmsField = new forms::FieldEdit(m_icms, dm.UF(), QStringLiteral("PER_ICMS"), dialogs, this);
    m_states = new forms::DbNavigator(dialogs, states);
    m_states->setObjectName(QStringLiteral("NavEstados"));
    m_states->setDataset(&dm.UF());
    m_states->setFocusPolicy(Qt::TabFocus);
    auto* statesForm = new QFormLayout;
    statesForm->addRow(QStringLiteral("Sigla"), m_sigla);
    statesForm->addRow(QStringLiteral("Nome"), m_nome);
    statesForm->addRow(QStringLiteral("ICMS (%) :"), m_icms);
    auto* statesLayout = new QVBoxLayout(states);
    statesLayout->addLayout(statesForm);
    statesLayout->addWidget(m_states);

    auto* municipalities = new QGroupBox(QStringLiteral("Municípios"), this);
    m_grid = new DbGrid(dm.Municipio(), dialogs, municipalities);
    m_grid->setObjectName(QStringLiteral("GridMunicipios"));
    m_grid->setColumns({{QStringLiteral("COD_UF"), QStringLiteral("Codigo  Municipio-UF")},
                        {QStringLiteral("NOM_MUNICIPIO"), QStringLiteral("Nome")},
                        {QStringLiteral("COD_MUNICIPIO")}});
    m_grid->setReadOnlyColumns({QStringLiteral("COD_UF")});
    m_municipalities = new forms::DbNavigator(dialogs, municipalities);
    m_municipalities->setObjectName(QStringLiteral("NavMunicipios"));
    m_municipalities->setDataset(&dm.Municipio());
    m_municipalities->beforeAction = [this](forms::DbNavigator::Button) {
        m_grid->finishEditing(true);
        return true;
    };
    auto* municipalitiesLayout = new QVBoxLayout(municipalities);
    municipalitiesLayout->addWidget(m_grid);
    municipalitiesLayout->addWidget(m_municipalities);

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
    resize(460, 520);

    connect(m_states, &forms::DbNavigator::clicked, this, [this](forms::DbNavigator::Button button) {
        showSigla();
        if (button == forms::DbNavigator::Insert) m_sigla->setFocus();
    });
    connect(m_municipalities, &forms::DbNavigator::clicked, this, [this](forms::DbNavigator::Button button) {
        if (button != forms::DbNavigator::Insert) return;
        m_grid->setFocus();
        m_grid->showCurrent(m_grid->datasetModel()->columnOf(QStringLiteral("NOM_MUNICIPIO")));
    });
    connect(m_grid, &DbGrid::left, this, &TFUF::municipalitiesLeft);
    keepOpen(this, dm.UF(), dialogs);
    keepOpen(this, dm.Municipio(), dialogs);
}

void TFUF::showSigla() {
    data::Dataset& uf = m_context.dm.UF();
    m_sigla->setText(uf.isOpen() ? uf.field(QStringLiteral("COD_UF")).asString() : QString());
}

bool TFUF::event(QEvent* event) {
    // Coming back to the window while typing a code keeps the code.
    if (event->type() == QEvent::WindowActivate && (!m_activated || !m_sigla->hasFocus())) {
        m_activated = true;
        m_activating = true;
        showSigla();
        m_states->setFocus();
        m_activating = false;
    }
    return QWidget::event(event);
}

bool TFUF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_sigla && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Closing the window is not leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !m_activating &&
            !m_closing && isVisible())
            siglaLeft();
    }
    return QWidget::eventFilter(watched, event);
}

void TFUF::siglaLeft() {
    data::Dataset& uf = m_context.dm.UF();
    const QString code = m_sigla->text().trimmed().toUpper();
    try {
        if (uf.state() == data::DatasetState::Insert) {
            uf.field(QStringLiteral("COD_UF")).setAsString(code);
            return;
        }
        if (uf.locate({QStringLiteral("COD_UF")}, {code})) {
            showSigla();
            m_nome->setFocus();
            return;
        }
    } catch (const data::DataError& e) {
        m_context.services.dialogs.error(e.message());
        m_sigla->setFocus();
        return;
    } catch (const data::Abort&) {
        m_sigla->setFocus();
        return;
    }
    m_context.services.dialogs.warning(kUnknownState);
    m_sigla->setFocus();
}

void TFUF::municipalitiesLeft() {
    data::Dataset& municipio = m_context.dm.Municipio();
    if (!municipio.isEditing()) return;
    try {
        // A new row left untouched is dropped, as the grid does on leaving.
        if (municipio.isModified())
            municipio.post();
        else
            municipio.cancel();
    } catch (const data::DataError& e) {
        m_context.services.dialogs.error(e.message());
        municipio.cancel();
    } catch (const data::Abort&) {
        // The rule has shown its own message.
        municipio.cancel();
    }
}

void TFUF::closeEvent(QCloseEvent* event) {
    m_closing = true;
    m_grid->finishEditing(false);
    // Reread rather than left closed, so that every municipality list sees the changes.
    reopen(m_context.dm.UF(), m_context.services.dialogs);
    reopen(m_context.dm.Municipio(), m_context.services.dialogs);
    event->accept();
}

} // namespace brasalis::reference
