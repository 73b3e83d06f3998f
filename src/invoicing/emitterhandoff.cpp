#include "invoicing/emitterhandoff.h"

#include "common/error.h"
#include "common/inifile.h"
#include "common/textencoding.h"
#include "data/database.h"
#include "data/sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brasalis::invoicing {

namespace {

constexpr int kResendPasses = 3;

QString resolve(const QString& installDir, const QString& path) {
    return QFileInfo(path).isAbsolute() ? path : QDir(installDir).filePath(path);
}

} // namespace

EmitterPrograms EmitterPrograms::load(const QString& installDir, const QString& companyName) {
    common::IniFile ini;
    ini.load(common::findFileCaseInsensitive(installDir, QStringLiteral("Carvao.INI")));
    EmitterPrograms p;
    p.installDir = installDir;
    p.emitter = ini.value(companyName, kEmitterKey);
    p.danfe = ini.value(companyName, kDanfeKey);
    if (p.emitter.isEmpty()) p.emitter = kEmitterDefault;
    if (p.danfe.isEmpty()) p.danfe = kDanfeDefault;
    return p;
}

QString EmitterPrograms::emitterPath() const {
    return resolve(installDir, emitter.isEmpty() ? QString(kEmitterDefault) : emitter);
}

QString EmitterPrograms::danfePath() const {
    return resolve(installDir, danfe.isEmpty() ? QString(kDanfeDefault) : danfe);
}

QString EmitterPrograms::returnFile(const QString& key) const {
    return QDir(installDir).filePath(QStringLiteral("nfe/Retorno/") + key.trimmed() + QStringLiteral(".ret"));
}

EmitterHandoff::EmitterHandoff(QSqlDatabase db, EmitterPrograms programs, platform::ProcessRunner& runner,
                               platform::Dialogs& dialogs)
    : m_db(std::move(db)), m_programs(std::move(programs)), m_runner(runner), m_dialogs(dialogs) {}

QString EmitterHandoff::firstEmissionArgument(const QString& key) {
    return key + QStringLiteral("#1");
}

QString EmitterHandoff::resendArgument(const QString& returnMessage, const QString& key) {
    return returnMessage.trimmed().left(15) + QStringLiteral("#6%") + key;
}

QString EmitterHandoff::danfeArgument(const QString& key) const {
    QString folder = QDir(m_programs.installDir).absolutePath();
    if (!folder.endsWith('/')) folder += '/';
    return folder + QStringLiteral("nfe/XML/Assinadas/NFe") + key.trimmed() +
           QStringLiteral("._assinado.xml#1");
}

int EmitterHandoff::runAndWait(const QString& program, const QStringList& args) {
    return m_runner.run(program, args, m_programs.installDir);
}

QString EmitterHandoff::readReturnLine(const QString& key) const {
    const QString path = m_programs.returnFile(key);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw common::Error(
            QStringLiteral("Não foi possível ler o arquivo de retorno do emissor da NFe %1: %2")
                .arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return common::decodeText(line, common::TextEncoding::Cp1252);
}

void EmitterHandoff::recordOutcome(const InvoiceNumber& invoice, const QString& protocol,
                                   Authorization state) {
    const data::Statement s = data::UpdateBuilder(data::SqlDialect::of(m_db), QStringLiteral("nfe"))
                                  .set(QStringLiteral("PROTOCOLO"), protocol)
                                  .set(QStringLiteral("AutorizacaoNFe"), static_cast<double>(state))
                                  .whereEqual(QStringLiteral("Nro_nfe"), invoice.nroNfe)
                                  .whereEqual(QStringLiteral("Serie"), invoice.serie)
                                  .build();
    data::exec(m_db, s.text, s.values);
}

QString EmitterHandoff::processReturn(const QString& key, const InvoiceNumber& invoice) {
    const ReturnLine first{readReturnLine(key)};
    const QString status = first.status();
    if (status == QLatin1String("0")) {
        recordOutcome(invoice, first.protocol(), Authorization::Authorized);
        return status;
    }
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
        if (message.startsWith(QLatin1String("Erro")) || message.startsWith(QLatin1String("rro"))) {
            const QString shown = message.startsWith('r') ? QStringLiteral("E") + message : message;
            m_dialogs.information(shown + QStringLiteral("\n") + kContingencyDanfe);
            runAndWait(m_programs.danfePath(), {danfeArgument(key)});
            recordOutcome(invoice, first.messageAsProtocol(), Authorization::Contingency);
            break;
        }
        if (!m_dialogs.question(kResendQuestion)) break;
        runAndWait(m_programs.emitterPath(), {resendArgument(first.message(), key)});
        last = ReturnLine{readReturnLine(key)}.status();
        if (last == QLatin1String("0")) {
            recordOutcome(invoice, first.protocol(), Authorization::Contingency);
            break;
        }
    }
    return last;
}

QString EmitterHandoff::emitInvoice(const QString& key, const InvoiceNumber& invoice) {
    runAndWait(m_programs.emitterPath(), {firstEmissionArgument(key)});
    return processReturn(key, invoice);
}

} // namespace brasalis::invoicing
