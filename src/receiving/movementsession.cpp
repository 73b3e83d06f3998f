/*
 * Keeps the state that movement windows share: leases on the movement table and its lookup tables,
 * and a snapshot of a new row as it was created. With that snapshot, goToNumber can drop an insert
 * the user never changed before moving to another number. New movements start with Brazil as the
 * country of both driver and producer.
 */
#include "receiving/movementsession.h"

namespace brasalis::receiving {

using data::Dataset;
using data::DatasetState;

bool isBrasil(const QString& country) {
    return country.trimmed().toUpper() == QStringLiteral("BRASIL");
}

MovementSession::MovementSession(data::TDm& dm, data::Dataset& movements)
    : m_dm(dm), m_movements(movements) {}

// Every table object here is shared with the other windows: reread, never closed under them.
void MovementSession::openTables() {
    // Dropping the old leases first keeps a second open from holding two leases on the same table.
    closeTables();
    for (Dataset* t :
         {&m_movements, &m_dm.UF(), &m_dm.Municipio(), &m_dm.Cotista(), &m_dm.Classe(), &m_dm.Deposito()}) {
        m_leases.push_back(m_dm.lease(*t));
        m_leases.back().refresh();
    }
}

void MovementSession::closeTables() {
    m_leases.clear();
}

bool MovementSession::movementsShared() const {
    // Only the movement table's lease is checked, and openTables always pushes it first.
    return !m_leases.empty() && m_leases.front().isShared();
}

QVariantList MovementSession::snapshot() const {
    QVariantList values;
    for (data::Field* f : m_movements.fields())
        if (!f->isLookup()) values << f->value();
    return values;
}

bool MovementSession::isUntouchedNew() const {
    // An empty snapshot means no new row was remembered, so an insert started elsewhere is never
    // taken as untouched.
    return m_movements.state() == DatasetState::Insert && !m_newRow.isEmpty() && snapshot() == m_newRow;
}

void MovementSession::rememberNewRow() {
    m_newRow = snapshot();
}

bool MovementSession::goToNumber(int number) {
    Dataset& e = m_movements;
    // The number step's own values would count as changes: a new movement left as it made it is dropped.
    if (isUntouchedNew()) e.cancel();
    e.checkBrowseMode();
    m_newRow.clear();
    if (e.locate({"NRO_ENTRADA"}, {number})) {
        e.edit();
        return false;
    }
    e.insert();
    e.setValue("NRO_ENTRADA", number);
    e.setValue("END_PAIS_MOTORISTA", QStringLiteral("BRASIL"));
    e.setValue("END_PAIS_COD_MOTORISTA", QString::fromLatin1(kBrasilCode));
    e.setValue("END_PAIS_PRODUTOR", QStringLiteral("BRASIL"));
    e.setValue("END_PAIS_COD_PRODUTOR", QString::fromLatin1(kBrasilCode));
    return true;
}

void MovementSession::moveToState(const QString& codUf) {
    if (codUf.isEmpty()) return;
    // Only the state table's current row moves; none of its fields are copied into the movement.
    m_dm.UF().locate({"COD_UF"}, {codUf});
}

void MovementSession::updateCountryCode(bool producer) {
    const QString country = producer ? "END_PAIS_PRODUTOR" : "END_PAIS_MOTORISTA";
    if (isBrasil(m_movements.field(country).asString()))
        m_movements.setValue(producer ? "END_PAIS_COD_PRODUTOR" : "END_PAIS_COD_MOTORISTA",
                             QString::fromLatin1(kBrasilCode));
}

} // namespace brasalis::receiving
