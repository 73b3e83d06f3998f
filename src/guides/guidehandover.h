#pragma once
// The handover of a run of guides to a driver, without widgets: the checks of the typed numbers and
// the run itself, one write per guide, reporting its progress so the window keeps responding.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace brasalis::guides {

inline const QString kInTransit = QStringLiteral("Em Trânsito");

// A check of the typed numbers that failed: its message and the field the cursor goes back to.
struct NumberCheck {
    enum Field { Initial, Final };
    QString message;
    Field backTo = Initial;
};

// Leaving "Numero inicial": present and all digits.
std::optional<NumberCheck> checkInitial(const QString& initial);
// Leaving "Numero final" (or "Nome"): present, all digits, and not below the initial number (compared
// as numbers, whatever their length; an initial number that fails its own check is not compared).
std::optional<NumberCheck> checkFinal(const QString& initial, const QString& final);

struct HandoverRun {
    QString uf;
    int first = 0;
    int last = 0;
    QDate date;
    QString driver;
};

struct HandoverResult {
    int handedOver = 0;
    bool stopped = false; // the user ended the run
};

// The question asked when a guide cannot be saved.
QString saveFailureQuestion(int number);

// Gives every registered guide of the run the driver, the date and the status "Em Trânsito", in number
// order, each in its own transaction; numbers without a guide are skipped. progress(done, total) is
// called before each guide and after the last, and ends the run when it returns false (the guides
// already handed over stay saved); continueAfterFailure(number) decides whether a guide that could not
// be saved ends the run. A run whose last number is below its first changes nothing.
HandoverResult handOver(const QSqlDatabase& db, const HandoverRun& run,
                        const std::function<bool(int done, int total)>& progress,
                        const std::function<bool(int number)>& continueAfterFailure);

} // namespace brasalis::guides
