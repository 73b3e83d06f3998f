/*
 * Computes the net weight, the load value and the moisture-corrected density of a truckload, and
 * writes them into the entry's result columns. The pure functions (netWeight, loadValue,
 * correctedDensity) work on doubles through exact Currency arithmetic with half-even rounding. The
 * compute* wrappers read the entry's columns, run the math inside exactly(), and store the result
 * with setValue. computeDensity also reads the humidity tolerance of the period in force on the
 * entry's date.
 */
#include "receiving/weighing.h"

#include "common/currency.h"
#include "data/database.h"
#include "data/dataset.h"

#include <stdexcept>

namespace brasalis::receiving {

using common::Currency;
using common::Rounding;

// Defined at namespace scope so they match the extern declarations in weighing.h.
const QString kZeroVolumeMessage = QStringLiteral("Divisão por zero: informe a quantidade em m3");
const QString kTooLargeWeight = QStringLiteral("Valor grande demais: confira o peso bruto, a tara e a moinha");
const QString kTooLargeDensity =
    QStringLiteral("Valor grande demais: confira o peso líquido, a quantidade em m3 e a umidade");

namespace {

// Every input passes through here before any arithmetic, so the rounding happens once, at entry.
Currency fourDecimals(double value) {
    return Currency::fromDouble(value, Rounding::HalfEven);
}

// A number typed beyond what exact money holds (16 digits in a weight) is the operator's typing
// error, told as such, not a failure of the program.
template <typename F> auto exactly(const QString& message, F&& compute) {
    // Only out_of_range and overflow_error become a DataError with the message; any other
    // exception passes through unchanged.
    try {
        return compute();
    } catch (const std::out_of_range&) {
    } catch (const std::overflow_error&) {
    }
    throw data::DataError(message);
}

} // namespace

qint64 netWeight(double gross, double tare, double fines) {
    // Each term is rounded on its own. For example, gross 1000.5, tare 200.5 and fines 0 give 1000
    // − 200 − 0 = 800 kg.
    const auto whole = [](double v) { return fourDecimals(v).roundTo(0, Rounding::HalfEven); };
    // The terms are already whole, so dividing the raw value by Scale drops no fraction.
    return (whole(gross) - whole(tare) - whole(fines)).raw() / Currency::Scale;
}

// Plain double arithmetic with no rounding, so the stored value can carry binary fractions.
double loadValue(double volume, double pricePerM3, double bonusPerM3) {
    return (pricePerM3 + bonusPerM3) * volume;
}

std::optional<double> correctedDensity(double netWeight, double volume, double humidity, double tolerance) {
    const Currency m3 = fourDecimals(volume);
    // The volume is compared after rounding, so a volume too small to survive the rounding also
    // counts as no volume.
    if (m3 == Currency()) return std::nullopt;
    const Currency net = fourDecimals(netWeight);
    const Currency tol = fourDecimals(tolerance).roundTo(0, Rounding::HalfEven);
    Currency water = (fourDecimals(humidity) - tol)
                         .multipliedBy(net, Rounding::HalfEven)
                         .dividedBy(100, Rounding::HalfEven);
    // This also zeroes a negative excess, when the humidity is below the tolerance. Example: net
    // 10000, humidity 12 and tolerance 10 give water 200; with 20 m3 the density is 9800 / 20 =
    // 490.
    if (water < Currency::fromUnits(1)) water = Currency();
    return (net - water).dividedBy(m3, Rounding::HalfEven).toDouble();
}

double humidityTolerance(const QSqlDatabase& db, const QDate& day) {
    // Periods carry the time they were created: one starting later on the same day is already in force.
    QSqlQuery q = data::exec(db,
                             "SELECT PER_UMIDADE FROM vigencia_preco WHERE DAT_INICIO_VIG < ? "
                             "ORDER BY DAT_INICIO_VIG DESC LIMIT 1",
                             {day.addDays(1).startOfDay()});
    // The bound is the start of the next day, so a period created later on the same day still
    // counts.
    if (q.next()) return q.value(0).toDouble();
    // Reached only for a day before every period, or when there are none; rows with a null start
    // are ignored.
    q = data::exec(db, "SELECT PER_UMIDADE FROM vigencia_preco WHERE DAT_INICIO_VIG IS NOT NULL "
                       "ORDER BY DAT_INICIO_VIG LIMIT 1");
    return q.next() ? q.value(0).toDouble() : 0.0;
}

void computeNetWeight(data::Dataset& entry) {
    const qint64 net = exactly(kTooLargeWeight, [&] {
        return netWeight(entry.field("QTD_KG_BRUTO").asFloat(), entry.field("QTD_KG_TARA").asFloat(),
                         entry.field("Moinha").asFloat());
    });
    // Stored as a double because the column is written through setValue like the other results.
    entry.setValue("QTD_KG_CARGA", double(net));
}

void computeLoadValue(data::Dataset& entry) {
    entry.setValue("Vlr_carga", loadValue(entry.field("QTD_M3").asFloat(), entry.field("VLR_M3").asFloat(),
                                          entry.field("VLR_BONUS").asFloat()));
}

void computeDensity(data::Dataset& entry, const QDate& today) {
    const QDateTime date = entry.field("DAT_ENTRADA").asDateTime();
    // An entry without a valid date uses the tolerance in force today.
    const double tolerance = humidityTolerance(entry.database(), date.isValid() ? date.date() : today);
    const std::optional<double> density = exactly(kTooLargeDensity, [&] {
        return correctedDensity(entry.field("QTD_KG_CARGA").asFloat(), entry.field("QTD_M3").asFloat(),
                                entry.field("PER_UMIDADE").asFloat(), tolerance);
    });
    // Throwing before setValue leaves Qtd_kg_m3 as it was.
    if (!density) throw data::DataError(kZeroVolumeMessage);
    entry.setValue("Qtd_kg_m3", *density);
}

} // namespace brasalis::receiving
