// The taxpayer numbers of a movement, checked against their person types, and the kind an invoice marks.
#include "receiving/taxpayer.h"

#include "data/tdm.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::receiving;

namespace {

// The parameter names the database backend passed to TestDatabase.
class TaxpayerTest : public ::testing::TestWithParam<std::string> {};

TEST_P(TaxpayerTest, EachPartyIsCheckedAgainstItsTypeAndTheInvoiceAlwaysChecksTheProducer) {
    test::TestDatabase t(GetParam());
    test::FakeDialogs dialogs;
    test::FixedClock clock;
    data::TDm dm(t.db(), {}, dialogs, clock);
    dm.openAll();
    data::Dataset& e = dm.Ent_carvao();
    const QString mismatch = QStringLiteral("CPF/CNPF não corresponde ao tipo de pessoa informado");
    // valid and message are what taxpayerVerdict gives for the party. invoiceValid is what
    // invoiceTaxpayerVerdict gives for the same row, and it always checks the producer. For
    // example, the valid transporter case still fails for the invoice because that row has no
    // producer number set.
    const struct {
        Taxpayer party;
        const char *number, *type;
        bool valid;
        QString message;
        bool invoiceValid;
    } cases[] = {
        {Taxpayer::Producer, "0", "F", true, {}, false}, // not checked while typing, refused by the invoice
        {Taxpayer::Producer, "11144477735", "F", true, {}, true},
        {Taxpayer::Producer, "11144477736", "F", false, {}, false}, // a wrong check digit says nothing
        {Taxpayer::Producer, "11144477735", "J", false, mismatch, false},
        {Taxpayer::Transporter, "11144477735", "F", true, {}, false},
        {Taxpayer::Transporter, "111.444.777-35", "F", false, "Formato do cic invalido ou não numerico",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " " + c.type);
        // Each case starts a new row and cancels it afterwards, so no value carries into the next
        // case.
        e.insert();
        const bool producer = c.party == Taxpayer::Producer;
        e.setValue(producer ? "CIC_PRODUTOR" : "CGCCPF_MOTORISTA", c.number);
        e.setValue(producer ? "TIPO_PESS_PRODUTOR" : "TIPO_PESS_MOTORISTA", c.type);
        const common::CicVerdict verdict = taxpayerVerdict(e, c.party);
        EXPECT_EQ(verdict.valid, c.valid);
        EXPECT_EQ(verdict.message, c.message);
        EXPECT_EQ(invoiceTaxpayerVerdict(e).valid, c.invoiceValid);
        e.cancel();
    }
    // The verdicts show no message themselves; a message comes only through accepted.
    EXPECT_TRUE(dialogs.messages.isEmpty());

    e.insert();
    // Marking sets Fato to the movement's kind: Entry gives "EF", Sale gives "SC".
    for (const auto& [movement, kind] : {std::pair{Movement::Entry, "EF"}, std::pair{Movement::Sale, "SC"}}) {
        markForInvoice(e, movement);
        EXPECT_EQ(e.field("Fato").asString(), kind);
    }
    e.cancel();

    // accepted shows a refused verdict's message as information and returns false; a valid verdict
    // shows nothing, so exactly one message is recorded.
    EXPECT_FALSE(accepted({false, mismatch}, dialogs));
    EXPECT_TRUE(accepted({true, {}}, dialogs));
    EXPECT_EQ(dialogs.messages, QList<test::Message>({{test::MessageKind::Information, mismatch}}));
}

BRASALIS_INSTANTIATE_BACKENDS(TaxpayerTest);

} // namespace
