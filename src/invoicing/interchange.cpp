/*
 * Builds the writer EntryEmission uses to write an invoice's interchange files through the NFe
 * module. The closure keeps only a pointer to the context, so the context must outlive it; each
 * call loads the company's NFe settings and passes the invoice's series and number on with the
 * caller's folder, step report and key claim.
 */
#include "common/inifile.h"
#include "data/tdm.h"
#include "invoicing/entryemission.h"
#include "nfe/settings.h"
#include "nfe/tdmnfe.h"

namespace brasalis::invoicing {

InterchangeWriter interchangeWriter(const shell::AppContext& context) {
    const shell::AppContext* c = &context;
    return [c](const InvoiceNumber& invoice, const QString& folder, const StepReport& report,
               const KeyClaim& claim) {
        // An empty session install folder falls back to common::installDir().
        const QString home = c->session.installDir.isEmpty() ? common::installDir() : c->session.installDir;
        // Read at each emission: the settings may have been changed since the program started.
        return nfe::writeInvoiceFiles(c->dm.database(), nfe::NfeSettings::load(home, c->session.companyName),
                                      nfe::InvoiceRef{invoice.serie, invoice.nroNfe, false}, folder,
                                      QStringLiteral("PR"), report, claim);
    };
}

} // namespace brasalis::invoicing
