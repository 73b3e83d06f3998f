/*
 * Applies the charcoal entry rules to the Ent_carvao dataset through MovementSession. A typed
 * ticket is located or inserted, and a new entry gets the charcoal product before its snapshot is
 * taken. A producer's details can be copied from an earlier entry, and the quota holder's short
 * name from the Cotista cache. Small helpers decide how taxpayer numbers and stored person types
 * are shown.
 */
#include "receiving/charcoalentry.h"

#include "common/conversion.h"
#include "data/database.h"

namespace brasalis::receiving {

using data::Dataset;

int ticketNumber(const QString& text) {
    return text.isEmpty() ? 0 : common::toInteger(text);
}

bool needsTaxpayerCheck(const QString& number) {
    // This is a plain string comparison: "" and "0" do not sort after "0", so they need no check,
    // while "00" or "1" do.
    return QString::compare(number, QStringLiteral("0")) > 0;
}

QString shownProducerType(const QString& stored) {
    return stored == QStringLiteral("F") ? QStringLiteral("F") : QStringLiteral("J");
}

QString shownTransporterType(const QString& stored) {
    return stored == QStringLiteral("J") ? QStringLiteral("J") : QStringLiteral("F");
}

CharcoalEntry::CharcoalEntry(data::TDm& dm) : MovementSession(dm, dm.Ent_carvao()) {}

void CharcoalEntry::goToTicket(const QString& text) {
    // goToNumber returns false for an existing ticket, which keeps its stored product. Only a new
    // row gets these defaults, and the snapshot taken after them keeps the defaults from counting
    // as edits.
    if (!goToNumber(ticketNumber(text))) return;
    Dataset& e = entries();
    e.setValue("cod_Produto", dm().settings().produtosCodCarvao);
    e.setValue("nom_Produto", QStringLiteral("CARVAO VEGETAL "));
    rememberNewRow();
}

bool CharcoalEntry::fillProducer() {
    Dataset& e = entries();
    if (!e.field("Nom_produtor").isNull()) return false;
    static const QStringList copied{
        "Nom_produtor",       "End_produtor",    "End_produtor_bairro", "Cod_uf_produtor",
        "Nom_munic_produtor", "Cod_aut_desmate", "END_NUM_PRODUTOR",    "END_COMPLEMENTO_PRODUTOR",
        "CEP_produtor"};
    // The producer's index finds the few entries of the taxpayer; the latest dated one wins.
    QSqlQuery q = data::exec(
        e.database(),
        "SELECT " + copied.join(", ") +
            " FROM ent_carvao WHERE CIC_PRODUTOR = ? AND Cod_uf_produtor = ? AND INSC_EST_PRODUTOR = ?"
            " AND NOT (NRO_ENTRADA = ? AND Fato = ?)"
            " ORDER BY CASE WHEN DAT_ENTRADA IS NULL THEN 0 ELSE 1 END DESC, DAT_ENTRADA DESC, id DESC LIMIT "
            "1",
        {e.field("CIC_PRODUTOR").asString(), e.field("Cod_uf_produtor").asString(),
         e.field("INSC_EST_PRODUTOR").asString(), e.value("NRO_ENTRADA"), e.field("Fato").asString()});
    if (!q.next()) return false;
    for (int i = 0; i < copied.size(); ++i) {
        const QVariant v = q.value(i);
        // Float columns take an empty text as null rather than as 0.
        if (e.field(copied[i]).def().type == data::ColumnType::Float)
            e.setValue(copied[i], v.isNull() || v.toString().isEmpty() ? QVariant() : QVariant(v.toDouble()));
        else
            e.setValue(copied[i], v.isNull() ? QVariant() : QVariant(v.toString()));
    }
    return true;
}

void CharcoalEntry::takeQuotaHolderName() {
    Dataset& quota = dm().Cotista();
    Dataset& e = entries();
    if (e.field("Num_cota").isNull()) return;
    const double number = e.field("Num_cota").asFloat();
    for (int row = 0; row < quota.cachedRowCount(); ++row) {
        if (quota.cachedValue(row, "Num_cota").toDouble() == number) {
            e.setValue("Nom_cotista", quota.cachedValue(row, "Nom_cotista_red"));
            return;
        }
    }
}

} // namespace brasalis::receiving
