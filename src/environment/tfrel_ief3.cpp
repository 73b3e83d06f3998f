/*
 * Builds the IEF form that lists every guide of a state, or of one lot's number range, joined to
 * any entry invoice that used it, together with the window that asks for it. buildRelIef3 parses
 * the limit date once and hands the query, parameters and per-row status rule to buildIefForm;
 * guideStatus decides what an unused guide shows. The window fills its lot list with lotLine text
 * and passes the first six characters of the chosen line as the lot, so both must keep the
 * six-digit lot at the start.
 */
#include "environment/tfrel_ief3.h"

#include "common/conversion.h"
#include "common/displaymask.h"
#include "data/database.h"
#include "data/tdm.h"
#include "forms/focusflow.h"
#include "forms/guard.h"
#include "shell/appcontext.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace brasalis::environment {

using namespace reports;

namespace {

// Left joins keep a guide with no invoice, with its invoice and entry columns null. The EF test
// sits in the join, so an invoice whose entry is not EF keeps its row with empty entry columns
// instead of dropping the guide.
const QString kSelect =
    QStringLiteral("SELECT guia.NRO_GUIA AS nro_guia, guia.STATUS, guia.DAT_CANCEL, guia.LOTE,"
                   " ent_carvao.des_classe, ent_carvao.cod_aut_desmate, ent_carvao.Nom_munic_produtor,"
                   " ent_carvao.nro_nf_avulsa, ent_carvao.qtd_m3_avulsa, ent_carvao.dat_nf_avulsa,"
                   " nfe.nro_nfe, nfe.dat_nfe, nfe.qtd_m3, nfe.nro_selo"
                   " FROM guia"
                   " LEFT OUTER JOIN nfe ON (guia.NRO_GUIA = nfe.Nro_guia)"
                   " LEFT OUTER JOIN ent_carvao ON (ent_carvao.NRO_ENTRADA = nfe.Nro_entrada"
                   " AND ent_carvao.Fato = nfe.fato AND ent_carvao.fato = 'EF')"
                   " WHERE guia.COD_UF = :p1");
const QString kOneLot = QStringLiteral(" AND guia.nro_guia BETWEEN :p2 AND :p3");
const QString kOrder = QStringLiteral(" ORDER BY guia.lote, guia.nro_guia, nfe.nro_nfe");

} // namespace

QString guideStatus(const QVariant& cancelled, const QString& storedStatus, const std::optional<QDate>& limit,
                    const QString& limitText) {
    const QDateTime when = data::fromDbDateTime(cancelled);
    // With no cancellation date the guide is in transit whatever its stored status, and the limit
    // is never looked at.
    if (!when.isValid()) return QStringLiteral("Em Trânsito");
    if (!limit) throw data::DataError(QString("'%1' is not a valid date").arg(limitText));
    // A cancellation on the limit day itself counts: a guide cancelled on the limit shows its
    // stored status, while one cancelled a day later shows "Em Trânsito".
    return when.date() <= *limit ? storedStatus.trimmed() : QStringLiteral("Em Trânsito");
}

QString lotLine(int lot, const QDate& entrega, qint64 first, qint64 last) {
    // For example, lot 12 numbered from 1 to 500 reads "000012", eight blanks, the date, ten
    // blanks, "00000000001", eight blanks and "0000000500".
    return common::formatDisplayMask("000000", lot) + QString(8, ' ') + common::formatDate(entrega) +
           QString(10, ' ') + common::formatDisplayMask("00000000000", double(first)) + QString(8, ' ') +
           common::formatDisplayMask("0000000000", double(last));
}

ReportRun buildRelIef3(const ReportInput& input) {
    const QString limitText = input.options.contains("data-limite")
                                  ? input.options.value("data-limite").toString()
                                  : common::formatDate(input.period.to);
    // A bad limit is kept as nullopt instead of failing here, so the report still runs when no
    // unused guide has a cancellation date.
    std::optional<QDate> limit;
    try {
        limit = common::toDate(limitText.trimmed());
    } catch (const common::ConversionError&) {
    }

    IefForm form;
    form.name = "TFRel_ief3_rep";
    form.title = "IEF II   por ordem de Lotes de Gca ( Remessas nao Cadastradas)";
    form.sql = kSelect;
    form.params = {{"p1", chosenState(input)}};
    const QString lotText = input.options.value("lote").toString().trimmed();
    if (!lotText.isEmpty()) {
        const int lot = common::toInteger(lotText);
        QSqlQuery q =
            data::exec(input.db, "SELECT Num_ini, Num_fim FROM gca WHERE Lote = ? ORDER BY id", {lot});
        // A lot that is not registered has no guide.
        const bool found = q.next();
        form.sql += kOneLot;
        // When no lot is found the range becomes 1 to 0, which BETWEEN never matches, so the form
        // lists no guide. When a lot appears more than once, only its first gca row by id is used.
        form.params.insert("p2", found ? q.value(0).toLongLong() : 1);
        form.params.insert("p3", found ? q.value(1).toLongLong() : 0);
    }
    form.sql += kOrder;
    form.linesPerPage = 19;
    form.classes = {{"NATIVO"}, {"PLANTADO", "EUCALIPTO", "EUCALIPTOS"}, {}, true};
    // A guide with no invoice has no volume, so it is not counted and gets a status instead; a
    // used guide's status is blank.
    const auto used = [](const ReportContext& c) { return c.row().number("qtd_m3") != 0; };
    form.counted = used;
    form.status = [used, limit, limitText](const ReportContext& c) {
        if (used(c)) return QString();
        return guideStatus(c.row().value("DAT_CANCEL"), c.row().text("STATUS"), limit, limitText);
    };
    return buildIefForm(input, std::move(form));
}

TFRel_ief3::TFRel_ief3(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_ief3", "IEF II   por ordem de Lotes de Gca ( Remessas nao Cadastradas)",
                      parent) {
    // A guide listing of its own: one limit date instead of the period.
    for (QGroupBox* group : findChildren<QGroupBox*>())
        if (group->title() == "Periodo") group->hide();

    auto* limitGroup = new QGroupBox("Data limite de Guias Utilizadas", optionsArea());
    m_limit = dateEdit(limitGroup, "DataLimite");
    // The limit starts at today, taken from the application clock.
    m_limit->setText(common::formatDate(context.services.clock.today()));
    auto* limitRow = new QHBoxLayout(limitGroup);
    limitRow->addWidget(m_limit);
    limitRow->addStretch();

    auto* ufGroup = new QGroupBox("UF", optionsArea());
    m_uf = new StateTableBox(context, ufGroup);
    auto* ufRow = new QHBoxLayout(ufGroup);
    ufRow->addWidget(m_uf);
    ufRow->addStretch();

    auto* lotGroup = new QGroupBox("Nº Guias ", optionsArea());
    m_lots = new QComboBox(lotGroup);
    m_lots->setObjectName("Lotes");
    QFont fixed("Liberation Mono");
    m_lots->setFont(fixed);
    auto* heading =
        new QLabel("Nº Lote       Data Retirada         Nº Inicial               Nº  Final   ", lotGroup);
    heading->setFont(fixed);
    auto* lotLayout = new QVBoxLayout(lotGroup);
    lotLayout->addWidget(heading);
    lotLayout->addWidget(m_lots);

    QBoxLayout* area = optionsLayout(*this);
    area->addWidget(limitGroup);
    area->addWidget(ufGroup);
    area->addWidget(lotGroup);
    fillLots();
    // Picking another state refills the list with that state's lots.
    connect(m_uf, &QComboBox::activated, this, &TFRel_ief3::fillLots);
    // Entering the list reads the lots again, of the state shown.
    connect(&forms::FocusFlow::of(this), &forms::FocusFlow::entered, this, [this](QWidget* w) {
        if (w == m_lots) fillLots();
    });
    m_limit->setFocus(Qt::OtherFocusReason);
    m_limit->setCursorPosition(0);

    options = [this]() -> std::optional<QVariantMap> {
        // The first six characters of the chosen line are the lot number. The blank first item
        // gives an empty lot, which lists every guide.
        return QVariantMap{
            {"uf", m_uf->state()}, {"data-limite", m_limit->text()}, {"lote", m_lots->currentText().left(6)}};
    };
}

void TFRel_ief3::fillLots() {
    // The chosen line is kept so the refill can select it again if it is still there.
    const QString chosen = m_lots->currentText();
    m_lots->clear();
    m_lots->addItem({});
    forms::guard(context().services.dialogs, [this] {
        QSqlQuery q =
            data::exec(context().dm.database(),
                       "SELECT Lote, Entrega, Num_ini, Num_fim FROM gca WHERE Estado = ? ORDER BY Lote",
                       {m_uf->state()});
        while (q.next())
            m_lots->addItem(lotLine(q.value(0).toInt(), data::fromDbDateTime(q.value(1)).date(),
                                    q.value(2).toLongLong(), q.value(3).toLongLong()));
    });
    // findText gives -1 when the old line is gone, and max turns that into the blank first item.
    m_lots->setCurrentIndex(std::max(0, m_lots->findText(chosen)));
}

} // namespace brasalis::environment
