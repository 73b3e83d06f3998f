#pragma once
// The NFe data module: writes the six interchange files the emitter reads (movement, items, taxes,
// deductions, financial, lot) for one invoice or a selection of invoices.
#include "nfe/settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace brasalis::nfe {

struct InvoiceRow;

// Which invoice rows a run writes: conditions on the tables nfe (alias NFE) and ent_carvao (alias
// ENT_CARVAO), each starting with "AND", with their values bound in order.
struct RowSelection {
    QString conditions;
    QVariantList values;
    // The rows are complementary invoices: presented with entry number 0 (nature "NOTA COMPLEMENTAR").
    bool complementary = false;
    // Rows kept, when set (a condition the databases cannot state alike); the others are skipped.
    std::function<bool(const InvoiceRow&)> accept{};
    // Told the run's key once the rows are read, before any file is written; may throw to stop the run.
    std::function<void(const QString& key)> beforeFiles{};
};

// The status texts of the six steps, in order, as a run goes through them (step 1 to 6).
using StepProgress = std::function<void(int step, const QString& status)>;

struct RunResult {
    QString key;         // the run's invoice key (at most 12 characters); names every file
    qint64 invoices = 0; // 0: nothing selected, no file written
    QStringList files;   // full paths, in the order written
};

class Tdmnfe {
  public:
    // Reads nothing yet; tries the back-office connection (a failure is silent: counterpart codes blank).
    Tdmnfe(QSqlDatabase db, NfeSettings settings);
    ~Tdmnfe();
    Tdmnfe(const Tdmnfe&) = delete;
    Tdmnfe& operator=(const Tdmnfe&) = delete;

    // "PR" (production), "TE" (test) or "PA" (parallel): the emitter environment.
    void setOperationCode(const QString& code);
    QString operationCode() const;
    // "0" when the back office answered, "1" when it did not.
    QString backOfficeOnline() const;

    // Writes the six files of the selected rows into the folder (created when missing), ordered by
    // invoice number; the first row decides the movement kind and the key of the whole run. The rows are
    // read first; then each file is written in turn, its step told before it, to a temporary file, and
    // all are renamed when all are complete. Throws common::Error (Portuguese) on failure.
    RunResult writeFiles(const RowSelection& selection, const QString& folder,
                         const StepProgress& progress = {});

  private:
    struct Private;
    std::unique_ptr<Private> d;
};

// An invoice by its series (as stored in nfe.Serie) and number.
struct InvoiceRef {
    QString serie;
    qint64 nroNfe = 0;
    bool complementary = false; // a complementary invoice (Qtd_m3 0, entry number presented as 0)
};

// The one call of an emission: writes the six interchange files of one invoice into the folder (created
// when missing; normally entryFolder(installDir)) and returns the invoice key (untrimmed, at most 12
// characters: the emitter's return file is "nfe/Retorno/" + trimmed key + ".ret"). Throws common::Error
// with a Portuguese message when the invoice is not found or a file cannot be written.
QString writeInvoiceFiles(const QSqlDatabase& db, const NfeSettings& settings, const InvoiceRef& invoice,
                          const QString& folder, const QString& operationCode = QStringLiteral("PR"),
                          const StepProgress& progress = {},
                          const std::function<void(const QString& key)>& beforeFiles = {});

} // namespace brasalis::nfe
