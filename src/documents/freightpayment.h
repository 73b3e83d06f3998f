#pragma once
// The transporter's freight payment (NPS) without its window: the income tax withheld from the
// freight, by the income-tax table in force on the payment date and the transporter's other payments
// of the month, the description from the entry's invoice, SEST/SENAT, the net amount and the two
// printed layouts.
#include "data/dataset.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace brasalis::documents {

// The income-tax table version in force on a date: the latest whose reference date is not after it.
struct IncomeTaxVersion {
    double deductionPerDependant = 0;
    double taxableShare = 0; // a fraction: per_base_frete / 100
    QDateTime reference;
};
std::optional<IncomeTaxVersion> incomeTaxVersion(const QSqlDatabase& db, const QDateTime& paymentDate);

// The band of a version with the smallest ceiling not below the base; nullopt above every ceiling.
struct TaxBand {
    double rate = 0; // percent
    double deduction = 0;
};
std::optional<TaxBand> taxBand(const QSqlDatabase& db, const QDateTime& reference, double base);

// The transporter's other payments in the calendar month of the payment (other entries than this one).
struct MonthPayments {
    double freight = 0;
    double tax = 0;
};
MonthPayments monthPayments(const QSqlDatabase& db, const QString& cpf, const QDateTime& paymentDate,
                            int nroEntrada);

// Name and dependants of the transporter's latest payment on another entry.
struct EarlierTransporter {
    QString name;
    int dependants = 0;
};
std::optional<EarlierTransporter> earlierTransporter(const QSqlDatabase& db, const QString& cpf,
                                                     int nroEntrada);

// The income tax withheld: base = (freight + month's other freight) × share − deduction × dependants;
// tax = base × rate ÷ 100 − band deduction − tax already withheld in the month, never below 0. Without a
// version in force, or above every band, the tax is 0. Stored as computed.
double freightIncomeTax(const QSqlDatabase& db, const QDateTime& paymentDate, double freight, int dependants,
                        const MonthPayments& month = {});
double taxableBase(const IncomeTaxVersion& version, double freight, int dependants,
                   const MonthPayments& month);

// "FRETE CARVAO VEGETAL - NFE " + the number of the entry's first invoice that is neither a
// complement ("C") nor of quantity exactly 1; nullopt when that invoice has no number or there is none.
std::optional<QString> freightDescription(const QSqlDatabase& db, int nroEntrada, const QString& fato);

// SEST/SENAT: 0.293 % of the freight, computed only for the "Quintaro" model.
bool computesSestSenat(const QString& modeloNf);
double sestSenat(double freight);

// Net = freight − tax − fuel − advances − SEST/SENAT.
double freightNet(double freight, double tax, double fuel, double advances, double sest);

// The columns of an rpa row that the layouts print.
struct FreightPaymentPrint {
    QString name, address, town, state, cpf, unit, description, cheque, bank;
    QDate date;
    double quantity = 0, unitPrice = 0, freight = 0, tax = 0, fuel = 0, advances = 0, sest = 0, net = 0;
    static FreightPaymentPrint fromRow(data::Dataset& rpa);
};

// The printed lines of the payment for the company's model: layout A ("Quintaro", "Orvel"), layout B
// ("Montelavra"), none for any other model (empty list).
QStringList freightPaymentLines(const QString& modeloNf, const FreightPaymentPrint& payment);
inline constexpr int kFreightPaymentPointSize = 13;

} // namespace brasalis::documents
