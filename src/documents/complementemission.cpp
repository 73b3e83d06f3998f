/*
 * Emits a stored complement invoice electronically in one pass: it resolves the installation
 * folder, checks that the invoice row exists, writes the interchange files and hands them to the
 * emitter. One EmitterHandoff over the same database serves two steps. It claims the access key as
 * soon as writeInvoiceFiles reports it, then runs the emitter on that key and returns its status.
 * The row check throws before any file is written.
 */
#include "documents/complementemission.h"

#include "common/error.h"
#include "common/inifile.h"
#include "data/tdm.h"
#include "invoicing/emitterhandoff.h"
#include "invoicing/entryemission.h"
#include "nfe/settings.h"
#include "nfe/tdmnfe.h"

namespace brasalis::documents {

QString emitComplement(shell::AppContext& context, const QString& serie, int number,
                       const std::function<void(int step, const QString& status)>& progress) {
    // An installation folder set in the session wins; only an empty one falls back to
    // common::installDir().
    const QString installDir =
        context.session.installDir.isEmpty() ? common::installDir() : context.session.installDir;
    const QString company = context.session.companyName;
    const QSqlDatabase db = context.dm.database();
    const invoicing::InvoiceNumber invoice{number, serie};
    // The interchange files need the producer's state and municipality, as the entry invoice's do.
    if (!invoicing::EntryEmission::hasInvoiceRow(db, invoice))
        throw common::Error(invoicing::kInvoiceRowMissing);
    // Built before the files are written because the key callback passed to writeInvoiceFiles
    // calls claimKey on it.
    invoicing::EmitterHandoff handoff(db, invoicing::EmitterPrograms::load(installDir, company),
                                      context.services.processes, context.services.dialogs);
    const QString key = nfe::writeInvoiceFiles(db, nfe::NfeSettings::load(installDir, company),
                                               nfe::InvoiceRef{serie, number, true},
                                               nfe::entryFolder(installDir), QStringLiteral("PR"), progress,
                                               [&](const QString& key) { handoff.claimKey(key, invoice); });
    // Uses the key returned by the writer, which is the same key already claimed through the
    // callback.
    return handoff.emitInvoice(key, invoice);
}

} // namespace brasalis::documents
