#include "common/error.h"
#include "invoicing/entryemission.h"

namespace brasalis::invoicing {

InterchangeWriter interchangeWriter(const shell::AppContext&) {
    return [](const InvoiceNumber&, const QString&, const StepReport&) -> QString {
        throw common::Error(QStringLiteral("Os arquivos da NFe ainda não podem ser gerados nesta versão."));
    };
}

} // namespace brasalis::invoicing
