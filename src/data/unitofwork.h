#pragma once
// A write of several rows as one unit: it commits when asked and rolls back when it leaves scope
// without a commit. Every table object write on the same connection while a unit is active joins it;
// after a rollback the table objects it touched reread their rows, so none shows a row that was never
// stored. A unit opened while another is active on the connection joins the outer one.
#include "data/database.h"

#include <QList>
#include <QPointer>
#include <QSqlDatabase>
#include <optional>

namespace brasalis::data {

class Dataset;

class UnitOfWork {
  public:
    explicit UnitOfWork(QSqlDatabase db); // throws DataError when the transaction cannot start
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    // Commits (an inner unit only marks its part done). Throws DataError when the commit fails or an
    // inner unit was abandoned; the unit is then rolled back when it leaves scope.
    void commit();
    bool isNested() const { return m_outer != nullptr; }

    // The outermost unit active on the connection, or nullptr.
    static UnitOfWork* active(const QSqlDatabase& db);
    // Records a table object that writes inside the unit, to reread it after a rollback.
    void touch(Dataset& dataset);

  private:
    void rollBack() noexcept;

    QSqlDatabase m_db;
    QString m_connection;
    UnitOfWork* m_outer = nullptr;
    std::optional<Transaction> m_transaction; // the outermost unit only
    QList<QPointer<Dataset>> m_touched;
    bool m_done = false;
    bool m_abandoned = false; // an inner unit ended without a commit
};

} // namespace brasalis::data
