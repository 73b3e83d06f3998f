// The ICMS record of a note: one case for each row of the decision, and the overlaps where a later row
// replaces an earlier one.
#include "backoffice/icms.h"

#include <gtest/gtest.h>

namespace brasalis::test {
namespace {

using backoffice::IcmsEntry;
using backoffice::IcmsFacts;
using common::Currency;

// Test amounts are built from doubles rounded half away from zero, so c(33.33) is the exact cents
// value the record must carry.
Currency c(double value) {
    return Currency::fromDouble(value, common::Rounding::HalfAwayFromZero);
}

// Spells out every field, so a failing case shows the whole record it got beside the one expected.
std::string describe(const IcmsEntry& e) {
    return QString("CST %1 base %2 valor %3 aliquota %4 red.base %5 perc.red %6 %7 %8")
        .arg(e.cst)
        .arg(e.base.toDouble())
        .arg(e.value.toDouble())
        .arg(e.rate.toDouble())
        .arg(e.reducedBase.toDouble())
        .arg(e.reducedPercent.toDouble())
        .arg(e.scheme, e.creditDebit)
        .toStdString();
}

// Each case pairs the facts with the record icmsEntryOf must give. Several cases meet more than
// one row, and their expected record shows which row prevails.
TEST(IcmsDecision, EachRowGivesItsRecordAndTheLastRowThatHoldsWins) {
    struct Case {
        const char* name;
        IcmsFacts facts; // model, CFOP, operation, ICMS, base, standalone invoice, total, quantity
        // Fields in describe's order: CST, base, value, rate, reduced base, reduced percent,
        // scheme, credit/debit.
        IcmsEntry expected;
    };
    // Worked example, "ICMS on a base below the operation": operation 1500, base 1000, ICMS 120.
    // The rate is 120 / 1000 = 12, the reduced base is 1500 - 1000 = 500, and the reduced percent
    // is 500 / 1500 = 33.33. In the Montelavra case with the base above the operation, the record
    // takes the base 750, and 90 / 750 gives the rate 12.
    const Case cases[] = {
        {"Quintaro: no ICMS nor base, purchase within the state",
         {"Quintaro", "1.101", c(1000), {}, {}, {}, c(1000), c(20)},
         {"051", c(1000), {}, {}, {}, {}, "LF06", "D"}},
        {"Quintaro: no ICMS, base nor quantity",
         {"Quintaro", "5.101", c(1000), {}, {}, {}, c(1000), {}},
         {"051", c(1000), {}, {}, {}, {}, "LF06", "D"}},
        {"Quintaro: ICMS on the whole operation, standalone invoice above the base",
         {"Quintaro", "2.101", c(1000), c(120), c(1000), c(1200), c(1000), c(20)},
         {"000", c(1000), c(120), c(12), {}, {}, "LF01", "D"}},
        {"Quintaro: no ICMS, a base, standalone invoice above the operation, no total",
         {"Quintaro", "2.101", c(1000), {}, c(500), c(1200), {}, c(20)},
         {"000", c(1000), {}, {}, {}, {}, "LF03", "D"}},
        {"Quintaro: no ICMS, standalone invoice above the base",
         {"Quintaro", "2.101", c(1000), {}, {}, c(500), c(1000), c(20)},
         {"000", c(1000), {}, {}, {}, {}, "LF02", "N"}},
        {"Quintaro: no ICMS, base nor quantity, from another state",
         {"Quintaro", "2.101", c(1000), {}, {}, {}, c(1000), {}},
         {"000", c(1000), {}, {}, {}, {}, "LF03", "D"}},
        {"Quintaro: ICMS on a base below the operation",
         {"Quintaro", "2.101", c(1500), c(120), c(1000), {}, c(1500), c(30)},
         {"000", c(1000), c(120), c(12), c(500), c(33.33), "LF10", "D"}},
        {"N.Varzena -Qui posts as Quintaro",
         {"N.Varzena -Qui", "2.101", c(1500), c(120), c(1000), {}, c(1500), c(30)},
         {"000", c(1000), c(120), c(12), c(500), c(33.33), "LF10", "D"}},
        {"Any model: ICMS, standalone invoice above the base, no total",
         {"Kord", "2.101", c(1000), c(120), c(1000), c(1200), {}, c(20)},
         {"000", c(1000), c(120), c(12), {}, {}, "LF16", "D"}},
        {"Quintaro: a base below the operation and no total, the later row wins",
         {"Quintaro", "2.101", c(1500), c(120), c(1000), c(1200), {}, c(30)},
         {"000", c(1000), c(120), c(12), {}, {}, "LF16", "D"}},
        {"Montelavra: ICMS on the whole operation",
         {"Montelavra", "2.101", c(1000), c(120), c(1000), {}, c(1000), c(20)},
         {"000", c(1000), c(120), c(12), {}, {}, "LF01", "D"}},
        {"Montelavra: ICMS, standalone invoice above a base above the operation",
         {"Montelavra", "2.101", c(500), c(90), c(750), c(1000), c(500), c(10)},
         {"000", c(750), c(90), c(12), {}, {}, "LF01", "D"}},
        {"Montelavra: no ICMS, base nor quantity",
         {"Montelavra", "2.101", c(1000), {}, {}, {}, c(1000), {}},
         {"051", c(1000), {}, {}, {}, {}, "LF03", "D"}},
        {"Montelavra: no ICMS nor base, a quantity",
         {"Montelavra", "2.101", c(1000), {}, {}, {}, c(1000), c(20)},
         {"000", c(1000), {}, {}, c(1000), {}, "LF03", "D"}},
        {"Montelavra: no ICMS nor base, purchase within the state",
         {"Montelavra", "1.101", c(1000), {}, {}, {}, c(1000), c(20)},
         {"051", c(1000), {}, {}, {}, {}, "LF06", "D"}},
        {"Montelavra: no ICMS, a base",
         {"Montelavra", "2.101", c(1000), {}, c(500), {}, c(1000), c(20)},
         {"000", c(1000), {}, {}, {}, {}, "LF03", "D"}},
        {"Montelavra: ICMS on a base below the operation, over the standalone invoice's row",
         {"Montelavra", "2.101", c(1500), c(120), c(1000), c(1200), c(1500), c(30)},
         {"000", c(1000), c(120), c(12), c(500), c(33.33), "LF01", "D"}},
        {"No row holds: the empty record",
         {"Kord", "2.101", c(1000), {}, {}, {}, c(1000), c(20)},
         {"001", {}, {}, {}, {}, {}, "LF32", ""}},
    };
    // EXPECT rather than ASSERT, so every case runs and each failure names its case.
    for (const Case& t : cases) {
        const IcmsEntry got = backoffice::icmsEntryOf(t.facts);
        EXPECT_EQ(got, t.expected) << t.name << "\n  got      " << describe(got) << "\n  expected "
                                   << describe(t.expected);
    }
}

} // namespace
} // namespace brasalis::test
