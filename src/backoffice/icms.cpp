#include "backoffice/icms.h"

#include "backoffice/amounts.h"

#include <QList>

namespace brasalis::backoffice {

using common::Currency;

namespace {

enum class Model { AnyModel, Quintaro, Montelavra };
// What a value of the invoice is: any, zero, above zero, or against the operation's value or the
// declared base.
enum class Is { Any, Zero, Positive, BelowOperation, IsOperation, AboveBase, AboveOperation };
// What the record's base is.
enum class RecordBase { OnOperation, OnBase };
// The reduced base: none, the whole operation, or what the declared base leaves of it (with its percent).
enum class Reduction { NoReduction, WholeOperation, Difference };

struct IcmsRow {
    Model model;
    const char* cfop; // null for any
    Is icms, base, standalone, total, quantity;
    const char* cst;
    RecordBase recordBase;
    Reduction reduction;
    const char* scheme;
    const char* creditDebit;
};

// Every row that holds replaces the whole record: the last one wins. The value is always the invoice's
// ICMS and the rate that ICMS over the record's base (both zero where the row wants no ICMS).
const QList<IcmsRow>& icmsRows() {
    using enum Model;
    using enum Is;
    using enum RecordBase;
    using enum Reduction;
    // clang-format off
    static const QList<IcmsRow> rows{
        // model     CFOP     ICMS      base            standalone      total     quantity  CST    record on    reduction       scheme  C/D
        {Quintaro,   "1.101", Zero,     Zero,           Any,            Any,      Any,      "051", OnOperation, NoReduction,    "LF06", "D"},
        {Quintaro,   nullptr, Zero,     Zero,           Any,            Any,      Zero,     "051", OnOperation, NoReduction,    "LF06", "D"},
        {Quintaro,   "2.101", Positive, Any,            AboveBase,      Positive, Any,      "000", OnBase,      NoReduction,    "LF01", "D"},
        {Quintaro,   "2.101", Zero,     Positive,       AboveOperation, Any,      Any,      "000", OnOperation, NoReduction,    "LF03", "D"},
        {Quintaro,   "2.101", Zero,     Any,            AboveBase,      Positive, Any,      "000", OnOperation, NoReduction,    "LF02", "N"},
        {Quintaro,   "2.101", Zero,     Zero,           Any,            Any,      Zero,     "000", OnOperation, NoReduction,    "LF03", "D"},
        {Quintaro,   "2.101", Positive, BelowOperation, Any,            Any,      Any,      "000", OnBase,      Difference,     "LF10", "D"},
        {AnyModel,   "2.101", Positive, Any,            AboveBase,      Zero,     Any,      "000", OnBase,      NoReduction,    "LF16", "D"},
        {Montelavra, nullptr, Positive, IsOperation,    Any,            Any,      Any,      "000", OnOperation, NoReduction,    "LF01", "D"},
        {Montelavra, nullptr, Positive, Any,            AboveBase,      Any,      Any,      "000", OnBase,      NoReduction,    "LF01", "D"},
        {Montelavra, nullptr, Zero,     Zero,           Any,            Any,      Zero,     "051", OnOperation, NoReduction,    "LF03", "D"},
        {Montelavra, nullptr, Zero,     Zero,           Any,            Any,      Positive, "000", OnOperation, WholeOperation, "LF03", "D"},
        {Montelavra, "1.101", Zero,     Zero,           Any,            Any,      Any,      "051", OnOperation, NoReduction,    "LF06", "D"},
        {Montelavra, nullptr, Zero,     Positive,       Any,            Any,      Any,      "000", OnOperation, NoReduction,    "LF03", "D"},
        {Montelavra, nullptr, Positive, BelowOperation, Any,            Any,      Any,      "000", OnBase,      Difference,     "LF01", "D"},
    };
    // clang-format on
    return rows;
}

bool holds(Is is, Currency value, const IcmsFacts& f) {
    switch (is) {
    case Is::Any:
        return true;
    case Is::Zero:
        return value == Currency();
    case Is::Positive:
        return value > Currency();
    case Is::BelowOperation:
        return value < f.operation;
    case Is::IsOperation:
        return value == f.operation;
    case Is::AboveBase:
        return value > f.base;
    case Is::AboveOperation:
        return value > f.operation;
    }
    return false;
}

bool holds(const IcmsRow& row, const IcmsFacts& f) {
    const bool quintaro = f.model == "Quintaro" || f.model == "N.Varzena -Qui";
    if (row.model == Model::Quintaro && !quintaro) return false;
    if (row.model == Model::Montelavra && f.model != "Montelavra") return false;
    if (row.cfop && f.cfop != QLatin1String(row.cfop)) return false;
    return holds(row.icms, f.icms, f) && holds(row.base, f.base, f) &&
           holds(row.standalone, f.standalone, f) && holds(row.total, f.total, f) &&
           holds(row.quantity, f.quantity, f);
}

} // namespace

IcmsEntry icmsEntryOf(const IcmsFacts& f) {
    IcmsEntry entry;
    for (const IcmsRow& row : icmsRows()) {
        if (!holds(row, f)) continue;
        entry = IcmsEntry();
        entry.cst = row.cst;
        entry.base = row.recordBase == RecordBase::OnBase ? f.base : f.operation;
        entry.value = f.icms;
        entry.rate = rateOf(f.icms, entry.base);
        if (row.reduction == Reduction::WholeOperation) entry.reducedBase = f.operation;
        if (row.reduction == Reduction::Difference) {
            entry.reducedBase = f.operation - f.base;
            entry.reducedPercent = rateOf(f.operation - f.base, f.operation);
        }
        entry.scheme = row.scheme;
        entry.creditDebit = row.creditDebit;
    }
    return entry;
}

} // namespace brasalis::backoffice
