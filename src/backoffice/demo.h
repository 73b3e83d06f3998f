#pragma once
#include <QString>

namespace brasalis::backoffice {

// Makes the demo installation's back office (retaguarda.db, reached through the SQLite ODBC driver) the
// whole stand-in: its tables, the registers with the codes the companies' settings name, and those
// settings in Carvao.INI. False (nothing changed) when the installation has no back-office file.
bool installDemoIntegration(const QString& installDir);

} // namespace brasalis::backoffice
