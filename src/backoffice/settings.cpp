/*
 * Reads and writes the integration keys of a company's INI section: read() copies each key's text
 * into a map and takes the login from the NFe settings of the same section, load() finds
 * Carvao.INI in the install directory case-insensitively before reading, and write() puts every
 * key back.
 */
#include "backoffice/settings.h"

#include "common/inifile.h"
#include "nfe/settings.h"

namespace brasalis::backoffice {

const QStringList& IntegrationSettings::keys() {
    // This list is the single source for read() and write(). A key added here is read, kept and
    // written back; a key left out is neither.
    static const QStringList list{"DnsRetaguarda",
                                  "DnsCarvao",
                                  "ServidorCarvao",
                                  "TempoRetaguarda",
                                  "TempoRetaguardaAtivo",
                                  "Empresa",
                                  "Filial",
                                  "Serie",
                                  "FormaNeg",
                                  "Natureza",
                                  "Tic",
                                  "Comprador",
                                  "Vendedor",
                                  "TerrVenda",
                                  "Operador",
                                  "Transportador",
                                  "CatCredito",
                                  "Portador",
                                  "Parcela",
                                  "CondPagto",
                                  "CondPagtoNome",
                                  "NumIitIgualNF",
                                  "ProdutosCodCarvao",
                                  "ProdutosCodMuda",
                                  "ProdutosCodOutro",
                                  "QuadroLF",
                                  "GrImpostoPF",
                                  "GrImpostoPJ",
                                  "CodImpostoPis",
                                  "AliquotaPis",
                                  "CodImpostoCofins",
                                  "AliquotaCofins",
                                  "FlagMetaConta",
                                  "PlanoContas",
                                  "ContaFornec",
                                  "ContaCliente"};
    return list;
}

IntegrationSettings IntegrationSettings::read(const common::IniFile& ini, const QString& companyName) {
    IntegrationSettings s;
    for (const QString& key : keys())
        s.m_values.insert(key, ini.value(companyName, key));
    // A blank or all-space series is stored as two spaces, so "" and " " both become "  "; any
    // other value keeps its own spacing.
    if (s.m_values.value("Serie").trimmed().isEmpty()) s.m_values.insert("Serie", "  ");
    const nfe::NfeSettings login = nfe::NfeSettings::read(ini, companyName);
    // The login comes from NfeSettings rather than from keys(), so write() never puts it back.
    s.user = login.backOfficeUser;
    s.password = login.backOfficePassword;
    return s;
}

IntegrationSettings IntegrationSettings::load(const QString& installDir, const QString& companyName) {
    common::IniFile ini;
    ini.load(common::findFileCaseInsensitive(installDir, "Carvao.INI"));
    return read(ini, companyName);
}

void IntegrationSettings::write(common::IniFile& ini, const QString& companyName) const {
    for (const QString& key : keys())
        ini.setValue(companyName, key, m_values.value(key));
}

bool IntegrationSettings::isChecked(const QString& key) const {
    // The value is trimmed and upper-cased first, so " s " and "true" both count as checked.
    // Anything else, the empty text included, does not.
    const QString v = trimmed(key).toUpper();
    return v == "1" || v == "S" || v == "-1" || v == "TRUE";
}

} // namespace brasalis::backoffice
