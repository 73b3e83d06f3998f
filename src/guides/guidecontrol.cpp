/*
 * Keeps the guide control window's state over the leased guide and state tables. openTables leases
 * and rereads both, then parks an unsaved inserted row so the fields show no guide. find leaves
 * that row, locates a guide by state and number, and puts it in edit. markUsage looks up an
 * invoice carrying the current guide, writes the used status, posts, and edits again. m_none
 * together with the dataset's Insert state tells the parked row from a real insert, so leaveNone
 * cancels only that row.
 */
#include "guides/guidecontrol.h"

#include "common/conversion.h"
#include "data/database.h"

namespace brasalis::guides {

using data::Dataset;

namespace {
// The status column's length. For example, invoice 12345 gives "Utilizada - NFE:12345", 21
// characters, cut to "Utilizada - NFE:1234".
constexpr int kStatusLength = 20;
}

std::optional<int> invoiceCarrying(const QSqlDatabase& db, const QString& uf, int number) {
    QSqlQuery q = data::exec(db,
                             "SELECT n.Nro_nfe FROM nfe n"
                             " JOIN ent_carvao e ON e.NRO_ENTRADA = n.Nro_entrada AND e.Fato = n.Fato"
                             " WHERE n.Nro_guia = ? AND e.Cod_uf_produtor = ?"
                             " ORDER BY n.id LIMIT 1",
                             {number, uf});
    // No matching invoice row means no invoice carries the guide.
    if (!q.next()) return std::nullopt;
    return q.value(0).toInt();
}

QString usedStatus(int nroNfe) {
    return (QStringLiteral("Utilizada - NFE:") + QString::number(nroNfe)).left(kStatusLength);
}

GuideControl::GuideControl(data::TDm& dm) : m_dm(dm) {}

void GuideControl::openTables() {
    // Closing first gives back any earlier leases, so calling openTables twice does not hold the
    // tables twice.
    closeTables();
    for (Dataset* t : {&m_dm.Guia(), &m_dm.UF()}) {
        m_leases.push_back(m_dm.lease(*t));
        m_leases.back().refresh();
    }
    showNone();
}

void GuideControl::closeTables() {
    // The guides' pending row is dropped only when their lease is not shared with other holders.
    if (!m_leases.empty() && !m_leases.front().isShared()) {
        Dataset& g = guides();
        if (g.isOpen()) g.cancel();
    }
    m_none = false;
    m_leases.clear();
}

bool GuideControl::showsNone() const {
    // The flag alone is not enough: once the parked row has left Insert state, it no longer stands
    // for "no guide".
    return m_none && guides().state() == data::DatasetState::Insert;
}

void GuideControl::showNone() {
    Dataset& g = guides();
    g.checkBrowseMode();
    g.insert();
    m_none = true;
}

void GuideControl::leaveNone() {
    if (showsNone()) guides().cancel();
    m_none = false;
}

bool GuideControl::find(const QString& uf, const QString& numberText) {
    const int number = common::toInteger(numberText);
    Dataset& g = guides();
    // A guide edited before is saved as any move saves it, even when the one asked for is missing.
    leaveNone();
    // When the guide is not found, the empty row is parked again and find reports false.
    if (!g.locate({"COD_UF", "NRO_GUIA"}, {uf, number})) {
        showNone();
        return false;
    }
    // A found guide goes straight into edit, so the window's fields write into it.
    g.edit();
    return true;
}

bool GuideControl::markUsage() {
    Dataset& g = guides();
    // The parked empty row is never checked, since it has no stored state or number.
    if (!g.isOpen() || g.isEmpty() || showsNone()) return false;
    const std::optional<int> invoice =
        invoiceCarrying(m_dm.database(), g.field("COD_UF").asString(), g.field("NRO_GUIA").asInteger());
    bool notUsed = false;
    if (invoice) {
        g.edit();
        g.setValue("STATUS", usedStatus(*invoice));
    } else {
        // With no invoice, the stored status is left as it is; only a null one is reported as not
        // used.
        notUsed = g.field("STATUS").isNull();
    }
    // Posting and then editing again saves the status at each move, while the guide stays in edit
    // for the window.
    if (g.isEditing()) g.post();
    g.edit();
    return notUsed;
}

} // namespace brasalis::guides
