#include "cli/cli.h"

#include "nfe/batch.h"
#include "nfe/formatting.h"

namespace brasalis::cli {

namespace {

// "--name A B": the two values after the option.
bool takePair(const QStringList& args, qsizetype& i, const char* name, QString& from, QString& to) {
    if (args[i] != QLatin1String(name)) return false;
    if (i + 2 >= args.size()) throw CliError(WrongUsage, QString("%1 precisa de dois valores").arg(name));
    from = args[++i];
    to = args[++i];
    return true;
}

bool takeYesNo(const QStringList& args, qsizetype& i, const char* name, bool& value) {
    if (args[i] != QLatin1String(name)) return false;
    if (i + 1 >= args.size()) throw CliError(WrongUsage, QString("%1 precisa de yes ou no").arg(name));
    const QString v = args[++i].toLower();
    if (v != "yes" && v != "no")
        throw CliError(WrongUsage, QString("valor inválido em %1: %2 (use yes ou no)").arg(name, args[i]));
    value = v == "yes";
    return true;
}

} // namespace

int runNfeBatch(Context& context, const QStringList& arguments) {
    const Company company = selectCompany(context);
    const nfe::NfeSettings settings = nfe::NfeSettings::load(context.home, company.name);
    nfe::BatchCriteria criteria = nfe::BatchCriteria::withSeries(settings.serie);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == "--operation") {
            if (i + 1 >= arguments.size()) throw CliError(WrongUsage, "--operation precisa de TE, PA ou PR");
            criteria.operation = arguments[++i].toUpper();
            if (criteria.operation != "TE" && criteria.operation != "PA" && criteria.operation != "PR")
                throw CliError(WrongUsage,
                               QString("operação inválida: %1 (use TE, PA ou PR)").arg(arguments[i]));
            continue;
        }
        if (takePair(arguments, i, "--series", criteria.serieFrom, criteria.serieTo) ||
            takePair(arguments, i, "--number", criteria.numberFrom, criteria.numberTo) ||
            takePair(arguments, i, "--issued", criteria.issuedFrom, criteria.issuedTo) ||
            takePair(arguments, i, "--taxpayer", criteria.taxpayerFrom, criteria.taxpayerTo) ||
            takeYesNo(arguments, i, "--sales", criteria.sales) ||
            takeYesNo(arguments, i, "--purchases", criteria.purchases))
            continue;
        throw CliError(WrongUsage, QString("argumento desconhecido: %1").arg(a));
    }
    // Told before the database is opened.
    try {
        nfe::batchSelection(criteria);
    } catch (const common::Error& e) {
        throw CliError(WrongUsage, e.message());
    }

    const QString folder = nfe::entryFolder(context.home);
    const QString connection = "brasalis_cli_nfe_batch";
    nfe::RunResult result;
    {
        QSqlDatabase db = openCompanyDatabase(company, connection, data::Access::Read);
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
    if (result.invoices == 0) throw CliError(NothingToDo, nfe::kNothingSelected);
    context.out << QString("nfe-batch: %1 %2 (chave %3) em %4\n")
                       .arg(result.invoices)
                       .arg(result.invoices == 1 ? "nota" : "notas", result.key.trimmed(), folder);
    return Done;
}

} // namespace brasalis::cli
