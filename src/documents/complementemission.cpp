#include "documents/complementemission.h"

#include "common/inifile.h"
#include "data/tdm.h"
#include "invoicing/emitterhandoff.h"
#include "nfe/settings.h"
#include "nfe/tdmnfe.h"

namespace brasalis::documents {

QString emitComplement(shell::AppContext& context, const QString& serie, int number,
                       const std::function<void(int step, const QString& status)>& progress) {
    const QString installDir =
        context.session.installDir.isEmpty() ? common::installDir() : context.session.installDir;
    const QString company = context.session.companyName;
    const QSqlDatabase db = context.dm.database();
    const QString key = nfe::writeInvoiceFiles(db, nfe::NfeSettings::load(installDir, company),
                                               nfe::InvoiceRef{serie, number, true},
                                               nfe::entryFolder(installDir), QStringLiteral("PR"), progress);
    invoicing::EmitterHandoff handoff(db, invoicing::EmitterPrograms::load(installDir, company),
                                      context.services.processes, context.services.dialogs);
    return handoff.emitInvoice(key, invoicing::InvoiceNumber{number, serie});
}

} // namespace brasalis::documents
