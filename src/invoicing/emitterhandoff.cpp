/*
 * Runs the external NFe emitter and DANFE programs named in Carvao.INI, passing each one argument
 * built from the invoice key, and turns their exit and one-line return file into an outcome
 * recorded on the invoice. EmitterPrograms maps a key to its files under nfe/ in the installation
 * folder. EmitterHandoff uses those paths to claim a key's interchange files for one invoice, run
 * the emitter, read its answer and write PROTOCOLO and AutorizacaoNFe on the nfe rows. emitInvoice
 * is the entry path: runEmitter, then processReturn, which may run the DANFE program or send
 * again.
 */
#include "invoicing/emitterhandoff.h"

#include "common/error.h"
#include "common/inifile.h"
#include "common/textencoding.h"
#include "data/database.h"
#include "data/outputfile.h"
#include "data/sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brasalis::invoicing {

namespace {

// How many times processReturn may ask the user about sending again before it returns the last
// status.
constexpr int kResendPasses = 3;

// A relative path is taken under the installation folder, so "nfe/EmissorNFE" with installDir
// "C:/app" gives "C:/app/nfe/EmissorNFE"; an absolute path comes back unchanged.
QString resolve(const QString& installDir, const QString& path) {
    return QFileInfo(path).isAbsolute() ? path : QDir(installDir).filePath(path);
}

// Every hand-off failure goes through here, so its message begins with kNotEmitted; since it never
// returns, the switch cases in runAndWait need no break.
[[noreturn]] void notEmitted(const QString& reason) {
    throw common::Error(kNotEmitted + reason);
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The invoice that wrote a movement file: the number and the series its first record carries.
InvoiceNumber movementOwner(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives a default InvoiceNumber (number 0), which claimKey then
    // compares like any other owner.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString record = common::decodeText(file.readLine(), common::TextEncoding::Cp1252);
    // Fixed columns of the first record: eight characters from offset 93 hold the number and four
    // from offset 89 hold the series, both trimmed; a number that is not numeric reads as 0.
    return {record.mid(93, 8).trimmed().toLongLong(), record.mid(89, 4).trimmed()};
}

InvoiceNumber readOwner(const QString& path) {
    common::IniFile ini;
    // This is the small INI that claimKey writes: section Nota, keys Nro_nfe and Serie.
    ini.load(path);
    return {ini.value(QStringLiteral("Nota"), QStringLiteral("Nro_nfe")).toLongLong(),
            ini.value(QStringLiteral("Nota"), QStringLiteral("Serie"))};
}

} // namespace

EmitterPrograms EmitterPrograms::load(const QString& installDir, const QString& companyName) {
    common::IniFile ini;
    ini.load(common::findFileCaseInsensitive(installDir, QStringLiteral("Carvao.INI")));
    EmitterPrograms p;
    p.installDir = installDir;
    p.emitter = ini.value(companyName, kEmitterKey);
    p.danfe = ini.value(companyName, kDanfeKey);
    bool number = false;
    // Only a whole number above zero replaces the default: "120" gives 120 seconds, while "0",
    // "-5" or "abc" keep 300.
    const int timeout = ini.value(companyName, kTimeoutKey).trimmed().toInt(&number);
    if (number && timeout > 0) p.timeoutSeconds = timeout;
    // A key present but empty falls back to the default too, not only a missing one.
    if (p.emitter.isEmpty()) p.emitter = kEmitterDefault;
    if (p.danfe.isEmpty()) p.danfe = kDanfeDefault;
    return p;
}

QString EmitterPrograms::emitterPath() const {
    // The default is applied again here, so a program field left empty still yields a path.
    return resolve(installDir, emitter.isEmpty() ? QString(kEmitterDefault) : emitter);
}

QString EmitterPrograms::danfePath() const {
    return resolve(installDir, danfe.isEmpty() ? QString(kDanfeDefault) : danfe);
}

QString EmitterPrograms::returnFile(const QString& key) const {
    return QDir(installDir).filePath(QStringLiteral("nfe/Retorno/") + key.trimmed() + QStringLiteral(".ret"));
}

QString EmitterPrograms::movementFile(const QString& key) const {
    return QDir(installDir).filePath(QStringLiteral("nfe/Entrada/mv") + key.trimmed());
}

QString EmitterPrograms::ownerFile(const QString& key) const {
    return QDir(installDir).filePath(QStringLiteral("nfe/Notas/") + key.trimmed());
}

EmitterHandoff::EmitterHandoff(QSqlDatabase db, EmitterPrograms programs, platform::ProcessRunner& runner,
                               platform::Dialogs& dialogs)
    : m_db(std::move(db)), m_programs(std::move(programs)), m_runner(runner), m_dialogs(dialogs) {}

QString EmitterHandoff::firstEmissionArgument(const QString& key) {
    // Key "ABC" gives "ABC#1"; the key is not trimmed.
    return key + QStringLiteral("#1");
}

QString EmitterHandoff::resendArgument(const QString& returnMessage, const QString& key) {
    // The first 15 characters of the trimmed return message, then "#6%" and the key as held: the
    // message "  Lote 123 em processamento" gives "Lote 123 em pro#6%" followed by the key.
    return returnMessage.trimmed().left(15) + QStringLiteral("#6%") + key;
}

QString EmitterHandoff::danfeArgument(const QString& key) const {
    QString folder = QDir(m_programs.installDir).absolutePath();
    // The absolute folder gets exactly one trailing slash before the signed XML path, which uses
    // the trimmed key and ends in "._assinado.xml#1".
    if (!folder.endsWith('/')) folder += '/';
    return folder + QStringLiteral("nfe/XML/Assinadas/NFe") + key.trimmed() +
           QStringLiteral("._assinado.xml#1");
}

void EmitterHandoff::runAndWait(const QString& program, const QStringList& args) {
    using End = platform::ProcessOutcome::End;
    // The DANFE wording is used only when the program is the DANFE path and differs from the
    // emitter path, so two settings naming one program are reported as the NFe emitter.
    const bool danfe = program == m_programs.danfePath() && program != m_programs.emitterPath();
    const QString what = danfe ? QStringLiteral("o emissor do DANFE") : QStringLiteral("o emissor da NFe");
    const platform::ProcessOutcome outcome =
        m_runner.runWatched(program, args, m_programs.installDir,
                            {QStringLiteral("Emissão da NFe"),
                             danfe ? QStringLiteral("Aguardando o emissor do DANFE...") : kWaitingEmitter,
                             m_programs.timeoutSeconds});
    // Only a normal exit with code 0 returns; every other case throws through notEmitted.
    switch (outcome.end) {
    case End::Exited:
        if (outcome.exitCode == 0) return;
        notEmitted(QStringLiteral("%1 terminou com o código de erro %2.").arg(what).arg(outcome.exitCode));
    case End::NotStarted:
        // A program that did not start is reported as not found when its file is absent, otherwise
        // as unable to start.
        if (!QFileInfo::exists(program))
            notEmitted(QStringLiteral("%1 não foi encontrado em %2.").arg(what, native(program)));
        notEmitted(QStringLiteral("%1 (%2) não pôde ser iniciado.").arg(what, native(program)));
    case End::Crashed:
        notEmitted(QStringLiteral("%1 terminou de forma anormal.").arg(what));
    case End::TimedOut:
        notEmitted(QStringLiteral("%1 não terminou em %2 segundos e foi interrompido (tempo limite %3 do "
                                  "Carvao.INI).")
                       .arg(what)
                       .arg(m_programs.timeoutSeconds)
                       .arg(QString::fromLatin1(EmitterPrograms::kTimeoutKey)));
    case End::Cancelled:
        notEmitted(QStringLiteral("a espera foi cancelada e %1 foi interrompido.").arg(what));
    }
    // Reached only for an End value that none of the cases names.
    notEmitted(QStringLiteral("%1 terminou de forma anormal.").arg(what));
}

QString EmitterHandoff::runEmitter(const QString& key, const QString& argument) {
    const QString path = m_programs.returnFile(key);
    // An answer left by an earlier run, of this invoice or of another with the same key, is no answer.
    QFile old(path);
    // A stale return that cannot be deleted stops the run, since it would otherwise be read as
    // this run's answer.
    if (old.exists() && !old.remove())
        notEmitted(QStringLiteral("o retorno anterior %1 não pôde ser apagado: %2")
                       .arg(native(path), old.errorString()));
    runAndWait(m_programs.emitterPath(), {argument});
    // An emitter that exits with 0 but writes no return file still counts as no emission.
    if (!QFileInfo::exists(path))
        notEmitted(QStringLiteral("o emissor da NFe terminou sem gravar o arquivo de retorno %1.")
                       .arg(native(path)));
    return readReturnLine(key);
}

void EmitterHandoff::claimKey(const QString& key, const InvoiceNumber& invoice) const {
    const QString owner = m_programs.ownerFile(key);
    const QString movement = m_programs.movementFile(key);
    // Read below: a name linked to a database must not be opened while SQLite holds it.
    for (const QString& path : {movement, owner}) {
        try {
            // Both paths are checked before anything is read or written; a refused path's
            // DataError becomes a kNotEmitted error.
            data::refuseInstallationFiles(path);
        } catch (const data::DataError& e) {
            notEmitted(e.message());
        }
    }
    // Another invoice can be waiting only when a movement file for the key already exists; without
    // one, the claim goes straight to writing the owner file.
    if (QFileInfo::exists(movement)) {
        const InvoiceNumber inFiles = movementOwner(movement);
        InvoiceNumber waiting = inFiles;
        // The owner kept when they were written, as long as the files are still those it wrote.
        if (QFileInfo::exists(owner)) {
            const InvoiceNumber kept = readOwner(owner);
            // The owner file is believed only when its number matches the movement record's
            // number; the series is not compared at this step.
            if (kept.nroNfe == inFiles.nroNfe) waiting = kept;
        }
        // Series are compared trimmed on both sides, so "1" and "1  " name the same invoice.
        const bool other =
            waiting.nroNfe != invoice.nroNfe || waiting.serie.trimmed() != invoice.serie.trimmed();
        // Files of another invoice block the claim only while that invoice has no protocol; once
        // it has one, this invoice takes the key.
        if (other && !hasOutcome(waiting))
            notEmitted(
                QStringLiteral("os arquivos da nota %1 da série %2 têm a mesma chave %3 e aguardam o "
                               "emissor em %4. Emita a nota %5 da série %6 depois que o emissor "
                               "processar esses arquivos, ou remova-os.")
                    .arg(waiting.nroNfe)
                    .arg(waiting.serie.trimmed(), key.trimmed(), native(QFileInfo(movement).absolutePath()))
                    .arg(invoice.nroNfe)
                    .arg(invoice.serie.trimmed()));
    }
    // The nfe/Notas folder is created on demand, and failing to create it throws.
    if (!QDir().mkpath(QFileInfo(owner).absolutePath()))
        notEmitted(QStringLiteral("não foi possível criar a pasta %1.")
                       .arg(native(QFileInfo(owner).absolutePath())));
    // CRLF lines in the layout readOwner expects: invoice 1500 with series " 2 " is written as
    // Nro_nfe=1500 and Serie=2.
    const QByteArray text = QStringLiteral("[Nota]\r\nNro_nfe=%1\r\nSerie=%2\r\n")
                                .arg(invoice.nroNfe)
                                .arg(invoice.serie.trimmed())
                                .toUtf8();
    // A DataError from writing or committing the owner file is rethrown as a kNotEmitted error.
    try {
        data::OutputFile file(owner);
        file.write(text);
        file.commit();
    } catch (const data::DataError& e) {
        notEmitted(e.message());
    }
}

// An invoice the emitter has already answered for (a protocol recorded): its files in nfe/Entrada were
// read, and no longer wait.
bool EmitterHandoff::hasOutcome(const InvoiceNumber& invoice) const {
    QSqlQuery q =
        data::exec(m_db, QStringLiteral("SELECT PROTOCOLO FROM nfe WHERE Nro_nfe = ? AND Serie = ?"),
                   {invoice.nroNfe, invoice.serie});
    // Only the first matching row is read; no row, or a blank PROTOCOLO, means no outcome yet.
    return q.next() && !q.value(0).toString().trimmed().isEmpty();
}

QString EmitterHandoff::readReturnLine(const QString& key) const {
    const QString path = m_programs.returnFile(key);
    QFile file(path);
    // This error carries no kNotEmitted prefix, unlike the errors runEmitter raises itself.
    if (!file.open(QIODevice::ReadOnly))
        throw common::Error(
            QStringLiteral("Não foi possível ler o arquivo de retorno do emissor da NFe %1: %2")
                .arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray line = file.readLine();
    // Trailing CR and LF are both stripped, so a CRLF line has the same columns as an LF one; the
    // bytes are decoded as Windows-1252.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return common::decodeText(line, common::TextEncoding::Cp1252);
}

void EmitterHandoff::recordOutcome(const InvoiceNumber& invoice, const QString& protocol,
                                   Authorization state) {
    // The state is stored as its enum value in a double (0, 1 or 2); matching on both number and
    // series updates every row of that invoice.
    const data::Statement s = data::UpdateBuilder(data::SqlDialect::of(m_db), QStringLiteral("nfe"))
                                  .set(QStringLiteral("PROTOCOLO"), protocol)
                                  .set(QStringLiteral("AutorizacaoNFe"), static_cast<double>(state))
                                  .whereEqual(QStringLiteral("Nro_nfe"), invoice.nroNfe)
                                  .whereEqual(QStringLiteral("Serie"), invoice.serie)
                                  .build();
    data::exec(m_db, s.text, s.values);
}

QString EmitterHandoff::processReturn(const QString& key, const InvoiceNumber& invoice) {
    return processReturn(key, invoice, readReturnLine(key));
}

QString EmitterHandoff::processReturn(const QString& key, const InvoiceNumber& invoice, const QString& line) {
    const ReturnLine first{line};
    const QString status = first.status();
    // Status "0" means authorized, and characters 2 to 45 are kept as the protocol.
    if (status == QLatin1String("0")) {
        recordOutcome(invoice, first.protocol(), Authorization::Authorized);
        return status;
    }
    // Any status other than "0" and "1", an empty line included, is a rejection: the start of the
    // message is stored as the protocol and the rejection text is shown.
    if (status != QLatin1String("1")) {
        recordOutcome(invoice, first.messageAsProtocol(), Authorization::Rejected);
        m_dialogs.error(first.rejection());
        return status;
    }

    // Not authorized: a communication failure ("Erro...") goes to contingency at once; anything else
    // may be sent again, at most three times.
    QString last = status;
    const QString message = first.message().trimmed();
    for (int pass = 0; pass < kResendPasses; ++pass) {
        // A message starting with "rro" is shown with "E" put in front. Then the DANFE program
        // runs on the signed XML, and the invoice is recorded as contingency before the loop ends.
        if (message.startsWith(QLatin1String("Erro")) || message.startsWith(QLatin1String("rro"))) {
            const QString shown = message.startsWith('r') ? QStringLiteral("E") + message : message;
            m_dialogs.information(shown + QStringLiteral("\n") + kContingencyDanfe);
            // If the DANFE program fails, runAndWait throws before anything is recorded.
            runAndWait(m_programs.danfePath(), {danfeArgument(key)});
            recordOutcome(invoice, first.messageAsProtocol(), Authorization::Contingency);
            break;
        }
        // Declining ends the loop with the last status, which is "1" when nothing was sent again.
        if (!m_dialogs.question(kResendQuestion, kResendCaption)) break;
        // Each resend builds its argument from the first line's message, and runEmitter removes
        // the previous return file first.
        last = ReturnLine{runEmitter(key, resendArgument(first.message(), key))}.status();
        if (last == QLatin1String("0")) {
            // A successful resend is recorded with state Contingency and the first line's protocol
            // field.
            recordOutcome(invoice, first.protocol(), Authorization::Contingency);
            break;
        }
    }
    // After three resends that did not return "0", the third one's status comes back and nothing
    // more is recorded.
    return last;
}

QString EmitterHandoff::emitInvoice(const QString& key, const InvoiceNumber& invoice) {
    // An error thrown by runEmitter leaves the nfe rows untouched.
    return processReturn(key, invoice, runEmitter(key, firstEmissionArgument(key)));
}

} // namespace brasalis::invoicing
