#pragma once
// brasalis-cli: the unattended jobs. Each command lives in its own file and is listed in commands.cpp.
#include "common/error.h"
#include "data/database.h"
#include "data/tdm.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <stdexcept>

namespace brasalis::cli {

enum ExitCode { Done = 0, Failure = 1, WrongUsage = 2, NothingToDo = 3 };

// Ends a command with an exit status and a message for standard error.
class CliError : public common::Error {
  public:
    CliError(ExitCode code, const QString& message) : common::Error(message), m_code(code) {}
    ExitCode code() const { return m_code; }

  private:
    ExitCode m_code;
};

struct Context {
    QString home;    // installation folder holding Carvao.INI
    QString company; // --company value; empty for the first company listed
    QTextStream& out;
    QTextStream& err;
};

// A company of Carvao.INI with what it takes to reach its database.
struct Company {
    QString name;           // the [Empresa] value
    QString dataSourceText; // the [DsnEmpresa] value
    data::DataSource source;
    QString user, password; // the installation's one login
    data::ConnectionLimits limits;
    data::CompanySettings settings;
};

// The company named by --company (default: the first listed); throws CliError.
Company selectCompany(const Context& context);

// Opens the company's database; a SQLite file that does not exist yet is created only when asked
// (and never for reading).
QSqlDatabase openCompanyDatabase(const Company& company, const QString& connectionName, data::Access access,
                                 bool createSqlite = false);

// Options of the commands. "--name value" or "--name=value": true when args[i] is that option (i then
// stands on its value); a missing value throws CliError(WrongUsage).
bool takeValue(const QStringList& args, qsizetype& i, const QString& name, QString& value);
// DD/MM/YYYY and whole numbers; an empty or unreadable text throws CliError(WrongUsage) naming the option.
QDate dateArgument(const QString& name, const QString& text);
int numberArgument(const QString& name, const QString& text);

struct Command {
    QString name;
    QString synopsis; // the usage line after the program's global options
    QString summary;  // one line of help
    int (*run)(Context& context, const QStringList& arguments);
};

const QList<Command>& commands();
QString usageText();

// The commands.
int runInitDb(Context& context, const QStringList& arguments);
int runDemo(Context& context, const QStringList& arguments);
int runReport(Context& context, const QStringList& arguments);
int runSiam(Context& context, const QStringList& arguments);
int runNfeBatch(Context& context, const QStringList& arguments);
int runNfeExport(Context& context, const QStringList& arguments);
int runBackOfficeInit(Context& context, const QStringList& arguments);
int runPost(Context& context, const QStringList& arguments);

} // namespace brasalis::cli
