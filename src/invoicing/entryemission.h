#pragma once
// Issuing the entry invoice once it is posted: electronically (the interchange files, the emitter and
// its return) when the company parameter NFE is "Sim", else printed on the pre-printed layout of the
// company's invoice model.
#include "invoicing/emitterhandoff.h"
#include "shell/appcontext.h"

#include <QString>
#include <functional>

namespace brasalis::invoicing {

// Where the emission shows how far it got: the window's status text and progress bar.
class EmissionProgress {
  public:
    virtual ~EmissionProgress() = default;
    virtual void setStatus(const QString& text) = 0;
    virtual void setProgress(int value, int maximum) = 0; // maximum 0: hidden
};

// The status texts of the electronic road, in order: five while the interchange files are written, the
// last while the emitter runs.
QStringList emissionStatusTexts();

// Writes the six interchange files of one invoice into the folder, reporting each step (1 to 6) with its
// status text; returns the invoice key that names them. claim is told the key before any file is written
// (it throws to stop the writing). Throws common::Error.
using StepReport = std::function<void(int step, const QString& status)>;
using KeyClaim = std::function<void(const QString& key)>;
using InterchangeWriter = std::function<QString(const InvoiceNumber& invoice, const QString& folder,
                                                const StepReport& report, const KeyClaim& claim)>;

// The writer of the NFe module for the context's company.
InterchangeWriter interchangeWriter(const shell::AppContext& context);

class EntryEmission {
  public:
    EntryEmission(shell::AppContext& context, EmitterPrograms programs, InterchangeWriter writer,
                  EmissionProgress* progress = nullptr);

    // Issues the data module's current invoice (posted) of the current entry; cfop is the window's text.
    // Throws common::Error (files, return file, printer) after cleaning up.
    void emitInvoice(const QString& cfop);

    // Whether the invoice is found with its entry, the producer's state and municipality: the
    // interchange files need all four.
    static bool hasInvoiceRow(const QSqlDatabase& db, const InvoiceNumber& invoice);

  private:
    void electronic();
    void printed(const QString& cfop);

    shell::AppContext& m_context;
    EmitterPrograms m_programs;
    InterchangeWriter m_writer;
    EmissionProgress* m_progress;
};

inline const QString kInvoiceRowMissing = QStringLiteral(
    "NFe não emitida: a nota, sua entrada, o estado ou o município do produtor não foram encontrados. "
    "Confira o estado e o município do produtor na entrada.");

} // namespace brasalis::invoicing
