#include "cli/cli.h"

#include "common/conversion.h"
#include "consultation/nfeexport.h"

namespace brasalis::cli {

namespace {

// "--name value" or "--name=value"; true when args[i] is that option.
bool takeValue(const QStringList& args, qsizetype& i, const QString& name, QString& value) {
    if (args[i].startsWith(name + '=')) {
        value = args[i].mid(name.size() + 1);
        return true;
    }
    if (args[i] != name) return false;
    if (i + 1 >= args.size()) throw CliError(WrongUsage, QString("%1 precisa de um valor").arg(name));
    value = args[++i];
    return true;
}

int numberArgument(const QString& name, const QString& text) {
    if (text.isEmpty()) throw CliError(WrongUsage, QString("falta %1 N").arg(name));
    try {
        return common::toInteger(text);
    } catch (const common::ConversionError& e) {
        throw CliError(WrongUsage, QString("%1: %2").arg(name, e.message()));
    }
}

} // namespace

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
    QSqlDatabase::removeDatabase(connection);
    if (outcome.invoices == 0) throw CliError(NothingToDo, consultation::kNothingToExportMessage);
    context.out << consultation::kExportFileName << ": " << outcome.invoices
                << (outcome.invoices == 1 ? " nota fiscal" : " notas fiscais") << " em " << outcome.path
                << "\n";
    return Done;
}

} // namespace brasalis::cli
