/*
 * Prepares a demo installation to emit invoices through the simulator instead of a real emitter.
 * It creates the nfe folders the emission reads and writes, copies the simulator program into
 * nfe/, points the default emitter and DANFE paths at it through symbolic links, and writes a
 * readme saying how to put real programs in their place. Each step throws common::Error through
 * fail on its first failure, so later steps run only when every earlier one succeeded. Folders and
 * files made before a failure stay where they are.
 */
#include "invoicing/simulatorinstall.h"

#include "common/error.h"
#include "invoicing/emitterhandoff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace brasalis::invoicing {

namespace {

const char* kNotice =
    "SIMULADOR DO EMISSOR DE NFe - instalação de demonstração\r\n"
    "\r\n"
    "EmissorNFE e EmissorDanfe desta pasta apontam para simulador-emissor-nfe, um programa de teste:\r\n"
    "ele não transmite nada e seus protocolos não têm valor fiscal. Numa instalação real, coloque aqui\r\n"
    "os programas do emissor ou informe seus caminhos nas chaves EmissorNFE e EmissorDanfe da seção\r\n"
    "da empresa no Carvao.INI.\r\n";

// The path is shown with the platform's native separators after the Portuguese description of what
// failed.
[[noreturn]] void fail(const QString& what, const QString& path) {
    throw common::Error(QStringLiteral("%1: %2").arg(what, QDir::toNativeSeparators(path)));
}

} // namespace

void installEmitterSimulator(const QString& installDir, const QString& simulatorProgram) {
    const QDir home(installDir);
    for (const char* folder : {"nfe/Entrada", "nfe/Retorno", "nfe/XML/Assinadas"})
        if (!home.mkpath(folder))
            fail(QStringLiteral("Não foi possível criar a pasta"), home.filePath(folder));

    const QString target = home.filePath(QStringLiteral("nfe/") + kEmitterSimulator);
    if (!QFileInfo::exists(simulatorProgram))
        fail(QStringLiteral("Simulador do emissor de NFe não encontrado"), simulatorProgram);
    // QFile::copy will not overwrite an existing file, so a copy left by an earlier installation
    // is removed first.
    QFile::remove(target);
    if (!QFile::copy(simulatorProgram, target))
        fail(QStringLiteral("Não foi possível copiar o simulador do emissor de NFe para"), target);
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                      QFileDevice::ExeOther);

    for (const char* link : {EmitterPrograms::kEmitterDefault, EmitterPrograms::kDanfeDefault}) {
        const QString path = home.filePath(link);
        // QFile::link also fails when the link name exists, so an old link or file there is
        // removed first.
        QFile::remove(path);
        // Relative, so the installation folder can be moved.
        if (!QFile::link(QString(kEmitterSimulator), path))
            fail(QStringLiteral("Não foi possível criar o atalho do simulador do emissor de NFe"), path);
    }

    QSaveFile notice(home.filePath(QStringLiteral("nfe/LEIAME-SIMULADOR.txt")));
    // QSaveFile writes to a temporary file and replaces the notice only on commit, so a failed
    // write leaves no half-written notice.
    if (!notice.open(QIODevice::WriteOnly) || notice.write(kNotice) < 0 || !notice.commit())
        fail(QStringLiteral("Não foi possível gravar"), notice.fileName());
}

} // namespace brasalis::invoicing
