#pragma once
// Batch generation: the interchange files of a selection of existing invoices at once (the batch window
// and brasalis-cli nfe-batch). Nothing in the database changes.
#include "nfe/tdmnfe.h"

namespace brasalis::nfe {

// The selection as the window's fields hold it; the defaults are its initial texts.
struct BatchCriteria {
    QString operation = QStringLiteral("TE"); // "TE", "PA" or "PR"
    QString serieFrom, serieTo;               // the Serie setting in the window (blank: two spaces)
    QString numberFrom = QStringLiteral("0000000000"), numberTo = QStringLiteral("9999999999");
    QString issuedFrom = QStringLiteral("00/00/0000"), issuedTo = QStringLiteral("99/99/9999");
    QString taxpayerFrom = QStringLiteral("00000000000000"), taxpayerTo = QStringLiteral("99999999999999");
    bool sales = true, purchases = true;

    // Series from and to set to the company's Serie setting.
    static BatchCriteria withSeries(const QString& serie);
};

// The row selection of the criteria, every typed value bound. A number or taxpayer range that is not
// numeric, or a date that is not one, throws common::Error naming the field.
RowSelection batchSelection(const BatchCriteria& criteria);

inline const QString kNothingSelected =
    QStringLiteral("Nenuma nota foi encontrada com os critérios informados!");

// Writes the files of the selection into the folder; result.invoices 0 when nothing was selected.
RunResult generateBatch(const QSqlDatabase& db, const NfeSettings& settings, const BatchCriteria& criteria,
                        const QString& folder, const StepProgress& progress = {});

} // namespace brasalis::nfe
