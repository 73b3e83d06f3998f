#pragma once
// The taxpayer numbers of a charcoal movement (an entry or a sale): the producer's (the buyer's on a
// sale) and the transporter's, each checked against its person type, and the movement's kind that an
// invoice marks.
#include "common/funcoes.h"

namespace brasalis::data {
class Dataset;
}
namespace brasalis::platform {
class Dialogs;
}

namespace brasalis::receiving {

enum class Taxpayer { Producer, Transporter };
enum class Movement { Entry, Sale };

// The verdict on the party's number in the movement's row; a number not to be checked ("0", empty) is
// valid with nothing to say.
common::CicVerdict taxpayerVerdict(data::Dataset& row, Taxpayer party);
// The producer's number, which an invoice needs whatever it holds.
common::CicVerdict invoiceTaxpayerVerdict(data::Dataset& row);
// Marks the row for its invoice: "EF" an entry of charcoal, "SC" a sale.
void markForInvoice(data::Dataset& row, Movement movement);
// Shows the verdict's message, if any; true when the number is valid.
bool accepted(const common::CicVerdict& verdict, platform::Dialogs& dialogs);

} // namespace brasalis::receiving
