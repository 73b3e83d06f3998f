/*
 * Checks a typed range of guide numbers and hands every registered guide in the range to a driver.
 * checkInitial and checkFinal compare digit texts without converting them, so numbers of any
 * length can be checked. handOver reads the ids of the range's guides in number order and prepares
 * one update for all of them. It then runs that update once per guide inside its own UnitOfWork.
 * It asks progress before each guide and continueAfterFailure after each guide that fails.
 */
#include "guides/guidehandover.h"

#include "common/funcoes.h"
#include "data/database.h"
#include "data/sql.h"
#include "data/unitofwork.h"

#include <QList>
#include <utility>

namespace brasalis::guides {

namespace {

// Digit texts compared as numbers of any length.
int compareNumbers(QString a, QString b) {
    // Leading zeros are dropped but one digit is kept: "000" becomes "0" and "007" becomes "7".
    while (a.size() > 1 && a.startsWith(QLatin1Char('0')))
        a.remove(0, 1);
    while (b.size() > 1 && b.startsWith(QLatin1Char('0')))
        b.remove(0, 1);
    // A longer text is the larger number: "10" against "9" gives 1 by length, before any character
    // is compared.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // At equal length, character order is numeric order for digit characters; only the sign of the
    // result matters.
    return QString::compare(a, b);
}

bool allDigits(const QString& text) {
    // Each character is checked alone, and an empty text passes; the callers reject empty texts
    // before this.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!common::EhDigito(text.mid(i, 1))) return false;
    return true;
}

} // namespace

std::optional<NumberCheck> checkInitial(const QString& initial) {
    if (initial.isEmpty())
        return NumberCheck{QStringLiteral("Numero inicial em branco"), NumberCheck::Initial};
    if (!allDigits(initial))
        return NumberCheck{QStringLiteral("Valor não numerico no campo numero inicial"),
                           NumberCheck::Initial};
    return std::nullopt;
}

std::optional<NumberCheck> checkFinal(const QString& initial, const QString& final) {
    if (final.isEmpty()) return NumberCheck{QStringLiteral("Numero final em branco"), NumberCheck::Final};
    if (!allDigits(final))
        return NumberCheck{QStringLiteral("Valor não numerico no campo numero final"), NumberCheck::Final};
    // An initial number that fails its own check is not compared. For example, "0050" against "49"
    // trims to "50" and "49", so the cursor goes back to the initial field.
    if (!checkInitial(initial) && compareNumbers(initial, final) > 0)
        return NumberCheck{QStringLiteral("Numero inicial maior que numero final"), NumberCheck::Initial};
    return std::nullopt;
}

QString saveFailureQuestion(int number) {
    return QStringLiteral("Guia %1 já cadastrada, continua?").arg(number);
}

HandoverResult handOver(const QSqlDatabase& db, const HandoverRun& run,
                        const std::function<bool(int, int)>& progress,
                        const std::function<bool(int)>& continueAfterFailure) {
    HandoverResult result;
    // An empty or reversed range hands over nothing and is not reported as stopped.
    if (run.last < run.first) return result;

    // The registered guides of the run, found at once on the state and number key.
    QList<std::pair<qint64, int>> guides;
    {
        QSqlQuery q =
            data::exec(db,
                       "SELECT id, NRO_GUIA FROM guia WHERE COD_UF = ? AND NRO_GUIA >= ? AND NRO_GUIA <= ?"
                       " ORDER BY NRO_GUIA",
                       {run.uf, run.first, run.last});
        while (q.next())
            guides.append({q.value(0).toLongLong(), q.value(1).toInt()});
    }

    // One statement prepared for the whole run; each guide's update is a write of its own.
    const data::SqlDialect dialect = data::SqlDialect::of(db);
    // The row id is bound as 0 only to hold its place as the last value; each guide replaces it
    // with its own id.
    const data::Statement statement = data::UpdateBuilder(dialect, "guia")
                                          .set("NOM_MOTORISTA", run.driver)
                                          .set("DAT_ENT_MOTORISTA", run.date.startOfDay())
                                          .set("STATUS", kInTransit)
                                          .whereEqual(data::kRowId, qint64(0))
                                          .build();
    QSqlQuery update(db);
    // If the database refuses the statement, the handover ends with a DataError before any guide
    // is touched.
    if (!update.prepare(statement.text))
        throw data::DataError(data::describeDatabaseError(db, update.lastError()));
    const int total = int(guides.size());
    for (int i = 0; i < total; ++i) {
        // Asked before each guide, so stopping leaves the guides done so far saved and the rest
        // unchanged.
        if (progress && !progress(i, total)) {
            result.stopped = true;
            return result;
        }
        const auto& [id, number] = guides[i];
        try {
            // Each guide has its own unit, and commit is reached only after its update ran, so a
            // later failure leaves earlier guides committed.
            data::UnitOfWork unit(db);
            QVariantList values = statement.values;
            values.last() = id;
            // Values are bound by position in the statement's order, with the row id last.
            for (const QVariant& v : std::as_const(values))
                update.addBindValue(v);
            if (!update.exec()) throw data::DataError(data::describeDatabaseError(db, update.lastError()));
            unit.commit();
            ++result.handedOver;
        } catch (const common::Error&) {
            if (!continueAfterFailure || !continueAfterFailure(number)) {
                result.stopped = true;
                return result;
            }
        }
    }
    // A final call with done equal to total marks the end of the run; its answer is ignored.
    if (progress) progress(total, total);
    return result;
}

} // namespace brasalis::guides
