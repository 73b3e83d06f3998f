// The social-security withholding of a person is the same in the entry, complementary and exit invoices:
// one rule, cents rounded with halves away from zero.
#include "common/invoicerules.h"
#include "data/tdm.h"
#include "dispatch/exitinvoice.h"
#include "documents/complementaryinvoice.h"
#include "invoicing/entryinvoice.h"
#include "support/builders.h"
#include "support/modulefixture.h"

#include <gtest/gtest.h>

using namespace brasalis;

namespace {

// Parameterized by backend like the window tests. Each case opens its own module inside the test.
class Withholding : public ::testing::TestWithParam<std::string>, protected test::ModuleFixture {
  protected:
    Withholding() : ModuleFixture(GetParam()) {}
};

// For each rate and amount, the shared rule is compared with what the entry, value-complement and
// exit invoices compute. All four must give the same cents.
TEST_P(Withholding, EveryInvoiceWithholdsTheSameCents) {
    struct Case {
        double rate, amount, withheld;
    };
    const Case cases[] = {
        {1.5, 1003.00, 15.05},                        // 15.045: the half cent goes up
        {2.3, 1015.00, 23.35},                        // 23.345
        {2.3, 2040.00, 46.92}, {1.5, 1002.30, 15.03}, // 15.0345
        {2.3, 0.00, 0.00},
    };
    int ticket = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 % of %2").arg(c.rate).arg(c.amount).toStdString());
        // The amount enters as currency rounded half-even. The withheld cents follow the
        // half-away-from-zero rule in the case comments.
        EXPECT_DOUBLE_EQ(common::socialSecurityWithholding(
                             common::Currency::fromDouble(c.amount, common::Rounding::HalfEven), c.rate)
                             .toDouble(),
                         c.withheld);

        // The irenda table is replaced per case, so the only person rate is this case's rate, and
        // the other rates are 0.
        data::exec(t.db(), "DELETE FROM irenda");
        test::insertRow(t.db(), "irenda",
                        {{"Vlr_desc_dep", 0.0},
                         {"Per_base_frete", 0.0},
                         {"Per_seg_social_fis", c.rate},
                         {"Per_seg_social_jur", 0.0},
                         {"Dat_referencia", QDateTime(QDate(2026, 1, 1), QTime())}});
        // One m3 at the amount makes the base equal the amount in all three invoices.
        const QVariantMap person{{"TIPO_PESS_PRODUTOR", "F"},
                                 {"Cod_uf_produtor", "MG"},
                                 {"QTD_M3", 1.0},
                                 {"VLR_M3", c.amount},
                                 {"DAT_ENTRADA", QDateTime(QDate(2026, 6, 1), QTime())}};
        // Two fresh tickets per case (101/102, 103/104, ...): one for the entry under "EF", one
        // for the exit under "SC".
        const int entry = ++ticket, exit = ++ticket;
        test::insertEntry(t.db(), entry, "EF", person);
        test::insertEntry(t.db(), exit, "SC", person);
        data::CompanySettings settings;
        settings.serie = "1";
        openModule(settings);

        // Entry invoice: one m3 at the amount.
        invoicing::EntryInvoice entryInvoice(*dm);
        entryInvoice.openTables();
        ASSERT_TRUE(dm->Ent_carvao().locate({"NRO_ENTRADA", "Fato"}, {entry, "EF"}));
        // No invoice exists for the new entry, so prepare() must build a new one.
        ASSERT_EQ(entryInvoice.prepare(), invoicing::EntryInvoice::Prepared::New);
        entryInvoice.computeWithholding();
        EXPECT_DOUBLE_EQ(dm->NFE().field("Vlr_inss").asFloat(), c.withheld) << "entry invoice";
        // Cancelled so the same NFE dataset can take the complement's insert.
        dm->NFE().cancel();

        // Complement by value of the amount.
        data::Dataset& nfe = dm->NFE();
        nfe.insert();
        nfe.setValue("Vlr_m3", c.amount);
        nfe.setValue("TIPO_COMPLEMENTO_NFE", "V");
        documents::computeComplementForIssue(nfe, dm->Ent_carvao(), documents::personSocialSecurityRate(db()),
                                             "NFe");
        EXPECT_DOUBLE_EQ(nfe.field("Vlr_inss").asFloat(), c.withheld) << "complementary invoice";
        nfe.cancel();
        entryInvoice.closeTables();

        // Exit invoice: one m3 sold at the amount.
        dispatch::ExitInvoice exitInvoice(*dm);
        exitInvoice.openTables();
        // Refreshed so the exit row just inserted can be located.
        data::TableLease exits = dm->lease(dm->Sai_Carvao());
        exits.refresh();
        ASSERT_TRUE(dm->Sai_Carvao().locate({"NRO_ENTRADA"}, {exit}));
        exitInvoice.prepare();
        exitInvoice.computeWithholding();
        EXPECT_DOUBLE_EQ(dm->NFS().field("Vlr_inss").asFloat(), c.withheld) << "exit invoice";
        dm->NFS().cancel();
        exitInvoice.closeTables();
        exits.release();
        // Context and module are dropped so the next case opens them again over its new irenda
        // row.
        context.reset();
        dm.reset();
    }
}

BRASALIS_INSTANTIATE_BACKENDS(Withholding);

} // namespace
