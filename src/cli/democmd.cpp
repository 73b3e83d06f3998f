#include "cli/cli.h"

#include "backoffice/demo.h"
#include "data/demo.h"
#include "invoicing/simulatorinstall.h"
#include "nfe/backofficefile.h"

#include <QCoreApplication>
#include <QDir>

namespace brasalis::cli {

int runDemo(Context& context, const QStringList& arguments) {
    if (arguments.size() != 1) throw CliError(WrongUsage, "demo precisa de uma pasta: demo PASTA");
    const data::DemoSummary summary = data::writeDemoInstallation(arguments.front());
    const bool backOffice = nfe::installDemoBackOffice(arguments.front()) &&
                            backoffice::installDemoIntegration(arguments.front());
    // The emitter simulator is built beside this program.
    invoicing::installEmitterSimulator(
        arguments.front(),
        QDir(QCoreApplication::applicationDirPath()).filePath(invoicing::kEmitterSimulator));
    context.out << "Instalação de demonstração gravada: " << summary.iniPath << "\n";
    context.out << "Emissor de NFe: SIMULADOR (nfe/" << invoicing::kEmitterSimulator
                << ", sem valor fiscal)\n";
    for (const data::DemoCompanySummary& c : summary.companies)
        context.out << QString("  %1: %2 entradas, %3 saídas, %4 notas fiscais (%5)\n")
                           .arg(c.name)
                           .arg(c.entries)
                           .arg(c.sales)
                           .arg(c.invoices)
                           .arg(c.databasePath);
    context.out << (backOffice
                        ? "  retaguarda de demonstração: retaguarda.db (ODBC SQLite)\n"
                        : "  retaguarda de demonstração indisponível: driver ODBC do SQLite não instalado\n");
    return Done;
}

} // namespace brasalis::cli
