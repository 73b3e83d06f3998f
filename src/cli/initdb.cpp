/*
 * Creates the chosen company's database, or brings it up to the current schema, then prints what
 * changed: tables, columns, indexes, municipalities and the version.
 */
#include "cli/cli.h"

#include "data/schemaddl.h"

namespace brasalis::cli {

int runInitDb(Context& context, const QStringList& arguments) {
    if (!arguments.isEmpty())
        throw CliError(WrongUsage, QString("init-db não aceita argumentos: %1").arg(arguments.join(' ')));
    const Company company = selectCompany(context);
    const QString connection = "brasalis_cli_init";
    data::InitResult result;
    {
        // The final true allows a SQLite file that does not exist yet to be created.
        QSqlDatabase db = openCompanyDatabase(company, connection, data::Access::Write, true);
        result = data::initDatabase(db, data::companySchema());
        db.close();
    }
    // The handle's scope has closed, so no copy of the connection is still in use when it is
    // removed.
    QSqlDatabase::removeDatabase(connection);

    context.out << "Empresa: " << company.name << " (" << data::maskedDataSource(company.dataSourceText)
                << ")\n";
    if (!result.createdTables.isEmpty())
        context.out << "Tabelas criadas: " << result.createdTables.join(", ") << "\n";
    if (!result.addedColumns.isEmpty())
        context.out << "Colunas incluídas: " << result.addedColumns.join(", ") << "\n";
    if (!result.createdIndexes.isEmpty())
        context.out << "Índices criados: " << result.createdIndexes.join(", ") << "\n";
    if (result.loadedMunicipalities) context.out << "Estados e municípios carregados.\n";
    // The database is called already up to date only when nothing changed and it was already at
    // kSchemaVersion. Any other case reports the version it now has.
    if (!result.changedSchema() && result.previousVersion == data::kSchemaVersion)
        context.out << "O banco de dados já está atualizado (versão " << data::kSchemaVersion << ").\n";
    else
        context.out << "Banco de dados na versão " << data::kSchemaVersion << ".\n";
    return Done;
}

} // namespace brasalis::cli
