/*
 * Runs one registered report from the command line. The first argument names the report class, and
 * the rest give the period, format, output file and report options. Every argument is validated
 * before a company is chosen or its database opened, so a typing error fails without touching the
 * database. The report runs on a read-only connection and is exported to the file. The page count
 * is printed unless that file is standard output itself, and a report without data ends with
 * NothingToDo.
 */
#include "cli/cli.h"

#include "common/conversion.h"
#include "data/schemaddl.h"
#include "environment/registration.h"
#include "reports/engine/export.h"
#include "reports/registration.h"
#include "reports/reportframe.h"
#include "shell/version.h"

#include <QDateTime>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace brasalis::cli {

namespace {

// True for "-" or for a path naming the same file (same device and inode) that standard output is
// attached to, such as a file the shell redirected it to. A path that stat cannot read counts as
// not standard output.
bool isStandardOutput(const QString& out) {
    if (out == "-") return true;
    struct stat file {
    }, standard{};
    return ::stat(QFile::encodeName(out).constData(), &file) == 0 && ::fstat(STDOUT_FILENO, &standard) == 0 &&
           file.st_dev == standard.st_dev && file.st_ino == standard.st_ino;
}

// What the reports make of their options, told before the database is opened.
void checkOption(const QString& className, const QString& name, const QString& value) {
    const QString v = value.trimmed();
    // A blank value is not checked and passes through as given.
    if (v.isEmpty()) return;
    const QString option = "--option " + name;
    // Whole numbers compared with 32-bit columns.
    if (name == "lote" || (className == "TFRel_lote" && (name == "de" || name == "ate"))) {
        // The parsed result is discarded, because the call is made only so that it throws on a bad
        // value.
        numberArgument(option, v);
        return;
    }
    if (name == "data-limite") {
        dateArgument(option, v);
        return;
    }
    if (name == "ordem") {
        // The value is matched in lower case, but the error shows the original text. Only the
        // first two allowed words are named in the message.
        const QStringList orders = className == "TFRel_iefrts" ? QStringList{"ad", "essencia", "essência"}
                                                               : QStringList{"nfe", "guia"};
        if (!orders.contains(v.toLower()))
            throw CliError(WrongUsage, QString("valor inválido em %1: '%2' (use %3 ou %4)")
                                           .arg(option, value, orders[0], orders[1]));
    }
}

} // namespace

int runReport(Context& context, const QStringList& arguments) {
    // Registration happens on the first call that finds the registry empty. The class names are
    // needed both for the error messages and for find below.
    if (reports::ReportRegistry::classNames().isEmpty()) {
        reports::registerReportBuilders();
        environment::registerEnvironmentReports();
    }
    if (arguments.isEmpty() || arguments.first().startsWith('-'))
        throw CliError(WrongUsage,
                       "falta o relatório (CLASSE): " + reports::ReportRegistry::classNames().join(", "));
    const QString className = arguments.first();
    const reports::ReportEntry* entry = reports::ReportRegistry::find(className);
    if (!entry)
        throw CliError(WrongUsage, QString("relatório desconhecido: %1 (relatórios: %2)")
                                       .arg(className, reports::ReportRegistry::classNames().join(", ")));

    QString from, to, formatName, out;
    QVariantMap options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString option;
        if (takeValue(arguments, i, "--from", from) || takeValue(arguments, i, "--to", to) ||
            takeValue(arguments, i, "--format", formatName) || takeValue(arguments, i, "--out", out))
            continue;
        if (takeValue(arguments, i, "--option", option)) {
            const qsizetype eq = option.indexOf('=');
            const QString name = option.left(eq).trimmed();
            // The check eq <= 0 rejects both a missing '=' (index -1, where left returns the whole
            // text, so "lote" alone could pass the name check) and an empty name such as "=5".
            if (eq <= 0 || !entry->optionNames.contains(name))
                throw CliError(
                    WrongUsage,
                    QString("opção desconhecida para %1: %2 (opções: %3)")
                        .arg(className, option,
                             entry->optionNames.isEmpty() ? "nenhuma" : entry->optionNames.join(", ")));
            const QString value = option.mid(eq + 1);
            // Told before the database is opened, and never read as zero.
            if (entry->numberOptions.contains(name) && !value.trimmed().isEmpty()) {
                try {
                    // Only the validity of the number matters here; the report receives the
                    // original text.
                    common::toFloat(value.trimmed());
                } catch (const common::ConversionError&) {
                    throw CliError(
                        WrongUsage,
                        QString("valor inválido na opção %1: '%2' não é um número").arg(name, value));
                }
            }
            checkOption(className, name, value);
            // Values are stored untrimmed, and a repeated option replaces the earlier one in the
            // map.
            options.insert(name, value);
            continue;
        }
        throw CliError(WrongUsage, QString("argumento desconhecido: %1").arg(arguments[i]));
    }
    // Both dates are required, so an empty --from or --to throws from dateArgument.
    reports::Period period{dateArgument("--from", from), dateArgument("--to", to)};
    const std::optional<reports::ExportFormat> format = reports::exportFormatFromName(formatName);
    // An empty --format is rejected whatever exportFormatFromName returns for it.
    if (formatName.isEmpty() || !format)
        throw CliError(WrongUsage,
                       QString("formato inválido: '%1' (use txt, html, csv ou pdf)").arg(formatName));
    if (out.isEmpty()) throw CliError(WrongUsage, "falta --out ARQUIVO");

    const Company company = selectCompany(context);
    const QString connection = "brasalis_cli_report";
    int pages = 0;
    {
        QSqlDatabase db = openCompanyDatabase(company, connection, data::Access::Read);
        // As the desktop warns on entering the company, and goes on.
        if (const std::optional<QString> warning = shell::versionWarning(data::companyVersion(db)))
            context.err << "brasalis-cli: " << *warning << "\n";
        reports::ReportInput input{db, reports::companyName(db), period, options,
                                   QDateTime::currentDateTime()};
        // Milliseconds are dropped so the printed time is whole seconds: 10:15:30.742 becomes
        // 10:15:30.
        input.printedAt = input.printedAt.addMSecs(-input.printedAt.time().msec());
        input.settings = company.settings;
        const reports::ReportRun run = reports::runReport(*entry, input);
        // When no report is produced, the run's own no-data message reaches the user as
        // NothingToDo.
        if (!run.report) {
            db.close();
            throw CliError(NothingToDo, run.noDataMessage);
        }
        pages = reports::exportReport(*run.report, *format, out);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // The report itself may be what standard output carries.
    if (isStandardOutput(out)) return Done;
    context.out << className << ": " << pages << (pages == 1 ? " página" : " páginas") << " em " << out
                << "\n";
    return Done;
}

} // namespace brasalis::cli
