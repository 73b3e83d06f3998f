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

// Where the emitter programs are: keys of the company's own section of Carvao.INI, paths relative to
// the installation folder unless absolute.
struct EmitterPrograms {
    QString installDir;
    QString emitter; // EmissorNFE, default nfe/EmissorNFE
    QString danfe;   // EmissorDanfe, default nfe/EmissorDanfe

    static constexpr const char* kEmitterKey = "EmissorNFE";
    static constexpr const char* kDanfeKey = "EmissorDanfe";
    static constexpr const char* kEmitterDefault = "nfe/EmissorNFE";
    static constexpr const char* kDanfeDefault = "nfe/EmissorDanfe";

    // From the installation's Carvao.INI (a missing file or key gives the defaults).
    static EmitterPrograms load(const QString& installDir, const QString& companyName);
    QString emitterPath() const;
    QString danfePath() const;
    // The emitter's return file of an invoice key: nfe/Retorno/ + trimmed key + ".ret".
    QString returnFile(const QString& key) const;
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

class EmitterHandoff {
  public:
    EmitterHandoff(QSqlDatabase db, EmitterPrograms programs, platform::ProcessRunner& runner,
                   platform::Dialogs& dialogs);

    // Command-line arguments (one argument each, never a shell text): the key is passed as held, so a
    // key ending in a blank keeps it before "#1".
    static QString firstEmissionArgument(const QString& key);
    static QString resendArgument(const QString& returnMessage, const QString& key);
    QString danfeArgument(const QString& key) const;

    // Runs a program in the installation folder and waits for it; the interface keeps painting, the
    // user's input waits. Returns the exit code or -1; the callers go by the return file instead.
    int runAndWait(const QString& program, const QStringList& args);
    // The first line of the invoice's return file; throws common::Error when it cannot be read.
    QString readReturnLine(const QString& key) const;
    // Reads the return, records the outcome on the invoice, talks to the user; returns the status,
    // "0" when the invoice was authorized or sent again successfully. Throws common::Error (return file,
    // database) with nothing recorded.
    QString processReturn(const QString& key, const InvoiceNumber& invoice);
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
