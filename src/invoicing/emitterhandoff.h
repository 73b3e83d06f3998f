#pragma once
// The hand-off to the external NFe emitter: run it on the invoice's interchange files, read its one-line
// return file and record the outcome on the invoice (protocol and authorization state). An invoice the
// emitter could not authorize gets a contingency document (DANFE) or, at the user's word, is sent again.
#include "platform/dialogs.h"
#include "platform/processrunner.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace brasalis::invoicing {

// Where the emitter programs are and how long they are awaited: keys of the company's own section of
// Carvao.INI, paths relative to the installation folder unless absolute.
struct EmitterPrograms {
    QString installDir;
    QString emitter;                      // EmissorNFE, default nfe/EmissorNFE
    QString danfe;                        // EmissorDanfe, default nfe/EmissorDanfe
    int timeoutSeconds = kTimeoutDefault; // TempoLimiteEmissor: seconds a program is awaited

    static constexpr const char* kEmitterKey = "EmissorNFE";
    static constexpr const char* kDanfeKey = "EmissorDanfe";
    static constexpr const char* kTimeoutKey = "TempoLimiteEmissor";
    static constexpr const char* kEmitterDefault = "nfe/EmissorNFE";
    static constexpr const char* kDanfeDefault = "nfe/EmissorDanfe";
    static constexpr int kTimeoutDefault = 300;

    // From the installation's Carvao.INI (a missing file or key gives the defaults).
    static EmitterPrograms load(const QString& installDir, const QString& companyName);
    QString emitterPath() const;
    QString danfePath() const;
    // The emitter's return file of an invoice key: nfe/Retorno/ + trimmed key + ".ret".
    QString returnFile(const QString& key) const;
    // The movement file of a key waiting for the emitter: nfe/Entrada/mv + trimmed key.
    QString movementFile(const QString& key) const;
    // Which invoice the files of a key in nfe/Entrada belong to: nfe/Notas/ + trimmed key.
    QString ownerFile(const QString& key) const;
};

// The authorization state kept in nfe.AutorizacaoNFe.
enum class Authorization { Authorized = 0, Contingency = 1, Rejected = 2 };

// An invoice by its number and series as stored; the outcome is written on every nfe row of both.
struct InvoiceNumber {
    qint64 nroNfe = 0;
    QString serie;
};

// The fields of a return line: status (character 1), protocol (2 to 45), message (46 to 165).
struct ReturnLine {
    QString line;
    QString status() const { return line.left(1); }
    QString protocol() const { return line.mid(1, 44); }
    QString message() const { return line.mid(45, 120); }
    // Characters 46 to 89: what is kept as the protocol of an invoice not authorized.
    QString messageAsProtocol() const { return line.mid(45, 44); }
    // Characters 46 to 145, trimmed: the rejection shown to the user.
    QString rejection() const { return line.mid(45, 100).trimmed(); }
};

// The texts the hand-off shows.
inline const QString kContingencyDanfe = QStringLiteral("Será emitido o Danf de contingência");
inline const QString kResendQuestion = QStringLiteral("Deseja tentar enviar novamente a NFe?");
inline const QString kEmitted = QStringLiteral("NFe emitida com sucesso!");
inline const QString kResendCaption = QStringLiteral("Reenviar");
// The start of every message of an emission that produced no outcome.
inline const QString kNotEmitted = QStringLiteral("NFe não emitida: ");
inline const QString kWaitingEmitter = QStringLiteral("Aguardando o emissor da NFe...");

class EmitterHandoff {
  public:
    EmitterHandoff(QSqlDatabase db, EmitterPrograms programs, platform::ProcessRunner& runner,
                   platform::Dialogs& dialogs);

    // Command-line arguments (one argument each, never a shell text): the key is passed as held, so a
    // key ending in a blank keeps it before "#1".
    static QString firstEmissionArgument(const QString& key);
    static QString resendArgument(const QString& returnMessage, const QString& key);
    QString danfeArgument(const QString& key) const;

    // Runs a program in the installation folder and waits for it, at most the timeout setting; the
    // interface keeps painting, the user's input waits except for the wait box's "Cancelar". A program
    // not found, crashed, ended with a code other than 0, given up or cancelled throws common::Error
    // ("NFe não emitida: " and the reason).
    void runAndWait(const QString& program, const QStringList& args);
    // The emitter run on one argument: the key's return file is removed first, so only an answer
    // written by this run is read; throws common::Error as runAndWait, and when no answer was written.
    QString runEmitter(const QString& key, const QString& argument);
    // The first line of the invoice's return file; throws common::Error when it cannot be read.
    QString readReturnLine(const QString& key) const;

    // Makes the key's files in nfe/Entrada this invoice's before they are written: while the files of
    // another invoice with the same key (the key carries only the settings' series and six digits of the
    // number) wait there for the emitter, throws common::Error saying so. The owner is kept in
    // nfe/Notas/KEY; files without it are known by the number and series their movement record carries.
    void claimKey(const QString& key, const InvoiceNumber& invoice) const;
    bool hasOutcome(const InvoiceNumber& invoice) const;
    // Reads the return, records the outcome on the invoice, talks to the user; returns the status,
    // "0" when the invoice was authorized or sent again successfully. Throws common::Error (return file,
    // database) with nothing recorded.
    QString processReturn(const QString& key, const InvoiceNumber& invoice);
    QString processReturn(const QString& key, const InvoiceNumber& invoice, const QString& firstLine);
    // The first emission: runs the emitter on the key, then processReturn.
    QString emitInvoice(const QString& key, const InvoiceNumber& invoice);

    // Writes the protocol and the state on every nfe row of that number and series.
    void recordOutcome(const InvoiceNumber& invoice, const QString& protocol, Authorization state);

    const EmitterPrograms& programs() const { return m_programs; }

  private:
    QSqlDatabase m_db;
    EmitterPrograms m_programs;
    platform::ProcessRunner& m_runner;
    platform::Dialogs& m_dialogs;
};

} // namespace brasalis::invoicing
