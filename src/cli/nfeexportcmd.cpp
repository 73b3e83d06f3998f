/*
 * Exports a range of invoices by number from the command line. Both numbers and the folder must be
 * given. The selected company's database is opened read-only under a fixed connection name, and it
 * is closed even when consultation::exportInvoices throws. An export that finds no invoices ends
 * with NothingToDo. Otherwise the command prints the count and the path of the written file.
 */
#include "cli/cli.h"

#include "common/conversion.h"
#include "consultation/nfeexport.h"

namespace brasalis::cli {

int runNfeExport(Context& context, const QStringList& arguments) {
    QString first, last, dir;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (takeValue(arguments, i, "--first", first) || takeValue(arguments, i, "--last", last) ||
            takeValue(arguments, i, "--dir", dir))
            continue;
        throw CliError(WrongUsage, QString("argumento desconhecido: %1").arg(arguments[i]));
    }
    const int firstNumber = numberArgument("--first", first);
    const int lastNumber = numberArgument("--last", last);
    if (dir.isEmpty()) throw CliError(WrongUsage, "falta --dir PASTA");

    const Company company = selectCompany(context);
    const QString connection = "brasalis_cli_nfe_export";
    consultation::ExportOutcome outcome;
    {
        QSqlDatabase db = openCompanyDatabase(company, connection, data::Access::Read);
        try {
            outcome = consultation::exportInvoices(db, firstNumber, lastNumber, dir);
        } catch (...) {
            db.close();
            throw;
        }
        db.close();
    }
    // The connection is removed only after the block ends, because Qt keeps a named connection
    // while a QSqlDatabase copy of it is still alive.
    QSqlDatabase::removeDatabase(connection);
    if (outcome.invoices == 0) throw CliError(NothingToDo, consultation::kNothingToExportMessage);
    context.out << consultation::kExportFileName << ": " << outcome.invoices
                << (outcome.invoices == 1 ? " nota fiscal" : " notas fiscais") << " em " << outcome.path
                << "\n";
    return Done;
}

} // namespace brasalis::cli
