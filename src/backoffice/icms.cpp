#include "backoffice/icms.h"

#include "backoffice/amounts.h"

#include <QList>

namespace brasalis::backoffice {

using common::Currency;

namespace {

enum class Model { AnyModel, Quintaro, Montelavra };
enum class Sign { Any, Zero, Positive };
// The declared base, alone or against the operation's value.
enum class Base { AnyBase, NoBase, SomeBase, BelowOperation, IsOperation };
// The standalone invoice's value against the declared base or the operation's value.
enum class Standalone { AnyStandalone, AboveBase, AboveOperation };
// What the record's base is.
enum class RecordBase { OnOperation, OnBase };
// The reduced base: none, the whole operation, or what the declared base leaves of it (with its percent).
enum class Reduction { NoReduction, WholeOperation, Difference };

struct IcmsRow {
    Model model;
    const char* cfop; // null for any
    Sign icms;
    Base base;
    Standalone standalone;
    Sign total;
    Sign quantity;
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
    using enum Sign;
    using enum Base;
    using enum Standalone;
    using enum RecordBase;
    using enum Reduction;
    // clang-format off
    static const QList<IcmsRow> rows{
        // model    CFOP     ICMS      base            standalone      total     quantity  CST    base         reduction       scheme  C/D
        {Quintaro,   "1.101", Zero,     NoBase,         AnyStandalone,  Any,      Any,      "051", OnOperation, NoReduction,    "LF06", "D"},
        {Quintaro,   nullptr, Zero,     NoBase,         AnyStandalone,  Any,      Zero,     "051", OnOperation, NoReduction,    "LF06", "D"},
        {Quintaro,   "2.101", Positive, AnyBase,        AboveBase,      Positive, Any,      "000", OnBase,      NoReduction,    "LF01", "D"},
        {Quintaro,   "2.101", Zero,     SomeBase,       AboveOperation, Any,      Any,      "000", OnOperation, NoReduction,    "LF03", "D"},
        {Quintaro,   "2.101", Zero,     AnyBase,        AboveBase,      Positive, Any,      "000", OnOperation, NoReduction,    "LF02", "N"},
        {Quintaro,   "2.101", Zero,     NoBase,         AnyStandalone,  Any,      Zero,     "000", OnOperation, NoReduction,    "LF03", "D"},
        {Quintaro,   "2.101", Positive, BelowOperation, AnyStandalone,  Any,      Any,      "000", OnBase,      Difference,     "LF10", "D"},
        {AnyModel,   "2.101", Positive, AnyBase,        AboveBase,      Zero,     Any,      "000", OnBase,      NoReduction,    "LF16", "D"},
        {Montelavra, nullptr, Positive, IsOperation,    AnyStandalone,  Any,      Any,      "000", OnOperation, NoReduction,    "LF01", "D"},
        {Montelavra, nullptr, Positive, AnyBase,        AboveBase,      Any,      Any,      "000", OnBase,      NoReduction,    "LF01", "D"},
        {Montelavra, nullptr, Zero,     NoBase,         AnyStandalone,  Any,      Zero,     "051", OnOperation, NoReduction,    "LF03", "D"},
        {Montelavra, nullptr, Zero,     NoBase,         AnyStandalone,  Any,      Positive, "000", OnOperation, WholeOperation, "LF03", "D"},
        {Montelavra, "1.101", Zero,     NoBase,         AnyStandalone,  Any,      Any,      "051", OnOperation, NoReduction,    "LF06", "D"},
        {Montelavra, nullptr, Zero,     SomeBase,       AnyStandalone,  Any,      Any,      "000", OnOperation, NoReduction,    "LF03", "D"},
        {Montelavra, nullptr, Positive, BelowOperation, AnyStandalone,  Any,      Any,      "000", OnBase,      Difference,     "LF01", "D"},
    };
    // clang-format on
    return rows;
}

bool holds(Sign sign, Currency value) {
    switch (sign) {
    case Sign::Any:
        return true;
    case Sign::Zero:
        return value == Currency();
    case Sign::Positive:
        return value > Currency();
    }
    return false;
}

bool holds(const IcmsRow& row, const IcmsFacts& f) {
    const bool quintaro = f.model == "Quintaro" || f.model == "N.Varzena -Qui";
    if (row.model == Model::Quintaro && !quintaro) return false;
    if (row.model == Model::Montelavra && f.model != "Montelavra") return false;
    if (row.cfop && f.cfop != QLatin1String(row.cfop)) return false;
    if (!holds(row.icms, f.icms) || !holds(row.total, f.total) || !holds(row.quantity, f.quantity))
        return false;
    const bool base = [&] {
        switch (row.base) {
        case Base::AnyBase:
            return true;
        case Base::NoBase:
            return holds(Sign::Zero, f.base);
        case Base::SomeBase:
            return holds(Sign::Positive, f.base);
        case Base::BelowOperation:
            return f.base < f.operation;
        case Base::IsOperation:
            return f.base == f.operation;
        }
        return false;
    }();
    const bool standalone = [&] {
        switch (row.standalone) {
        case Standalone::AnyStandalone:
            return true;
        case Standalone::AboveBase:
            return f.standalone > f.base;
        case Standalone::AboveOperation:
            return f.standalone > f.operation;
        }
        return false;
    }();
    return base && standalone;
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
