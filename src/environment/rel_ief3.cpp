/*
 * Builds the guide-control form, which starts from the guia table rather than from the invoices.
 * Left outer joins keep guides that have no invoice or entry. The "lote" option can narrow the
 * guides to one registered lot's number range. The "data-limite" option, defaulting to the
 * period's last day, decides the status of cancelled guides. The status column and the class
 * totals both rest on the same test of whether a row's qtd_m3 is non-zero.
 */
#include "environment/rel_ief3.h"

#include "common/conversion.h"
#include "common/displaymask.h"
#include "data/database.h"
#include "data/tdm.h"

#include <QSqlQuery>

namespace brasalis::environment {

using namespace reports;

namespace {

// There is no date condition: the period only supplies the default limit date. Guide numbers come
// from guia, aliased to nro_guia so the shared detail band finds them. A guide without an invoice
// still gives a row, with the nfe and ent_carvao columns null.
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
// Added only when a lot is given, with the bounds read from gca.
const QString kOneLot = QStringLiteral(" AND guia.nro_guia BETWEEN :p2 AND :p3");
const QString kOrder = QStringLiteral(" ORDER BY guia.lote, guia.nro_guia, nfe.nro_nfe");

} // namespace

// A guide with no valid cancel date is "Em Trânsito". A guide cancelled on or before the limit
// shows its stored status, trimmed. One cancelled after the limit is again "Em Trânsito". An
// unparseable limit only raises the DataError once a guide with a cancel date reaches this point.
QString guideStatus(const QVariant& cancelled, const QString& storedStatus, const std::optional<QDate>& limit,
                    const QString& limitText) {
    const QDateTime when = data::fromDbDateTime(cancelled);
    if (!when.isValid()) return QStringLiteral("Em Trânsito");
    if (!limit) throw data::DataError(QString("'%1' is not a valid date").arg(limitText));
    return when.date() <= *limit ? storedStatus.trimmed() : QStringLiteral("Em Trânsito");
}

// Lays out one fixed-width lot line: the lot through a six-zero mask, 8 spaces, the delivery date,
// 10 spaces, then the first and last guide numbers through eleven- and ten-zero masks, separated
// by 8 spaces.
QString lotLine(int lot, const QDate& entrega, qint64 first, qint64 last) {
    return common::formatDisplayMask("000000", lot) + QString(8, ' ') + common::formatDate(entrega) +
           QString(10, ' ') + common::formatDisplayMask("00000000000", double(first)) + QString(8, ' ') +
           common::formatDisplayMask("0000000000", double(last));
}

ReportRun buildRelIef3(const ReportInput& input) {
    // Without the option, the limit is the period's last day, formatted and then parsed back below
    // like a typed value.
    const QString limitText = input.options.contains("data-limite")
                                  ? input.options.value("data-limite").toString()
                                  : common::formatDate(input.period.to);
    std::optional<QDate> limit;
    // A parse failure is swallowed and leaves limit empty, so the error is left to guideStatus.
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
        // For a lot that is not found, the range becomes BETWEEN 1 AND 0, which no guide number
        // satisfies, so the report ends with the no-data message.
        form.params.insert("p2", found ? q.value(0).toLongLong() : 1);
        form.params.insert("p3", found ? q.value(1).toLongLong() : 0);
    }
    form.sql += kOrder;
    form.linesPerPage = 19;
    form.classes = {{"NATIVO"}, {"PLANTADO", "EUCALIPTO", "EUCALIPTOS"}, {}, true};
    // A row with a non-zero qtd_m3 counts toward the class totals and gets no status; the status
    // column is filled only for rows whose volume is zero.
    const auto used = [](const ReportContext& c) { return c.row().number("qtd_m3") != 0; };
    form.counted = used;
    // limit and limitText are captured by value, since the callback runs while the report is
    // built, after this function has returned.
    form.status = [used, limit, limitText](const ReportContext& c) {
        if (used(c)) return QString();
        return guideStatus(c.row().value("DAT_CANCEL"), c.row().text("STATUS"), limit, limitText);
    };
    return buildIefForm(input, std::move(form));
}

} // namespace brasalis::environment
