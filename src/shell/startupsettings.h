#pragma once
// The start-up's reading of Carvao.INI: the companies, the login and the company's own section.
#include "data/tdm.h"

#include <QList>
#include <QString>

namespace brasalis::common {
class IniFile;
}

namespace brasalis::shell {

struct CompanyLine {
    QString name; // [Empresa] value as written
    QString dsn;  // [DsnEmpresa] value of the same key
    int key = 0;  // 1..9
    bool operator==(const CompanyLine&) const = default;
};

// Keys 1..9 of [Empresa] beside the same keys of [DsnEmpresa]; a line whose name is blank is dropped
// together with its data source, a line with a blank data source stays.
QList<CompanyLine> buildCompanyList(const common::IniFile& ini);

// Full path of the installation's Carvao.INI (its name compared without regard to case).
QString carvaoIniPath(const QString& installDir);

struct Login {
    QString user;
    QString password;
    data::ConnectionLimits limits;
};

// The one login of every company database: [Login] Usuario and Senha, with their documented defaults,
// and TempoBloqueio and TempoComando (seconds a statement waits for a lock and may run; 0: no limit),
// the defaults of ConnectionLimits when missing or not a number.
Login readLogin(const common::IniFile& ini);

// The company's own section, named by its [Empresa] value; missing keys give empty values.
data::CompanySettings readCompanySettings(const common::IniFile& ini, const QString& companyName);

} // namespace brasalis::shell
