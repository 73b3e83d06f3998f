/*
 * Checks the weighing rules, first as plain functions and then through the dataset wrappers that
 * write into Ent_carvao. netWeight rounds each input half to even before subtracting; loadValue
 * multiplies volume by price plus bonus; correctedDensity deducts only the water above the
 * tolerance and returns no value for a zero volume. humidityTolerance picks the price period in
 * force on the entry day, and computeDensity raises kZeroVolumeMessage instead of overwriting the
 * density.
 */
#include "receiving/weighing.h"

#include "data/database.h"
#include "data/tdm.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::receiving;

namespace {

TEST(Weighing, WorkedExample) {
    EXPECT_EQ(netWeight(32450.4, 12299.5, 150), 20000); // 12 299.5 goes to the even 12 300
    // 60.5 × (45 + 2.5) = 2873.75.
    EXPECT_DOUBLE_EQ(loadValue(60.5, 45.00, 2.50), 2873.75);
    // 12.4 − 10 = 2.4 % of 20000 = 480 kg deducted; 19520 / 60.5 = 322.6446.
    EXPECT_DOUBLE_EQ(*correctedDensity(20000, 60.5, 12.4, 10), 322.6446);
}

TEST(Weighing, NetWeightRoundsEachInputHalfToEven) {
    struct Case {
        double gross, tare, fines;
        qint64 net;
    } cases[] = {
        {1000.5, 0, 0, 1000},     // half to the even neighbour below
        {1001.5, 0, 0, 1002},     // and above
        {1000.4, 0.5, 0.5, 1000}, // both halves go to 0
        {100, 200, 0, -100},      // negative nets are kept
        {0, 0, 0, 0},             // empty inputs count as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(netWeight(c.gross, c.tare, c.fines), c.net) << c.gross << " " << c.tare << " " << c.fines;
}

TEST(Weighing, DensityDeductsOnlyWaterAboveTheTolerance) {
    struct Case {
        const char* what;
        double net, volume, humidity, tolerance, density;
    } cases[] = {
        {"humidity at the tolerance", 20000, 50, 10, 10, 400},
        {"humidity below the tolerance", 20000, 50, 8, 10, 400},
        {"0.8 kg of excess is ignored", 1000, 10, 10.08, 10, 100},
        {"exactly 1 kg is deducted", 1000, 10, 10.1, 10, 99.9},
        {"10.5 % tolerance is 10 %", 1000, 10, 11, 10.5, 99},
        {"11.5 % tolerance is 12 %", 1000, 10, 13, 11.5, 99},
        {"four decimals", 1000, 3, 0, 10, 333.3333},
    };
    // The 0.8 and 1 kg cases show excess water under one whole kilogram deducting nothing, and the
    // tolerance rounding half to even before the subtraction.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(*correctedDensity(c.net, c.volume, c.humidity, c.tolerance), c.density) << c.what;
}

TEST(Weighing, ZeroVolumeHasNoDensity) {
    // An empty optional, not a division by zero.
    EXPECT_FALSE(correctedDensity(20000, 0, 12, 10).has_value());
}

class WeighingDb : public ::testing::TestWithParam<std::string> {};

TEST_P(WeighingDb, ToleranceOfThePeriodInForceOnTheEntryDay) {
    // A database of its own for each test and backend, so the two period rows are the only ones.
    test::TestDatabase t(GetParam());
    test::insertRow(t.db(), "vigencia_preco",
                    {{"DAT_INICIO_VIG", QDateTime(QDate(2025, 1, 1), QTime(0, 0))}, {"PER_UMIDADE", 8.0}});
    test::insertRow(t.db(), "vigencia_preco",
                    {{"DAT_INICIO_VIG", QDateTime(QDate(2025, 6, 1), QTime(15, 30))}, {"PER_UMIDADE", 10.5}});
    struct Case {
        QDate day;
        double tolerance;
    } cases[] = {
        {QDate(2024, 12, 31), 8}, // before every period: the earliest
        {QDate(2025, 3, 1), 8},
        {QDate(2025, 6, 1), 10.5}, // a period started later that day is in force
        {QDate(2026, 1, 1), 10.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(humidityTolerance(t.db(), c.day), c.tolerance) << c.day.toString().toStdString();
}

TEST_P(WeighingDb, ComputesIntoTheEntryAndKeepsTheDensityWithoutVolume) {
    test::TestDatabase t(GetParam());
    test::insertRow(t.db(), "vigencia_preco",
                    {{"DAT_INICIO_VIG", QDateTime(QDate(2025, 1, 1), QTime(0, 0))}, {"PER_UMIDADE", 10.0}});
    test::FakeDialogs dialogs;
    test::FixedClock clock;
    data::TDm dm(t.db(), {}, dialogs, clock);
    dm.openAll();
    data::Dataset& e = dm.Ent_carvao();
    e.insert();
    e.setValue("NRO_ENTRADA", 7);
    e.setValue("DAT_ENTRADA", QDateTime(QDate(2025, 5, 2), QTime(0, 0)));
    e.setValue("QTD_KG_BRUTO", 32450.4);
    e.setValue("QTD_KG_TARA", 12299.5);
    e.setValue("Moinha", 150.0);
    e.setValue("QTD_M3", 60.5);
    e.setValue("VLR_M3", 45.0);
    e.setValue("VLR_BONUS", 2.5);
    e.setValue("PER_UMIDADE", 12.4);
    computeNetWeight(e);
    computeLoadValue(e);
    computeDensity(e, clock.today());
    EXPECT_DOUBLE_EQ(e.field("QTD_KG_CARGA").asFloat(), 20000);
    EXPECT_DOUBLE_EQ(e.field("Vlr_carga").asFloat(), 2873.75);
    EXPECT_DOUBLE_EQ(e.field("Qtd_kg_m3").asFloat(), 322.6446);
    // Displayed with two decimals and a decimal comma, while the field keeps four.
    EXPECT_EQ(e.field("Qtd_kg_m3").displayText(), "322,64");

    // An empty volume counts as zero: the wrapper throws with the zero volume message.
    e.setValue("QTD_M3", QVariant());
    try {
        computeDensity(e, clock.today());
        ADD_FAILURE() << "no error for a zero volume";
    } catch (const data::DataError& error) {
        EXPECT_EQ(error.message(), kZeroVolumeMessage);
    }
    // The throw leaves the earlier density untouched.
    EXPECT_DOUBLE_EQ(e.field("Qtd_kg_m3").asFloat(), 322.6446);
}

BRASALIS_INSTANTIATE_BACKENDS(WeighingDb);

} // namespace
