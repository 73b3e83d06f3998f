/*
 * Reads the start-up values from an already loaded INI file: the company list, the login with its
 * connection limits, and a company's own section. Each read has a fallback, so a missing key gives
 * a default or an empty value.
 */
#include "shell/startupsettings.h"

#include "common/inifile.h"

namespace brasalis::shell {

namespace {

const QString kLoginSection = QStringLiteral("Login");
const QString kDefaultLoginUser = QStringLiteral("brasalis");
const QString kDefaultLoginPassword = QStringLiteral("vexilo");

} // namespace

QList<CompanyLine> buildCompanyList(const common::IniFile& ini) {
    QList<CompanyLine> lines;
    for (int key = 1; key <= 9; ++key)
        lines.append({ini.value(QStringLiteral("Empresa"), QString::number(key), QString()),
                      ini.value(QStringLiteral("DsnEmpresa"), QString::number(key), QString()), key});
    // Removing from the back keeps the earlier indexes valid. Each line keeps its key number, so
    // with names only at keys 2 and 5 the list holds key 2 and then key 5.
    for (int i = lines.size() - 1; i >= 0; --i)
        if (lines[i].name.trimmed().isEmpty()) lines.removeAt(i);
    return lines;
}

QString carvaoIniPath(const QString& installDir) {
    return common::findFileCaseInsensitive(installDir, QStringLiteral("Carvao.INI"));
}

Login readLogin(const common::IniFile& ini) {
    Login login{ini.value(kLoginSection, QStringLiteral("Usuario"), kDefaultLoginUser),
                ini.value(kLoginSection, QStringLiteral("Senha"), kDefaultLoginPassword),
                {}};
    auto seconds = [&](const char* key, int& target) {
        bool ok = false;
        const int value = ini.value(kLoginSection, QString::fromLatin1(key)).toInt(&ok);
        // A non-numeric or out-of-range value leaves the ConnectionLimits default in place; only 0
        // through 86400 seconds (one day) are taken.
        if (ok && value >= 0 && value <= 24 * 3600) target = value;
    };
    seconds("TempoBloqueio", login.limits.lockTimeoutSeconds);
    seconds("TempoComando", login.limits.statementTimeoutSeconds);
    return login;
}

data::CompanySettings readCompanySettings(const common::IniFile& ini, const QString& companyName) {
    auto read = [&](const char* key, int maxLength = -1) {
        // left(-1) returns the whole string, so keys without a length keep all their text, while a
        // five-character Serie keeps only its first three characters.
        return ini.value(companyName, QString::fromLatin1(key), QString()).left(maxLength);
    };
    data::CompanySettings settings;
    settings.produtosCodCarvao = read("ProdutosCodCarvao");
    settings.produtosCodMuda = read("ProdutosCodMuda");
    settings.produtosCodOutro = read("ProdutosCodOutro");
    settings.serie = read("Serie", 3);
    settings.parcela = read("Parcela", 3);
    settings.grImpostoPJ = read("GrImpostoPJ", 6);
    settings.grImpostoPF = read("GrImpostoPF", 6);
    settings.enderecoFemago = read("EnderecoFemago");
    return settings;
}

} // namespace brasalis::shell
