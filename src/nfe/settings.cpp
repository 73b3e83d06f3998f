/*
 * Reads the electronic-invoice keys from the company's section of the installation's Carvao.INI.
 * The back-office data source and login fall back to fixed defaults when their keys are absent.
 */
#include "nfe/settings.h"

#include "common/inifile.h"

#include <QDir>

namespace brasalis::nfe {

namespace {

const QString kDefaultDsn = QStringLiteral("dbix");
const QString kDefaultBackOfficeUser = QStringLiteral("SYSDBA");
const QString kDefaultBackOfficePassword = QStringLiteral("quorvanti");

} // namespace

NfeSettings NfeSettings::read(const common::IniFile& ini, const QString& companyName) {
    // Binds the company's section, so each line below names only its key.
    auto value = [&](const char* key, const QString& def = {}) {
        return ini.value(companyName, QString::fromLatin1(key), def);
    };
    NfeSettings s;
    s.empresa = value("Empresa");
    s.filial = value("Filial");
    s.serie = value("Serie");
    // A blank or all-space series becomes two spaces, so the invoice keys built from it get a
    // two-character series rather than an empty one.
    if (s.serie.trimmed().isEmpty()) s.serie = QStringLiteral("  ");
    s.condPagto = value("CondPagto");
    s.condPagtoNome = value("CondPagtoNome");
    s.comprador = value("Comprador");
    s.vendedor = value("Vendedor");
    s.quadroLF = value("QuadroLF");
    s.aliquotaPis = value("AliquotaPis");
    s.aliquotaCofins = value("AliquotaCofins");
    s.dsnNFe = value("DsnNFe", kDefaultDsn);
    s.backOfficeUser = value("UsuarioRetaguarda", kDefaultBackOfficeUser);
    s.backOfficePassword = value("SenhaRetaguarda", kDefaultBackOfficePassword);
    return s;
}

NfeSettings NfeSettings::load(const QString& installDir, const QString& companyName) {
    common::IniFile ini;
    // The INI name is matched under the installation folder regardless of letter case.
    ini.load(common::findFileCaseInsensitive(installDir, QStringLiteral("Carvao.INI")));
    return read(ini, companyName);
}

QString entryFolder(const QString& installDir) {
    return QDir(installDir).absoluteFilePath(QStringLiteral("nfe/Entrada"));
}

} // namespace brasalis::nfe
