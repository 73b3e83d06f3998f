#include "data/unitofwork.h"

#include "data/dataset.h"

#include <QHash>

namespace brasalis::data {

namespace {

// The outermost unit of each connection. Connections belong to one thread, and so do their units.
thread_local QHash<QString, UnitOfWork*> activeUnits;

} // namespace

UnitOfWork::UnitOfWork(QSqlDatabase db) : m_db(std::move(db)), m_connection(m_db.connectionName()) {
    if (UnitOfWork* outer = activeUnits.value(m_connection)) {
        m_outer = outer;
        return;
    }
    m_transaction.emplace(m_db);
    activeUnits.insert(m_connection, this);
}

UnitOfWork::~UnitOfWork() {
    if (m_outer) {
        // The outer unit cannot commit a write of which a part was abandoned.
        if (!m_done) m_outer->m_abandoned = true;
        return;
    }
    if (activeUnits.value(m_connection) == this) activeUnits.remove(m_connection);
    if (!m_done) rollBack();
}

void UnitOfWork::commit() {
    if (m_done) return;
    if (m_outer) {
        m_done = true;
        return;
    }
    if (m_abandoned)
        throw DataError(QString("A gravação foi desfeita porque uma parte dela não foi concluída."));
    m_transaction->commit();
    m_done = true;
    m_touched.clear();
    activeUnits.remove(m_connection);
}

UnitOfWork* UnitOfWork::active(const QSqlDatabase& db) {
    return activeUnits.value(db.connectionName());
}

void UnitOfWork::touch(Dataset& dataset) {
    UnitOfWork* unit = this;
    while (unit->m_outer)
        unit = unit->m_outer;
    for (const QPointer<Dataset>& d : unit->m_touched)
        if (d == &dataset) return;
    unit->m_touched << &dataset;
}

void UnitOfWork::rollBack() noexcept {
    m_transaction.reset(); // rolls back
    // The table objects drop what they hold of the unit first (an edit, an inserted row), then reread:
    // a master's reread must not post a detail's row of the abandoned write.
    for (bool reread : {false, true}) {
        for (const QPointer<Dataset>& d : m_touched) {
            if (!d || !d->isOpen()) continue;
            try {
                reread ? d->refresh() : d->cancel();
            } catch (...) {
                // A failed reread must not hide the failure that abandoned the unit; the object
                // reads again on its next move.
            }
        }
    }
    m_touched.clear();
}

} // namespace brasalis::data
