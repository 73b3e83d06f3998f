/*
 * Reads Carvao.INI from the installation folder and turns one company line into a Company with its
 * parsed data source, the installation's single login, its connection limits and its settings.
 * Before anything is chosen, it registers the INI file and every company's SQLite file with
 * protectFile. openCompanyDatabase then opens that source; it creates a new SQLite file only on
 * explicit request.
 */
#include "cli/cli.h"

#include "common/inifile.h"
#include "data/outputfile.h"
#include "shell/startupsettings.h"

#include <QDir>
#include <QFileInfo>

namespace brasalis::cli {

Company selectCompany(const Context& context) {
    const QString iniPath = shell::carvaoIniPath(context.home);
    common::IniFile ini;
    if (!ini.load(iniPath))
        throw CliError(Failure, QString("Arquivo Carvao.INI não encontrado em %1").arg(context.home));

    const QList<shell::CompanyLine> lines = shell::buildCompanyList(ini);
    // No file this run writes may replace a database of the installation or its settings.
    data::protectFile(iniPath);
    // Every company's SQLite file is protected, not only the chosen one. Relative paths are
    // resolved against the INI's folder.
    for (const shell::CompanyLine& line : lines) {
        const data::DataSource source =
            data::DataSource::parse(line.dsn.trimmed(), QFileInfo(iniPath).absolutePath());
        if (source.dialect == data::Dialect::SQLite && !source.path.isEmpty()) data::protectFile(source.path);
    }
    if (lines.isEmpty())
        throw CliError(Failure, "Nenhuma empresa cadastrada na seção [Empresa] do Carvao.INI");
    const shell::CompanyLine* chosen = &lines.front();
    if (!context.company.trimmed().isEmpty()) {
        chosen = nullptr;
        // Names are compared trimmed and without regard to case. When two lines match, the later
        // one wins, because every match overwrites chosen.
        for (const shell::CompanyLine& line : lines)
            if (line.name.trimmed().compare(context.company.trimmed(), Qt::CaseInsensitive) == 0)
                chosen = &line;
        if (!chosen)
            throw CliError(
                Failure,
                QString("Empresa não encontrada na seção [Empresa] do Carvao.INI: %1").arg(context.company));
    }
    if (chosen->dsn.trimmed().isEmpty())
        throw CliError(Failure,
                       QString("A empresa %1 não tem fonte de dados na seção [DsnEmpresa] do Carvao.INI")
                           .arg(chosen->name));

    Company company;
    company.name = chosen->name;
    company.dataSourceText = chosen->dsn.trimmed();
    // Parsed again from the trimmed text, relative to the INI folder, as in the protection loop.
    company.source = data::DataSource::parse(company.dataSourceText, QFileInfo(iniPath).absolutePath());
    const shell::Login login = shell::readLogin(ini);
    company.user = login.user;
    company.password = login.password;
    company.limits = login.limits;
    company.settings = shell::readCompanySettings(ini, company.name);
    return company;
}

QSqlDatabase openCompanyDatabase(const Company& company, const QString& connectionName, data::Access access,
                                 bool createSqlite) {
    // A file is created only when all four conditions hold: creation was asked for, access is
    // Write, the source is SQLite with no refusal, and no file exists yet. Any other case goes to
    // openDatabase.
    if (createSqlite && access == data::Access::Write && company.source.dialect == data::Dialect::SQLite &&
        company.source.refusal.isEmpty() && !QFileInfo::exists(company.source.path)) {
        // The parent folders are made first so that the new file has a place to go.
        QDir().mkpath(QFileInfo(company.source.path).absolutePath());
        return data::createSqliteDatabase(company.source.path, connectionName);
    }
    return data::openDatabase(company.source, connectionName, company.user, company.password, company.limits,
                              access);
}

} // namespace brasalis::cli
