// The consultation's searches on each database: the eight keys with ordinary input, texts that would
// have broken a statement built from them (an apostrophe, a word for a number), an entry listed once per
// matching invoice, and the invoices following the row shown.
#include "consultation/consultation.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::test;
using consultation::SearchKey;

namespace {

class Consultation : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};

    void SetUp() override {
        insertEntry(t.db(), 1, "EF",
                    {{"Nom_produtor", "SILVA CARVAO LTDA"},
                     {"NRO_PLACA", "ABC1234"},
                     {"CIC_PRODUTOR", "12345678909"},
                     {"NRO_NF_AVULSA", "555"}});
        insertEntry(t.db(), 2, "EF", {{"Nom_produtor", "SILVANA ROCHA"}, {"NRO_PLACA", "XYZ9876"}});
        insertEntry(t.db(), 3, "EF", {{"Nom_produtor", "JOSE DA SILVA"}, {"NRO_NF_AVULSA", "5555"}});
        insertEntry(t.db(), 4, "EF", {{"Nom_produtor", "D'AVILA CARVAO"}, {"CIC_PRODUTOR", "1234567890"}});
        insertEntry(t.db(), 5, "SC", {{"Nom_produtor", "SILVA COMPRADOR"}});
        insertInvoice(t.db(), 1, "EF", 100, {{"Nro_selo", 7001}, {"Nro_guia", 9001}});
        insertInvoice(t.db(), 1, "EF", 101, {{"Nro_selo", 7002}, {"Nro_guia", 9001}});
        insertInvoice(t.db(), 2, "EF", 102, {{"Nro_selo", 7003}, {"Nro_guia", 9002}});
        insertInvoice(t.db(), 5, "SC", 200, {{"Nro_guia", 9001}});
        // An invoice of an exit that does not exist: the entry of the same ticket is not its truckload.
        insertInvoice(t.db(), 1, "SC", 300, {{"Nro_guia", 9003}});
    }

    // The rows found, as "ticket/kind", in order.
    QStringList found(SearchKey key, const QString& typed) {
        consultation::SearchResult result(t.db(), key, consultation::searchText(key, typed));
        QStringList rows;
        if (!result.open()) return rows;
        data::Dataset& r = result.rows();
        EXPECT_EQ(r.recordCount(), [&] {
            int n = 0;
            for (r.first(); !r.eof(); r.next())
                ++n;
            return n;
        }());
        for (r.first(); !r.eof(); r.next())
            rows << r.field("NRO_ENTRADA").asString() + "/" + r.field("Fato").asString();
        return rows;
    }
};

TEST_P(Consultation, EachKeyFindsItsRowsWithBoundValues) {
    const struct {
        SearchKey key;
        QString typed;
        QStringList rows;
    } cases[] = {
        {SearchKey::Ticket, "1", {"1/EF"}},
        {SearchKey::Ticket, " 5 ", {"5/SC"}},
        {SearchKey::Ticket, "999", {}},
        {SearchKey::Ticket, "1 or 1=1", {}},
        {SearchKey::ProducerCic, "12345678909", {"1/EF"}},
        {SearchKey::ProducerCic, "1234567890", {"4/EF"}},
        {SearchKey::ProducerCic, "' OR ''='", {}},
        {SearchKey::ProducerName, "SILVA", {"1/EF", "2/EF", "5/SC"}}, // a prefix, exits too
        {SearchKey::ProducerName, "JOSE", {"3/EF"}},
        {SearchKey::ProducerName, "D'AVILA", {"4/EF"}},
        {SearchKey::ProducerName, "SILVA CARVAO LTDA E MAIS", {}},
        {SearchKey::Seal, "7001", {"1/EF"}},
        {SearchKey::Seal, "sete", {}},
        {SearchKey::Guide, "9001", {"1/EF", "1/EF", "5/SC"}}, // once per matching invoice
        {SearchKey::Guide, "9003", {}},
        {SearchKey::Invoice, "102", {"2/EF"}},
        {SearchKey::Invoice, "x'1", {}},
        {SearchKey::ProducerInvoice, "555", {"1/EF"}},
        {SearchKey::ProducerInvoice, "'", {}},
        {SearchKey::Plate, "ABC-1234", {"1/EF"}},
        {SearchKey::Plate, "ABC1234", {"1/EF"}},
        {SearchKey::Plate, "XYZ'9876", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.key) << " " << c.typed.toStdString());
        EXPECT_EQ(found(c.key, c.typed), c.rows);
    }
}

TEST_P(Consultation, InvoicesFollowTheRowShown) {
    consultation::SearchResult result(t.db(), SearchKey::ProducerName, "SILVA%");
    ASSERT_TRUE(result.open());
    QStringList seen;
    for (result.rows().first(); !result.rows().eof(); result.rows().next()) {
        QStringList numbers;
        data::Dataset& invoices = result.invoices();
        for (invoices.first(); !invoices.eof(); invoices.next())
            numbers << invoices.field("Nro_nfe").asString();
        seen << result.rows().field("NRO_ENTRADA").asString() + ":" + numbers.join(",");
    }
    EXPECT_EQ(seen, (QStringList{"1:100,101", "2:102", "5:200"}));
    result.close();
    EXPECT_FALSE(result.rows().isOpen());
    EXPECT_FALSE(result.invoices().isOpen());
}

BRASALIS_INSTANTIATE_BACKENDS(Consultation);

TEST(ConsultationText, NameBecomesAPrefixAndPlateLosesItsHyphen) {
    const struct {
        SearchKey key;
        const char* typed;
        const char* searched;
    } cases[] = {
        {SearchKey::ProducerName, "SILVA", "SILVA%"},
        {SearchKey::Plate, "ABC-1234", "ABC1234"},
        {SearchKey::Plate, "ABC-12345", "ABC1234"}, // characters 1-3 and 5-8
        {SearchKey::Plate, "AB-1234", "AB-1234"},   // only a hyphen in the fourth place goes
        {SearchKey::Plate, "ABC1234", "ABC1234"},
        {SearchKey::ProducerCic, "123.456.789-09", "123.456.789-09"},
        {SearchKey::Ticket, "12", "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(consultation::searchText(c.key, c.typed), c.searched) << c.typed;
}

} // namespace
