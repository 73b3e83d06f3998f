/*
 * Writes a complete demonstration installation into a folder given on the command line. It first
 * checks the emitter simulator, that the path is a folder, and that no Carvao.INI is already
 * there. It then writes the companies and, when the SQLite ODBC driver allows, a demo back office,
 * and copies in the simulator. DemoCleanup takes a snapshot of the folder before writing. Unless
 * keep() is reached, its destructor removes whatever the run added, so an exception partway
 * through leaves the folder as it was found.
 */
#include "cli/cli.h"

#include "backoffice/demo.h"
#include "common/inifile.h"
#include "data/demo.h"
#include "invoicing/simulatorinstall.h"
#include "nfe/backofficefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace brasalis::cli {

namespace {

// What a failed demo wrote is taken away again: the folder when the demo created it, else each entry
// that was not there before.
class DemoCleanup {
  public:
    // The listing of an existing folder is taken here, before runDemo writes anything.
    explicit DemoCleanup(const QString& dir) : m_dir(QFileInfo(dir).absoluteFilePath()) {
        m_existed = QFileInfo(m_dir).isDir();
        if (m_existed)
            m_before =
                QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        else
            m_firstCreated = firstMissingFolder(m_dir);
    }
    // This also runs while an exception unwinds. A folder that did not exist is removed from its
    // outermost newly created ancestor.
    ~DemoCleanup() {
        if (m_done) return;
        if (!m_existed) {
            if (!m_firstCreated.isEmpty()) QDir(m_firstCreated).removeRecursively();
            return;
        }
        const QDir dir(m_dir);
        for (const QString& name :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // Entries that were there before are left alone, even if the demo overwrote them.
            if (m_before.contains(name)) continue;
            const QFileInfo entry(dir.filePath(name));
            // A symbolic link to a folder is removed as a file, so its target is never emptied.
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }
    void keep() { m_done = true; }

  private:
    // The outermost folder of the path that does not exist yet (what mkpath will create).
    static QString firstMissingFolder(const QString& path) {
        // The loop walks up while the parent is missing. Given /a/b/c with only /a existing,
        // missing becomes /a/b and the loop stops there. The parent != missing test ends the walk
        // at the root, where path() returns the path itself.
        QString missing = path;
        for (QString parent = QFileInfo(missing).path(); !QFileInfo::exists(parent) && parent != missing;
             parent = QFileInfo(missing).path())
            missing = parent;
        // When the whole path already exists, nothing is recorded to remove.
        return QFileInfo::exists(missing) ? QString() : missing;
    }

    QString m_dir, m_firstCreated;
    QStringList m_before;
    bool m_existed = false, m_done = false;
};

} // namespace

int runDemo(Context& context, const QStringList& arguments) {
    if (arguments.size() != 1) throw CliError(WrongUsage, "demo precisa de uma pasta: demo PASTA");
    const QString dir = arguments.front();
    if (dir.trimmed().isEmpty()) throw CliError(WrongUsage, "demo precisa de uma pasta: demo PASTA");
    // Everything the demo needs is looked for before anything is written.
    const QString simulator =
        QDir(QCoreApplication::applicationDirPath()).filePath(invoicing::kEmitterSimulator);
    if (!QFileInfo(simulator).isFile())
        throw CliError(Failure, QString("Simulador do emissor de NFe não encontrado: %1; nada foi gravado.")
                                    .arg(QDir::toNativeSeparators(simulator)));
    if (QFileInfo::exists(dir) && !QFileInfo(dir).isDir())
        throw CliError(Failure, QString("%1 não é uma pasta; nada foi gravado.").arg(dir));
    // Looked up without regard to case, so an INI file spelled in any case counts as an
    // installation.
    if (QFileInfo::exists(common::findFileCaseInsensitive(QFileInfo(dir).absoluteFilePath(), "Carvao.INI")))
        throw CliError(Failure,
                       QString("A pasta %1 já contém o Carvao.INI; escolha uma pasta sem instalação.")
                           .arg(QFileInfo(dir).absoluteFilePath()));

    DemoCleanup cleanup(dir);
    const data::DemoSummary summary = data::writeDemoInstallation(dir);
    // The && stops at the first false result, so the integration settings are installed only when
    // the demo back office was.
    const bool backOffice = nfe::installDemoBackOffice(dir) && backoffice::installDemoIntegration(dir);
    // The emitter simulator is built beside this program.
    invoicing::installEmitterSimulator(dir, simulator);
    // Reached only when every write above succeeded. After this the destructor removes nothing.
    cleanup.keep();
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
    // The message states the reason: a folder path containing ';', or else no driver.
    if (backOffice)
        context.out << "  retaguarda de demonstração: retaguarda.db (ODBC SQLite)\n";
    else if (QFileInfo(dir).absoluteFilePath().contains(';'))
        context.out << "  retaguarda de demonstração indisponível: o driver ODBC do SQLite não lê um caminho "
                       "com ';'\n";
    else
        context.out << "  retaguarda de demonstração indisponível: driver ODBC do SQLite não instalado\n";
    return Done;
}

} // namespace brasalis::cli
