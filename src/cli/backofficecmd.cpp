/*
 * Implements two commands for the back office. backoffice-init creates or updates its tables in a
 * SQLite file or a PostgreSQL database, after first opening that database read-only to make sure
 * it belongs to no company and to no other system. post exports every invoice not yet exported
 * from the company's database into the back office named by DnsRetaguarda, printing each message
 * as it arrives. Both commands hold their connections in ConnectionGuard objects so that the named
 * connections are dropped on every exit path. Database errors are turned into CliError with
 * Failure.
 */
#include "cli/cli.h"

#include "backoffice/schema.h"
#include "backoffice/tdtmcvprincipal.h"
#include "data/schema.h"
#include "data/schemaddl.h"
#include "platform/clock.h"

#include <QDir>
#include <QFileInfo>

namespace brasalis::cli {

namespace {

// Closes and forgets a connection when the command ends, however it ends.
struct ConnectionGuard {
    QString name;
    // The connection is fetched with open=false so that closing it never reopens it first. Each
    // QSqlDatabase handle is declared after its guard, so the handle is destroyed before the guard
    // removes the connection.
    ~ConnectionGuard() {
        if (!QSqlDatabase::contains(name)) return;
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
};

// Why the database is no place for a back office: a company's tables, or another system's in a
// database that is not a back office; empty when it is empty or a back office.
QString foreignTables(const QSqlDatabase& db) {
    const data::Schema& backOffice = backoffice::backOfficeSchema();
    QStringList company, other;
    bool ours = false;
    // Names starting with sqlite_ are SQLite's own tables and are ignored. Every other table is
    // sorted into back office, company or other.
    for (const QString& table : db.tables(QSql::Tables)) {
        if (table.startsWith("sqlite_", Qt::CaseInsensitive)) continue;
        if (backOffice.table(table))
            ours = true;
        else
            (data::companySchema().table(table) ? company : other) << table;
    }
    // A single company table is enough to refuse. Only the first five names go into the message.
    if (!company.isEmpty())
        return "tem as tabelas do banco de uma empresa (" + company.mid(0, 5).join(", ") + ")";
    // Unknown tables are allowed next to back-office tables; they are refused only when no
    // back-office table exists. For example, {foo} is refused, but {foo plus a back-office table}
    // is accepted.
    if (!ours && !other.isEmpty())
        return "não está vazio e não é de uma retaguarda (tabelas " + other.mid(0, 5).join(", ") + ")";
    return {};
}

} // namespace

int runBackOfficeInit(Context& context, const QStringList& arguments) {
    if (arguments.size() != 1)
        throw CliError(WrongUsage,
                       "backoffice-init precisa do banco: sqlite:ARQUIVO ou postgresql://SERVIDOR/BANCO");
    const data::DataSource source = data::DataSource::parse(arguments.front(), QDir::currentPath());
    if (source.dialect == data::Dialect::Odbc)
        throw CliError(WrongUsage,
                       "backoffice-init cria a retaguarda num arquivo SQLite (sqlite:ARQUIVO) ou num "
                       "banco PostgreSQL (postgresql://SERVIDOR/BANCO), não numa fonte ODBC.");
    if (!source.refusal.isEmpty()) throw CliError(WrongUsage, source.refusal);
    const ConnectionGuard guard{"brasalis_cli_backoffice_init"};
    QSqlDatabase db;
    try {
        // What the database holds is looked at before anything is changed in it.
        QString user, password;
        // A PostgreSQL database always counts as existing. A SQLite path counts only when the file
        // has bytes, and a file that does not exist has size 0, so a new file skips the look.
        const bool existing = source.dialect != data::Dialect::SQLite || QFileInfo(source.path).size() > 0;
        if (source.dialect == data::Dialect::SQLite) {
            if (!QFileInfo(source.path).absoluteDir().exists())
                throw CliError(Failure, QString("A pasta de %1 não existe.").arg(source.path));
        } else if (!source.hasUser) {
            // The installation's login, unless the address carries one.
            const Company company = selectCompany(context);
            user = company.user;
            password = company.password;
        }
        if (existing) {
            QString refusal;
            {
                QSqlDatabase look =
                    data::openDatabase(source, guard.name, user, password, {}, data::Access::Read);
                refusal = foreignTables(look);
                look.close();
            }
            // The read-only handle went out of scope in the block above. Removing the connection
            // here frees guard.name for the write connection that follows.
            QSqlDatabase::removeDatabase(guard.name);
            if (!refusal.isEmpty())
                throw CliError(Failure, QString("O banco %1 %2; a retaguarda não foi criada nele e nada foi "
                                                "alterado.")
                                            .arg(source.address(), refusal));
        }
        if (source.dialect == data::Dialect::SQLite)
            db = data::createSqliteDatabase(source.path, guard.name);
        else
            db = data::openDatabase(source, guard.name, user, password);
        const data::InitResult result = data::initDatabase(db, backoffice::backOfficeSchema());
        if (source.dialect == data::Dialect::SQLite)
            // One file the SQLite ODBC driver reads without the write-ahead log beside it.
            data::exec(db, "PRAGMA journal_mode=DELETE");
        context.out << QString("Retaguarda %1: %2 tabelas criadas, %3 colunas e %4 índices acrescentados.\n")
                           .arg(source.address())
                           .arg(result.createdTables.size())
                           .arg(result.addedColumns.size())
                           .arg(result.createdIndexes.size());
    } catch (const common::Error& e) {
        // A CliError thrown inside the try, such as a missing folder or a failed selectCompany, is
        // rethrown with its own exit code. Every other error becomes Failure.
        if (const auto* cli = dynamic_cast<const CliError*>(&e)) throw *cli;
        throw CliError(Failure, e.message());
    }
    return Done;
}

int runPost(Context& context, const QStringList& arguments) {
    if (!arguments.isEmpty())
        throw CliError(WrongUsage, QString("argumento desconhecido: %1").arg(arguments.front()));
    const Company company = selectCompany(context);
    const backoffice::IntegrationSettings settings =
        backoffice::IntegrationSettings::load(context.home, company.name);
    const ConnectionGuard companyGuard{"brasalis_cli_post_company"};
    const ConnectionGuard backOfficeGuard{"brasalis_cli_post_backoffice"};
    backoffice::PostingResult result;
    try {
        QSqlDatabase db = openCompanyDatabase(company, companyGuard.name, data::Access::Write);
        QSqlDatabase bo = backoffice::openBackOffice(settings.value("DnsRetaguarda"), settings.user,
                                                     settings.password, backOfficeGuard.name);
        platform::SystemClock clock;
        // The module works on the two connections opened above. Both handles end with the try
        // block, before the guards remove their connections.
        backoffice::TdtmCvPrincipal module(db, bo, settings, context.home, clock);
        module.determineLinkedAccountMode();
        // Each line is flushed at once so that messages appear while the run is still going, not
        // only at the end.
        module.setMessageSink([&](const QString& line) {
            context.out << line << "\n";
            context.out.flush();
        });
        result = module.ExportaNotas();
    } catch (const CliError&) {
        throw;
    } catch (const common::Error& e) {
        throw CliError(Failure, e.message());
    }
    if (!result.refusal.isEmpty()) throw CliError(Failure, "post: " + result.refusal);
    // A stopped run counts as not exported everything that was neither posted nor skipped. For
    // example, 10 selected, 4 posted and 1 skipped gives 5. Otherwise the failed count is
    // reported.
    if (result.failed > 0 || result.stopped)
        throw CliError(Failure, QString("post: %1 de %2 notas não foram exportadas; veja %3 e %4.")
                                    .arg(result.stopped ? result.selected - result.posted - result.skipped
                                                        : result.failed)
                                    .arg(result.selected)
                                    .arg(backoffice::kFailedNotesFile, backoffice::kFailureLogFile));
    return Done;
}

} // namespace brasalis::cli
