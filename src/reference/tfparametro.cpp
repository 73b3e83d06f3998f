#include "reference/tfparametro.h"

#include "data/tdm.h"
#include "reference/tfpreco.h"
#include "forms/binding.h"
#include "forms/navigator.h"
#include "forms/guard.h"
#include "forms/window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace brasalis::reference {

namespace {

const QString kInvalidLocation = QStringLiteral("Estado/Municipio invalido");

// A drop-down of fixed choices over a field; any other text may be typed.
class ChoiceBinding : public QObject {
  public:
    ChoiceBinding(QComboBox* box, data::Dataset& dataset, const QString& field, platform::Dialogs& dialogs)
        : QObject(box), m_box(box), m_dataset(dataset), m_field(field), m_dialogs(dialogs) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        connect(box, &QComboBox::activated, this, [this] { commit(); });
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this] { commit(); });
        connect(&dataset, &data::Dataset::currentChanged, this, &ChoiceBinding::refresh);
        connect(&dataset, &data::Dataset::stateChanged, this, &ChoiceBinding::refresh);
        connect(&dataset, &data::Dataset::fieldChanged, this, [this](const QString& name) {
            if (name.compare(m_field, Qt::CaseInsensitive) == 0) refresh();
        });
        refresh();
    }

    bool commit() {
        if (m_updating || !m_dataset.isOpen()) return true;
        data::Field& f = m_dataset.field(m_field);
        if (m_box->currentText() == f.asString()) return true;
        QScopedValueRollback guard(m_updating, true);
        return forms::guard(m_dialogs, [&] { f.setAsString(m_box->currentText()); });
    }

  private:
    void refresh() {
        if (m_updating) return;
        QScopedValueRollback guard(m_updating, true);
        m_box->setEditText(m_dataset.isOpen() ? m_dataset.field(m_field).asString() : QString());
    }

    QComboBox* m_box;
    data::Dataset& m_dataset;
    QString m_field;
    platform::Dialogs& m_dialogs;
    bool m_updating = false;
};

} // namespace

QString countryCodeFor(const QString& country) {
    return country.toUpper() == QLatin1String("BRASIL") ? QStringLiteral("1058") : QString();
}

bool companyLocationValid(data::Dataset& parametro, data::Dataset& municipalities) {
    const QString state = parametro.field(QStringLiteral("END_EMPRESA_UF")).asString();
    const QString name = parametro.field(QStringLiteral("END_EMPRESA_nom_MUNIC")).asString();
    for (int row = 0; row < municipalities.cachedRowCount(); ++row)
        if (municipalities.cachedValue(row, QStringLiteral("COD_UF")).toString() == state &&
            municipalities.cachedValue(row, QStringLiteral("NOM_MUNICIPIO")).toString() == name)
            return true;
    return false;
}

TFParametro::TFParametro(shell::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_parametro(context.dm.Parametro()),
      m_states(context.dm.UF()), m_municipalities(context.dm.Municipio()) {
    setObjectName(QStringLiteral("TFParametro"));
    setWindowTitle(QStringLiteral("Parametros"));
    platform::Dialogs& dialogs = context.services.dialogs;
    // Reread: another workstation may have changed the row, the states or the municipalities.
    forms::guard(dialogs, [this] {
        for (data::Dataset* table : {&m_parametro, &m_states, &m_municipalities}) {
            table->close();
            table->open();
        }
    });

    m_form = new QFormLayout;
    addEdit(QStringLiteral("Nome da empresa"), QStringLiteral("NOM_EMPRESA"), true);
    addEdit(QStringLiteral("Nome reduzido"), QStringLiteral("NOM_EMPRESA_RED"), true);
    addEdit(QStringLiteral("CGC"), QStringLiteral("CIC_EMPRESA"), true);
    addEdit(QStringLiteral("Inscrição estadual"), QStringLiteral("INS_ESTADUAL"), true);
    addEdit(QStringLiteral("Registro no IBAMA"), QStringLiteral("Ins_ibama"), true);
    addEdit(QStringLiteral("Registro no IEF"), QStringLiteral("Ins_ief"), true);
    addEdit(QStringLiteral("Endereço"), QStringLiteral("END_EMPRESA_RUA"), true);
    addEdit(QStringLiteral("Número"), QStringLiteral("END_EMPRESA_NUMERO"), false);
    addEdit(QStringLiteral("Complemento"), QStringLiteral("END_EMPRESA_COMPLEMENTO"), false);
    addEdit(QStringLiteral("Bairro"), QStringLiteral("END_EMPRESA_BAIRRO"), true);

    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("END_EMPRESA_UF"));
    m_boxes << new forms::FieldLookup(m_state, m_parametro, QStringLiteral("END_EMPRESA_UF"), m_states,
                                      QStringLiteral("COD_UF"), dialogs, this);
    m_form->addRow(QStringLiteral("Estado"), m_state);
    auto* municipality = new QComboBox(this);
    municipality->setObjectName(QStringLiteral("END_EMPRESA_nom_MUNIC"));
    municipality->setEditable(true);
    m_municipality =
        new forms::FieldLookup(municipality, m_parametro, QStringLiteral("END_EMPRESA_nom_MUNIC"),
                               m_municipalities, QStringLiteral("NOM_MUNICIPIO"), dialogs, this);
    m_boxes << m_municipality;
    m_form->addRow(QStringLiteral("Município"), municipality);
    addEdit(QStringLiteral("Cod.Munic."), QStringLiteral("CodMun"), false);
    m_municipalityCode = m_edits.last();
    m_municipalityCode->setReadOnly(true);
    m_municipalityCode->edit()->setFocusPolicy(Qt::NoFocus);

    addEdit(QStringLiteral("CEP"), QStringLiteral("END_CEP"), false);
    addEdit(QStringLiteral("País"), QStringLiteral("END_EMPRESA_PAIS"), false);
    m_country = m_edits.last();
    connect(m_country->edit(), &QLineEdit::editingFinished, this, &TFParametro::countryLeft);
    addEdit(QStringLiteral("Código País"), QStringLiteral("END_EMPRESA_PAIS_COD"), false);
    addEdit(QStringLiteral("Telefone"), QStringLiteral("END_EMPRESA_TELEFONE"), false);
    addChoices(QStringLiteral("Usar NF-e"), QStringLiteral("NFE"),
               {QStringLiteral("Sim"), QStringLiteral("Não")});
    addChoices(QStringLiteral("Modelo de NFE"), QStringLiteral("Modelo_NF"),
               {QStringLiteral("Quintaro"), QStringLiteral("Orvel"), QStringLiteral("Montelavra"),
                QStringLiteral("N.Varzena -Qui"), QStringLiteral("NFe")});

    // The municipality list and code follow the state the row names.
    connect(&m_parametro, &data::Dataset::fieldChanged, this, [this](const QString& name) {
        if (name.compare(QLatin1String("END_EMPRESA_UF"), Qt::CaseInsensitive) == 0) followState();
        if (name.compare(QLatin1String("END_EMPRESA_nom_MUNIC"), Qt::CaseInsensitive) == 0)
            m_municipalityCode->refresh();
    });
    followState();

    auto* exit = new QPushButton(QStringLiteral("&Sair"), this);
    exit->setObjectName(QStringLiteral("BtSair"));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addWidget(exit, 0, Qt::AlignRight);
}

QLineEdit* TFParametro::addEdit(const QString& caption, const QString& column, bool upperCase) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(column);
    auto* binding = new forms::FieldEdit(edit, m_parametro, column, m_context.services.dialogs, this);
    binding->setUpperCase(upperCase);
    m_edits << binding;
    m_form->addRow(caption, edit);
    return edit;
}

QComboBox* TFParametro::addChoices(const QString& caption, const QString& column,
                                   const QStringList& choices) {
    auto* box = new QComboBox(this);
    box->setObjectName(column);
    box->addItems(choices);
    m_boxes << new ChoiceBinding(box, m_parametro, column, m_context.services.dialogs);
    m_form->addRow(caption, box);
    return box;
}

// Makes the row's state the current one, so the municipality list offers that state's municipalities.
void TFParametro::followState() {
    if (!m_parametro.isOpen() || !m_states.isOpen()) return;
    const QString state = m_parametro.field(QStringLiteral("END_EMPRESA_UF")).asString();
    forms::guard(m_context.services.dialogs, [&] { m_states.locate({QStringLiteral("COD_UF")}, {state}); });
    m_municipality->reloadItems();
    m_municipalityCode->refresh();
}

void TFParametro::countryLeft() {
    if (!m_country->commit()) return;
    const QString code = countryCodeFor(m_parametro.field(QStringLiteral("END_EMPRESA_PAIS")).asString());
    if (!code.isEmpty())
        forms::guard(m_context.services.dialogs,
                     [&] { m_parametro.setValue(QStringLiteral("END_EMPRESA_PAIS_COD"), code); });
}

bool TFParametro::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && m_parametro.isOpen() && !m_parametro.isEditing())
        forms::guard(m_context.services.dialogs, [this] { m_parametro.edit(); });
    return QWidget::event(event);
}

void TFParametro::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    forms::centreOnScreen(*this);
}

bool TFParametro::commitAll() {
    for (forms::FieldEdit* edit : m_edits)
        if (!edit->commit()) return false;
    for (QObject* box : m_boxes) {
        if (auto* lookup = qobject_cast<forms::FieldLookup*>(box)) {
            if (!lookup->commit()) return false;
        } else if (!static_cast<ChoiceBinding*>(box)->commit()) {
            return false;
        }
    }
    return true;
}

void TFParametro::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!m_parametro.isOpen()) {
        event->accept();
        return;
    }
    if (!commitAll()) return;
    if (!companyLocationValid(m_parametro, m_municipalities)) {
        m_context.services.dialogs.warning(kInvalidLocation);
        m_state->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!forms::guard(m_context.services.dialogs, [this] {
            if (m_parametro.isEditing()) m_parametro.post();
        }))
        return;
    // Windows that need the parameters reopen them.
    m_parametro.close();
    m_states.close();
    m_municipalities.close();
    event->accept();
}

} // namespace brasalis::reference
