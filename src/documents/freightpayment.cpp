/*
 * Computes a transporter's freight payment from the rpa, irenda, irenda_faixa and nfe tables and
 * lays out its printed lines. freightIncomeTax chains incomeTaxVersion, taxableBase and taxBand,
 * and monthPayments supplies the month's other payments, so both their freight and their withheld
 * tax enter the calculation. Figures stay plain doubles. FreightPaymentPrint::fromRow reads a
 * saved rpa row back, and freightPaymentLines picks the layout by the company's model.
 */
#include "documents/freightpayment.h"

#include "common/displaymask.h"
#include "common/record.h"
#include "data/database.h"

#include <QSqlQuery>
#include <algorithm>

namespace brasalis::documents {

using common::pattern;
using common::Piece;
using common::PrintedForm;
using common::sp;
using common::text;

std::optional<IncomeTaxVersion> incomeTaxVersion(const QSqlDatabase& db, const QDateTime& paymentDate) {
    // The subquery finds the latest reference date not after the payment; if several rows share
    // that date the first one returned is used, and no date on or before it gives nullopt.
    QSqlQuery q = data::exec(db,
                             "SELECT Vlr_desc_dep, Per_base_frete / 100 AS per_base_frete, Dat_referencia"
                             " FROM irenda"
                             " WHERE Dat_referencia IN (SELECT MAX(Dat_referencia) FROM irenda"
                             " WHERE Dat_referencia <= ?)",
                             {paymentDate});
    if (!q.next()) return std::nullopt;
    return IncomeTaxVersion{q.value(0).toDouble(), q.value(1).toDouble(), data::fromDbDateTime(q.value(2))};
}

std::optional<TaxBand> taxBand(const QSqlDatabase& db, const QDateTime& reference, double base) {
    // Example: with ceilings 1000, 2000 and 3000 for the version, a base of 1500 selects the 2000
    // band and a base of 3500 finds no row.
    QSqlQuery q = data::exec(db,
                             "SELECT Per_faixa, Vlr_desconto FROM irenda_faixa"
                             " WHERE Dat_referencia = ? AND Vlr_max_faixa IN"
                             " (SELECT MIN(Vlr_max_faixa) FROM irenda_faixa"
                             " WHERE Dat_referencia = ? AND Vlr_max_faixa >= ?)",
                             {reference, reference, base});
    if (!q.next()) return std::nullopt;
    return TaxBand{q.value(0).toDouble(), q.value(1).toDouble()};
}

MonthPayments monthPayments(const QSqlDatabase& db, const QString& cpf, const QDateTime& paymentDate,
                            int nroEntrada) {
    const QDate day = paymentDate.date();
    const QDate first(day.year(), day.month(), 1);
    // Payments carry the time they were made: the month runs to the end of its last day.
    const QDateTime from = first.startOfDay();
    // The last day is the next month's first day minus one, so a 30-day month ends on the 30th at
    // 23:59:59; BETWEEN includes both ends.
    const QDateTime to(first.addMonths(1).addDays(-1), QTime(23, 59, 59));
    // Payments of this entry are excluded so that recomputing its own payment does not add it to
    // itself.
    QSqlQuery q = data::exec(db,
                             "SELECT SUM(Vlr_rpa), SUM(Vlr_ir) FROM rpa"
                             " WHERE Cpf_rpa = ? AND Dat_rpa BETWEEN ? AND ? AND Nro_entrada <> ?",
                             {cpf, from, to, nroEntrada});
    MonthPayments month;
    if (q.next()) {
        month.freight = q.value(0).toDouble();
        month.tax = q.value(1).toDouble();
    }
    return month;
}

std::optional<EarlierTransporter> earlierTransporter(const QSqlDatabase& db, const QString& cpf,
                                                     int nroEntrada) {
    // A blank CPF returns before any query is run.
    if (cpf.trimmed().isEmpty()) return std::nullopt;
    QSqlQuery q = data::exec(db,
                             "SELECT Nom_rpa, Qtd_dependentes FROM rpa WHERE Cpf_rpa = ? AND Nro_entrada <> ?"
                             " ORDER BY Dat_rpa DESC, id DESC",
                             {cpf, nroEntrada});
    if (!q.next()) return std::nullopt;
    return EarlierTransporter{q.value(0).toString(), q.value(1).toInt()};
}

double taxableBase(const IncomeTaxVersion& version, double freight, int dependants,
                   const MonthPayments& month) {
    // Example: share 0.6, freight 1000, month freight 500, 0 dependants gives 900; with share 0.1
    // and 2 dependants at 100 it gives 150 − 200 = −50.
    return (freight + month.freight) * version.taxableShare - version.deductionPerDependant * dependants;
}

double freightIncomeTax(const QSqlDatabase& db, const QDateTime& paymentDate, double freight, int dependants,
                        const MonthPayments& month) {
    const std::optional<IncomeTaxVersion> version = incomeTaxVersion(db, paymentDate);
    // No version in force means no withholding at all.
    if (!version) return 0;
    const double base = taxableBase(*version, freight, dependants, month);
    const std::optional<TaxBand> band = taxBand(db, version->reference, base);
    if (!band) return 0;
    // Example: base 900 in a 15 % band with deduction 50 and 30 already withheld gives 135 − 50 −
    // 30 = 55; a negative base always ends at 0 through the clamp below.
    const double tax = base * band->rate / 100 - band->deduction - month.tax;
    return tax > 0 ? tax : 0;
}

std::optional<QString> freightDescription(const QSqlDatabase& db, int nroEntrada, const QString& fato) {
    QSqlQuery q = data::exec(db,
                             "SELECT Nro_nfe, Tipo_nf, Qtd_m3 FROM nfe WHERE Nro_entrada = ? AND Fato = ?"
                             " ORDER BY id",
                             {nroEntrada, fato});
    while (q.next()) {
        // Complements and rows of quantity exactly 1 are skipped; a row with a null quantity is
        // kept.
        if (q.value(1).toString() == QLatin1String("C") ||
            (!q.value(2).isNull() && q.value(2).toDouble() == 1))
            continue;
        const int number = q.value(0).toInt();
        // The first row that passes decides: a number of 0 gives nullopt instead of moving on to
        // later rows.
        if (number == 0) return std::nullopt;
        return QStringLiteral("FRETE CARVAO VEGETAL - NFE ") + QString::number(number);
    }
    return std::nullopt;
}

bool computesSestSenat(const QString& modeloNf) {
    // Exact match after trimming, so a model spelled in another case does not compute it.
    return modeloNf.trimmed() == QLatin1String("Quintaro");
}

double sestSenat(double freight) {
    // Example: freight 1000 gives 2.93.
    return freight * 0.293 / 100;
}

double freightNet(double freight, double tax, double fuel, double advances, double sest) {
    return freight - tax - fuel - advances - sest;
}

FreightPaymentPrint FreightPaymentPrint::fromRow(data::Dataset& rpa) {
    FreightPaymentPrint p;
    p.name = rpa.field("Nom_rpa").asString();
    p.address = rpa.field("End_rpa").asString();
    p.town = rpa.field("Cidade_rpa").asString();
    p.state = rpa.field("Est_rpa").asString();
    p.cpf = rpa.field("Cpf_rpa").asString();
    p.unit = rpa.field("Unidade").asString();
    p.description = rpa.field("Descricao").asString();
    p.cheque = rpa.field("Cheque").asString();
    p.bank = rpa.field("Banco").asString();
    p.date = rpa.field("Dat_rpa").asDateTime().date();
    p.quantity = rpa.field("Qtd_m3").asFloat();
    p.unitPrice = rpa.field("Vlr_unit").asFloat();
    p.freight = rpa.field("Vlr_rpa").asFloat();
    p.tax = rpa.field("Vlr_ir").asFloat();
    p.fuel = rpa.field("Abastecimento").asFloat();
    p.advances = rpa.field("Adiantamento").asFloat();
    // The SEST/SENAT amount is stored in Vlr_outros.
    p.sest = rpa.field("Vlr_outros").asFloat();
    p.net = rpa.field("Vlr_liq").asFloat();
    return p;
}

namespace {

QString money(double value) {
    return common::formatDisplayMask(QStringLiteral("0.00"), value);
}
QString number(int value) {
    return QString::number(value);
}

QStringList layoutA(const FreightPaymentPrint& p) {
    // 24 lines; any line never set prints as a single blank.
    PrintedForm form(24, QStringLiteral(" "));
    // Day, month and year each take a 4-character piece after the 46-character name.
    form.line(6, {sp(10), text(p.name, 46), text(number(p.date.day()), 4), text(number(p.date.month()), 4),
                  text(number(p.date.year()), 4)});
    form.line(7, {sp(10), text(p.address, 60)});
    form.line(8, {sp(10), text(p.town, 38), text(p.state, 7)});
    form.line(9, {sp(10), text(p.cpf, 30)});
    form.line(12, {sp(4), text(common::formatFloat(p.quantity), 6), text(p.unit, 4), text(p.description, 33),
                   text(money(p.unitPrice), 15), text(money(p.freight), 14)});
    form.line(16, {sp(60), text(money(p.freight), 12)});
    form.line(17, {sp(10), text(p.cheque, 18), sp(32), text(money(p.tax), 12)});
    form.line(18, {sp(10), text(p.bank, 18), sp(32), text(money(p.sest), 12)});
    form.line(19, {sp(60), text(money(p.fuel), 12)});
    form.line(20, {sp(60), text(money(p.net), 12)});
    return form.lines();
}

QStringList layoutB(const FreightPaymentPrint& p) {
    // 28 lines, with the same single-blank rule for unset lines.
    PrintedForm form(28, QStringLiteral(" "));
    form.line(8, {sp(10), text(p.name, 50)});
    form.line(9, {sp(10), text(p.address, 60)});
    form.line(10, {sp(10), text(p.town, 38), text(p.state, 7), text(p.cpf, 15)});
    form.line(18, {sp(2), text(common::formatFloat(p.quantity), 7), text(p.unit, 4), text(p.description, 33),
                   text(money(p.unitPrice), 15), text(money(p.freight), 14)});
    form.line(20, {sp(60), text(money(p.freight), 15)});
    form.line(21, {sp(42), text(p.cheque, 18), text(money(p.tax), 12)});
    form.line(22, {sp(42), text(p.bank, 18), text(money(p.fuel), 12)});
    form.line(23, {sp(60), text(money(p.advances), 12)});
    form.line(24, {sp(60), text(money(p.net), 12)});
    return form.lines();
}

} // namespace

QStringList freightPaymentLines(const QString& modeloNf, const FreightPaymentPrint& payment) {
    const QString model = modeloNf.trimmed();
    // The model is trimmed once here, so both layout tests see the same text.
    if (model == QLatin1String("Quintaro") || model == QLatin1String("Orvel")) return layoutA(payment);
    if (model == QLatin1String("Montelavra")) return layoutB(payment);
    // The empty list tells the caller there is nothing to print.
    return {};
}

} // namespace brasalis::documents
