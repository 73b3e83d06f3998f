#include "receiving/charcoalentry.h"

#include "common/conversion.h"
#include "data/database.h"

namespace brasalis::receiving {

using data::Dataset;
using data::DatasetState;

int ticketNumber(const QString& text) {
    return text.isEmpty() ? 0 : common::toInteger(text);
}

bool needsTaxpayerCheck(const QString& number) {
    return QString::compare(number, QStringLiteral("0")) > 0;
}

bool isBrasil(const QString& country) {
    return country.trimmed().toUpper() == QStringLiteral("BRASIL");
}

QString shownProducerType(const QString& stored) {
    return stored == QStringLiteral("F") ? QStringLiteral("F") : QStringLiteral("J");
}

QString shownTransporterType(const QString& stored) {
    return stored == QStringLiteral("J") ? QStringLiteral("J") : QStringLiteral("F");
}

CharcoalEntry::CharcoalEntry(data::TDm& dm) : m_dm(dm) {}

// Every table object here is shared with the other windows: reread, never closed under them.
void CharcoalEntry::openTables() {
    closeTables();
    for (Dataset* t : {&m_dm.Ent_carvao(), &m_dm.UF(), &m_dm.Municipio(), &m_dm.Cotista(), &m_dm.Classe(),
                       &m_dm.Deposito()}) {
        m_leases.push_back(m_dm.lease(*t));
        m_leases.back().refresh();
    }
}

void CharcoalEntry::closeTables() {
    m_leases.clear();
}

bool CharcoalEntry::entriesShared() const {
    return !m_leases.empty() && m_leases.front().isShared();
}

QVariantList CharcoalEntry::snapshot() const {
    QVariantList values;
    for (data::Field* f : entries().fields())
        if (!f->isLookup()) values << f->value();
    return values;
}

bool CharcoalEntry::isUntouchedNew() const {
    return entries().state() == DatasetState::Insert && !m_newRow.isEmpty() && snapshot() == m_newRow;
}

void CharcoalEntry::goToTicket(const QString& text) {
    const int number = ticketNumber(text);
    Dataset& e = entries();
    // The ticket's own values would count as changes: a new entry left as the ticket step made it is dropped.
    if (isUntouchedNew()) e.cancel();
    e.checkBrowseMode();
    m_newRow.clear();
    if (e.locate({"NRO_ENTRADA"}, {number})) {
        e.edit();
        return;
    }
    e.insert();
    e.setValue("NRO_ENTRADA", number);
    e.setValue("cod_Produto", m_dm.settings().produtosCodCarvao);
    e.setValue("nom_Produto", QStringLiteral("CARVAO VEGETAL "));
    e.setValue("END_PAIS_MOTORISTA", QStringLiteral("BRASIL"));
    e.setValue("END_PAIS_COD_MOTORISTA", kBrasilCode);
    e.setValue("END_PAIS_PRODUTOR", QStringLiteral("BRASIL"));
    e.setValue("END_PAIS_COD_PRODUTOR", kBrasilCode);
    m_newRow = snapshot();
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
        if (e.field(copied[i]).def().type == data::ColumnType::Float)
            e.setValue(copied[i], v.isNull() || v.toString().isEmpty() ? QVariant() : QVariant(v.toDouble()));
        else
            e.setValue(copied[i], v.isNull() ? QVariant() : QVariant(v.toString()));
    }
    return true;
}

void CharcoalEntry::moveToState(const QString& codUf) {
    if (codUf.isEmpty()) return;
    m_dm.UF().locate({"COD_UF"}, {codUf});
}

void CharcoalEntry::takeQuotaHolderName() {
    Dataset& quota = m_dm.Cotista();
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

void CharcoalEntry::updateCountryCode(bool producer) {
    Dataset& e = entries();
    const QString country = producer ? "END_PAIS_PRODUTOR" : "END_PAIS_MOTORISTA";
    if (isBrasil(e.field(country).asString()))
        e.setValue(producer ? "END_PAIS_COD_PRODUTOR" : "END_PAIS_COD_MOTORISTA", kBrasilCode);
}

} // namespace brasalis::receiving
