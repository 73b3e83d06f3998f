/*
 * Parses the nfe-batch options into BatchCriteria and checks them: operation, number range, dates,
 * and a trial batchSelection. All of this happens before the company is looked up, so a bad
 * argument fails with WrongUsage without touching the database. Series left unstated come from the
 * company's NFe settings. The batch files are written to the entry folder, and an empty selection
 * ends with NothingToDo.
 */
#include "cli/cli.h"

#include "nfe/batch.h"
#include "nfe/formatting.h"

#include "common/conversion.h"

#include <QRegularExpression>
#include <limits>

namespace brasalis::cli {

namespace {

// "--name A B" or "--name=A B": the two values after the option.
bool takePair(const QStringList& args, qsizetype& i, const char* name, QString& from, QString& to) {
    // In the = form, the first value is part of the same argument and the second is the next one,
    // for example "--series=1" "5".
    const QString prefix = QLatin1String(name) + '=';
    if (args[i].startsWith(prefix)) {
        if (i + 1 >= args.size()) throw CliError(WrongUsage, QString("%1 precisa de dois valores").arg(name));
        from = args[i].mid(prefix.size());
        to = args[++i];
        return true;
    }
    if (args[i] != QLatin1String(name)) return false;
    // The plain form needs two arguments after the option. i then stands on the second value.
    if (i + 2 >= args.size()) throw CliError(WrongUsage, QString("%1 precisa de dois valores").arg(name));
    from = args[++i];
    to = args[++i];
    return true;
}

bool takeYesNo(const QStringList& args, qsizetype& i, const char* name, bool& value) {
    QString text;
    if (!takeValue(args, i, QLatin1String(name), text)) return false;
    // Accepted without regard to case or surrounding spaces. Anything other than yes or no is
    // refused.
    const QString v = text.trimmed().toLower();
    if (v != "yes" && v != "no")
        throw CliError(WrongUsage, QString("valor inválido em %1: '%2' (use yes ou no)").arg(name, text));
    value = v == "yes";
    return true;
}

// The invoice number column holds 32-bit integers on both databases.
void checkInvoiceNumber(const QString& typed) {
    QString digits = typed.trimmed();
    // Dots are removed, so "1.234" is checked as 1234.
    digits.remove(QLatin1Char('.'));
    // At most 18 digits keeps toLongLong below its own limit, so the comparison that follows
    // cannot overflow.
    static const QRegularExpression onlyDigits(QStringLiteral("^[0-9]{1,18}$"));
    if (!onlyDigits.match(digits).hasMatch())
        throw CliError(WrongUsage,
                       QString("valor inválido em --number: '%1' não é um número de nota").arg(typed));
    if (digits.toLongLong() > std::numeric_limits<int>::max())
        throw CliError(WrongUsage, QString("valor fora do limite em --number: '%1' (máximo %2)")
                                       .arg(typed)
                                       .arg(std::numeric_limits<int>::max()));
}

// A date as DD/MM/AAAA or D/M/AAAA, given on as the window's field holds it; the window's blanks stand
// for no bound.
void checkIssued(QString& typed, const char* blank) {
    // The blank is passed on untouched, meaning no bound.
    if (typed.trimmed() == QLatin1String(blank)) return;
    try {
        // Any date that toDate can read is rewritten in formatDate's form, so the batch always
        // receives one spelling.
        typed = common::formatDate(common::toDate(typed.trimmed()));
    } catch (const common::ConversionError&) {
        throw CliError(WrongUsage, QString("data inválida em --issued: %1 (use DD/MM/AAAA)").arg(typed));
    }
}

} // namespace

int runNfeBatch(Context& context, const QStringList& arguments) {
    // Every argument is checked before the company is looked up.
    nfe::BatchCriteria criteria;
    bool seriesGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        QString operation;
        if (takeValue(arguments, i, "--operation", operation)) {
            criteria.operation = operation.trimmed().toUpper();
            if (criteria.operation != "TE" && criteria.operation != "PA" && criteria.operation != "PR")
                throw CliError(
                    WrongUsage,
                    QString("operação inválida em --operation: '%1' (use TE, PA ou PR)").arg(operation));
            continue;
        }
        if (takePair(arguments, i, "--series", criteria.serieFrom, criteria.serieTo)) {
            seriesGiven = true;
            continue;
        }
        if (takePair(arguments, i, "--number", criteria.numberFrom, criteria.numberTo) ||
            takePair(arguments, i, "--issued", criteria.issuedFrom, criteria.issuedTo) ||
            takePair(arguments, i, "--taxpayer", criteria.taxpayerFrom, criteria.taxpayerTo) ||
            takeYesNo(arguments, i, "--sales", criteria.sales) ||
            takeYesNo(arguments, i, "--purchases", criteria.purchases))
            continue;
        throw CliError(WrongUsage, QString("argumento desconhecido: %1").arg(a));
    }
    const nfe::BatchCriteria defaults;
    // Numbers are checked only when at least one differs from the defaults, so the unchanged
    // default bounds never go through checkInvoiceNumber.
    if (criteria.numberFrom != defaults.numberFrom || criteria.numberTo != defaults.numberTo) {
        checkInvoiceNumber(criteria.numberFrom);
        checkInvoiceNumber(criteria.numberTo);
    }
    checkIssued(criteria.issuedFrom, "00/00/0000");
    checkIssued(criteria.issuedTo, "99/99/9999");
    // Told before the database is opened.
    try {
        // Called only to check the criteria, and its result is discarded. The message of any error
        // it raises becomes a usage error.
        nfe::batchSelection(criteria);
    } catch (const common::Error& e) {
        throw CliError(WrongUsage, e.message());
    }

    const Company company = selectCompany(context);
    const nfe::NfeSettings settings = nfe::NfeSettings::load(context.home, company.name);
    // Without --series, both bounds come from the series in the company's settings.
    if (!seriesGiven) {
        const nfe::BatchCriteria withSeries = nfe::BatchCriteria::withSeries(settings.serie);
        criteria.serieFrom = withSeries.serieFrom;
        criteria.serieTo = withSeries.serieTo;
    }

    const QString folder = nfe::entryFolder(context.home);
    const QString connection = "brasalis_cli_nfe_batch";
    nfe::RunResult result;
    {
        QSqlDatabase db = openCompanyDatabase(company, connection, data::Access::Read);
        // When generation throws, the connection is closed and removed before the error goes on.
        try {
            result = nfe::generateBatch(db, settings, criteria, folder);
        } catch (...) {
            db.close();
            QSqlDatabase::removeDatabase(connection);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // An empty selection ends with exit status 3 rather than 0.
    if (result.invoices == 0) throw CliError(NothingToDo, nfe::kNothingSelected);
    context.out << QString("nfe-batch: %1 %2 (chave %3) em %4\n")
                       .arg(result.invoices)
                       .arg(result.invoices == 1 ? "nota" : "notas", result.key.trimmed(), folder);
    return Done;
}

} // namespace brasalis::cli
