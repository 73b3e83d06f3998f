#pragma once
// Weighing, volume and value of a truckload: the net weight, the value of the load and the density
// corrected for the water above the price period's humidity tolerance.
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace brasalis::data {
class Dataset;
}

namespace brasalis::receiving {

// Shown when the density is asked of a load without volume; the density keeps its value.
extern const QString kZeroVolumeMessage;
// Shown when a weight, volume or humidity is beyond what the exact computation holds.
extern const QString kTooLargeWeight;
extern const QString kTooLargeDensity;

// Gross, tare and fines each rounded to whole kilograms (half to even); may be negative.
qint64 netWeight(double gross, double tare, double fines);

// (price + difference) x volume, stored as computed.
double loadValue(double volume, double pricePerM3, double bonusPerM3);

// Kilograms per m3 after deducting the water above the tolerance (rounded to a whole percent, half to
// even); an excess below 1 kg is ignored; four decimals. Empty without volume.
std::optional<double> correctedDensity(double netWeight, double volume, double humidity, double tolerance);

// The humidity tolerance of the validity period in force on that day (the latest period starting on or
// before it; the earliest period for a day before all of them; 0 without periods).
double humidityTolerance(const QSqlDatabase& db, const QDate& day);

// The same computations on the current row of an entry table object, written into its result columns.
// Throws DataError(kTooLargeWeight) for weights beyond 15 digits.
void computeNetWeight(data::Dataset& entry);
void computeLoadValue(data::Dataset& entry);
// Throws DataError(kZeroVolumeMessage) and leaves Qtd_kg_m3 as it was when the volume is zero.
// An entry without a date is weighed against today's period.
void computeDensity(data::Dataset& entry, const QDate& today);

} // namespace brasalis::receiving
