/*
 * Checks a movement row's producer or transporter taxpayer number against its person type, and
 * skips the numbers that needsTaxpayerCheck declines, except on the invoice check. It also marks
 * the row's kind before an invoice and shows a verdict's message.
 */
#include "receiving/taxpayer.h"

#include "data/dataset.h"
#include "platform/dialogs.h"
#include "receiving/charcoalentry.h"

namespace brasalis::receiving {

common::CicVerdict taxpayerVerdict(data::Dataset& row, Taxpayer party) {
    const bool producer = party == Taxpayer::Producer;
    const QString number = row.field(producer ? "CIC_PRODUTOR" : "CGCCPF_MOTORISTA").asString();
    // A number not to be checked counts as valid with an empty message, so accepted() shows
    // nothing and returns true.
    if (!needsTaxpayerCheck(number)) return {true, {}};
    return common::ValidaCicPessoa(
        number, row.field(producer ? "TIPO_PESS_PRODUTOR" : "TIPO_PESS_MOTORISTA").asString());
}

common::CicVerdict invoiceTaxpayerVerdict(data::Dataset& row) {
    return common::ValidaCicPessoa(row.field("CIC_PRODUTOR").asString(),
                                   row.field("TIPO_PESS_PRODUTOR").asString());
}

void markForInvoice(data::Dataset& row, Movement movement) {
    row.setValue("Fato", movement == Movement::Entry ? QStringLiteral("EF") : QStringLiteral("SC"));
}

bool accepted(const common::CicVerdict& verdict, platform::Dialogs& dialogs) {
    if (!verdict.message.isEmpty()) dialogs.information(verdict.message);
    return verdict.valid;
}

} // namespace brasalis::receiving
