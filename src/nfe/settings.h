#pragma once
// The electronic-invoice keys of the company's own section of Carvao.INI, and the back-office login the
// interchange files use for the counterpart codes.
#include <QString>

namespace brasalis::common {
class IniFile;
}

namespace brasalis::nfe {

struct NfeSettings {
    QString empresa; // back-office company code
    QString filial;  // branch: invoice key and movement record
    QString serie;   // two spaces when blank
    QString condPagto, condPagtoNome;
    QString comprador; // items record of purchases
    QString vendedor;  // items record of sales
    QString quadroLF;
    QString aliquotaPis;    // decimal text, comma as separator
    QString aliquotaCofins; // decimal text, comma as separator

    // Back-office database (counterpart codes): ODBC data source and its login.
    QString dsnNFe;             // DsnNFe, default "dbix"
    QString backOfficeUser;     // UsuarioRetaguarda, default "SYSDBA"
    QString backOfficePassword; // SenhaRetaguarda, default the back office's documented one

    // The section named after the company; missing keys read as empty (or their defaults above).
    static NfeSettings read(const common::IniFile& ini, const QString& companyName);
    // The same from the installation's Carvao.INI; a missing file gives the defaults.
    static NfeSettings load(const QString& installDir, const QString& companyName);
};

// The folder the emitter reads: nfe/Entrada under the installation folder.
QString entryFolder(const QString& installDir);

} // namespace brasalis::nfe
