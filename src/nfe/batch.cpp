/*
 * Turns the batch window's typed criteria into an SQL condition fragment with bound values, plus
 * an optional per-row filter, and runs the interchange writer on that selection. A criterion left
 * at its default text adds no condition. The taxpayer range is checked per row, on the digits of
 * CIC_PRODUTOR, by the accept callback instead of in SQL.
 */
#include "nfe/batch.h"

#include "common/error.h"
#include "nfe/formatting.h"
#include "nfe/invoicerow.h"

#include <QDateTime>
#include <QRegularExpression>

namespace brasalis::nfe {

namespace {

// Digits with optional "." separators, as the fields accept them.
qint64 rangeNumber(const QString& typed, const QString& what) {
    // Dots are stripped before the check, so "1.000" gives 1000; the 18-digit limit keeps the
    // value inside qint64.
    QString digits = typed.trimmed();
    digits.remove(QLatin1Char('.'));
    static const QRegularExpression onlyDigits(QStringLiteral("^[0-9]{1,18}$"));
    if (!onlyDigits.match(digits).hasMatch())
        throw common::Error(QStringLiteral("%1 '%2' não é um número válido.").arg(what, typed.trimmed()));
    return digits.toLongLong();
}

qint64 taxpayerDigits(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c.isDigit()) digits += c;
    // Text with no digits gives -1, below any range since rangeNumber never returns a negative;
    // only the first 18 digits are kept so the conversion fits in qint64.
    return digits.isEmpty() ? -1 : digits.left(18).toLongLong();
}

} // namespace

BatchCriteria BatchCriteria::withSeries(const QString& serie) {
    BatchCriteria c;
    // Two spaces stand for a blank series, as the window's initial text shows it.
    c.serieFrom = c.serieTo = serie.trimmed().isEmpty() ? QStringLiteral("  ") : serie;
    return c;
}

RowSelection batchSelection(const BatchCriteria& c) {
    RowSelection s;
    // The series default, blank up to "zzzz", adds no condition; both ends are trimmed before
    // comparing.
    if (!(c.serieFrom.trimmed().isEmpty() && c.serieTo.trimmed() == QLatin1String("zzzz"))) {
        // COALESCE turns a null Serie into '' so such rows can still fall in a range that starts
        // at blank.
        s.conditions += QStringLiteral(" AND COALESCE(NFE.Serie, '') BETWEEN ? AND ?");
        s.values << c.serieFrom.trimmed() << c.serieTo.trimmed();
    }
    if (!(c.numberFrom.trimmed() == QLatin1String("0000000000") &&
          c.numberTo.trimmed() == QLatin1String("9999999999"))) {
        const qint64 from = rangeNumber(c.numberFrom, QStringLiteral("Número inicial"));
        const qint64 to = rangeNumber(c.numberTo, QStringLiteral("Número final"));
        s.conditions += QStringLiteral(" AND NFE.Nro_nfe BETWEEN ? AND ?");
        s.values << from << to;
    }
    const QDate from = typedDate(c.issuedFrom);
    if (!from.isValid())
        throw common::Error(QStringLiteral("'%1' não é uma data válida.").arg(c.issuedFrom.trimmed()));
    // "99/99/9999" is no upper bound at all.
    const bool unbounded = c.issuedTo.trimmed() == QLatin1String("99/99/9999");
    const QDate to = typedDate(c.issuedTo);
    if (!unbounded && !to.isValid())
        throw common::Error(QStringLiteral("'%1' não é uma data válida.").arg(c.issuedTo.trimmed()));
    // The first day of 1900 is what "00/00/0000" becomes, so that default adds no lower bound.
    if (from != QDate(1900, 1, 1)) {
        s.conditions += QStringLiteral(" AND NFE.Dat_nfe >= ?");
        s.values << QDateTime(from, QTime(0, 0));
    }
    if (!unbounded) {
        // Up to the end of the last day, whatever time a row carries.
        s.conditions += QStringLiteral(" AND NFE.Dat_nfe < ?");
        s.values << QDateTime(to.addDays(1), QTime(0, 0));
    }
    if (!(c.taxpayerFrom.trimmed() == QLatin1String("00000000000000") &&
          c.taxpayerTo.trimmed() == QLatin1String("99999999999999"))) {
        // Compared as numbers, as typed: an 11-digit CPF and a 14-digit CNPJ in one range.
        const qint64 lo = rangeNumber(c.taxpayerFrom, QStringLiteral("CPF/CNPJ inicial"));
        const qint64 hi = rangeNumber(c.taxpayerTo, QStringLiteral("CPF/CNPJ final"));
        // Captures the bounds by value; a row passes when the digits of its producer number lie
        // inside them.
        s.accept = [lo, hi](const InvoiceRow& row) {
            const qint64 n = taxpayerDigits(row.text(Col::CIC_PRODUTOR));
            return n >= lo && n <= hi;
        };
    }
    s.conditions += QStringLiteral(" AND NFE.Fato IN (?, ?)");
    // A checked kind binds its code, "SC" for sales and "EF" for purchases; an unchecked one binds
    // two spaces in place of its code.
    s.values << (c.sales ? QStringLiteral("SC") : QStringLiteral("  "))
             << (c.purchases ? QStringLiteral("EF") : QStringLiteral("  "));
    return s;
}

RunResult generateBatch(const QSqlDatabase& db, const NfeSettings& settings, const BatchCriteria& criteria,
                        const QString& folder, const StepProgress& progress) {
    const RowSelection selection = batchSelection(criteria);
    Tdmnfe module(db, settings);
    const QString op = criteria.operation.trimmed().toUpper();
    // Any operation other than "TE" or "PA", after trimming and upper-casing, is written as "PR".
    module.setOperationCode(op == QLatin1String("TE") || op == QLatin1String("PA") ? op
                                                                                   : QStringLiteral("PR"));
    return module.writeFiles(selection, folder, progress);
}

} // namespace brasalis::nfe
