/*
 * Writes the SIAM file for a period from the command line. The options fill an
 * environment::SiamSelection, the matching rows are read from the read-only company database, and
 * they are turned into lines with the company data and written to --out. The file is written even
 * when no row matches, and the command then ends with NothingToDo. Otherwise it prints the row
 * count unless the output is "-".
 */
#include "cli/cli.h"

#include "common/conversion.h"
#include "data/schemaddl.h"
#include "environment/siamexport.h"
#include "shell/version.h"

namespace brasalis::cli {

int runSiam(Context& context, const QStringList& arguments) {
    QString from, to, order, out;
    environment::SiamSelection selection;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (takeValue(arguments, i, "--from", from) || takeValue(arguments, i, "--to", to) ||
            takeValue(arguments, i, "--uf", selection.uf) || takeValue(arguments, i, "--order", order) ||
            takeValue(arguments, i, "--class", selection.classe) ||
            takeValue(arguments, i, "--authorization", selection.authorization) ||
            takeValue(arguments, i, "--out", out))
            continue;
        throw CliError(WrongUsage, QString("argumento desconhecido: %1").arg(arguments[i]));
    }
    selection.from = dateArgument("--from", from);
    selection.to = dateArgument("--to", to);
    // A missing --order means nfe. Both words match in any case, so "GUIA" selects Guia.
    if (order.isEmpty() || order.compare("nfe", Qt::CaseInsensitive) == 0)
        selection.order = environment::SiamOrder::Nfe;
    else if (order.compare("guia", Qt::CaseInsensitive) == 0)
        selection.order = environment::SiamOrder::Guia;
    else
        throw CliError(WrongUsage, QString("ordem inválida: '%1' (use nfe ou guia)").arg(order));
    // The UF is normalized after parsing, so " sp " selects as "SP".
    selection.uf = selection.uf.trimmed().toUpper();
    if (out.isEmpty()) throw CliError(WrongUsage, "falta --out ARQUIVO");

    const Company company = selectCompany(context);
    const QString connection = "brasalis_cli_siam";
    qsizetype rows = 0;
    {
        QSqlDatabase db = openCompanyDatabase(company, connection, data::Access::Read);
        if (const std::optional<QString> warning = shell::versionWarning(data::companyVersion(db)))
            context.err << "brasalis-cli: " << *warning << "\n";
        const QList<environment::SiamRow> selected = environment::selectSiamRows(db, selection);
        // The count is taken before the rows become lines. It decides below between NothingToDo
        // and the summary.
        rows = selected.size();
        // An empty selection still gives the file its header and trailer, as the window does.
        environment::writeSiamFile(out, environment::siamLines(selected, environment::siamCompany(db)));
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (rows == 0) throw CliError(NothingToDo, environment::kSiamNoData);
    if (out != "-")
        context.out << "SIAM: " << rows << (rows == 1 ? " nota fiscal" : " notas fiscais") << " em " << out
                    << "\n";
    return Done;
}

} // namespace brasalis::cli
