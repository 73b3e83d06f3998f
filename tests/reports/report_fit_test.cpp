// Every report laid out on the demo company with a large yard's amounts and the longest names: no
// number loses a character or drops below the smallest size, and the daily receiving report prints
// everything at its normal size.
#include "data/database.h"
#include "data/demo.h"
#include "reports/engine/export.h"
#include "reports/windows/registration.h"
#include "reports/reportframe.h"
#include "support/testdb.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::test;
using namespace brasalis::reports;

namespace {

class ReportFit : public ::testing::TestWithParam<std::string> {
  protected:
    // This database is built with the default setup, unlike the quota tests' Setup::TablesOnly.
    TestDatabase t{GetParam()};

    void SetUp() override {
        registerReports(); // other tests of this program may have registered only their own
        data::fillDemoCompany(t.db(), 0);
        // A large yard: eight times the demo's volumes, the longest producer name.
        for (const char* sql : {
                 "UPDATE nfe SET Vlr_total = Vlr_total * 8, Vlr_inss = Vlr_inss * 8, Vlr_icms = Vlr_icms * 8,"
                 " Qtd_m3 = Qtd_m3 * 8",
                 "UPDATE ent_carvao SET QTD_M3 = QTD_M3 * 8, QTD_KG_CARGA = QTD_KG_CARGA * 8,"
                 " Vrl_outros = Vrl_outros * 8, Nom_produtor = 'JOSÉ ANTÔNIO DE OLIVEIRA FERNANDES SOUZA'",
                 "UPDATE rpa SET Vlr_rpa = Vlr_rpa * 8",
             })
            data::exec(t.db(), sql);
        // The longest municipality name, on the entries and in the municipality table alike.
        const QString longest = "SÃO SEBASTIÃO DO RIO PRETO DE MINAS";
        // The first entry's town, taken by id, is renamed in both ent_carvao and municipio, so any
        // lookup of the town by name still matches. finish() releases the query before the updates
        // run.
        QSqlQuery first = data::exec(t.db(), "SELECT Nom_munic_produtor FROM ent_carvao ORDER BY id");
        ASSERT_TRUE(first.next());
        const QString town = first.value(0).toString();
        first.finish();
        data::exec(t.db(), "UPDATE ent_carvao SET Nom_munic_produtor = ? WHERE Nom_munic_produtor = ?",
                   {longest, town});
        data::exec(t.db(), "UPDATE municipio SET NOM_MUNICIPIO = ? WHERE NOM_MUNICIPIO = ?", {longest, town});
    }

    // declaredSizes collects the report's own font size plus each item size set explicitly
    // (resolveMask non-zero), which are the sizes declared before layout. A report without data
    // yields no pages.
    QList<Page> pagesOf(const QString& className, QSet<double>* declaredSizes = nullptr) {
        ReportInput input;
        input.db = t.db();
        input.companyName = companyName(t.db());
        input.period = {data::kDemoStart, data::kDemoStart.addDays(60)};
        input.printedAt = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
        const ReportRun run = runReport(*ReportRegistry::find(className), input);
        EXPECT_TRUE(run.report.has_value()) << run.noDataMessage.toStdString();
        if (!run.report) return {};
        if (declaredSizes) {
            declaredSizes->insert(run.report->font.pointSizeF());
            for (const Band& band : run.report->bands)
                for (const Item& item : band.items)
                    if (item.font.resolveMask()) declaredSizes->insert(item.font.pointSizeF());
        }
        PageCollector pages;
        layOut(*run.report, pages);
        return pages.pages;
    }
};

TEST_P(ReportFit, EveryNumberIsPrintedWholeInsideItsCell) {
    for (const QString& className : ReportRegistry::classNames()) {
        SCOPED_TRACE(className.toStdString());
        QSet<double> declared;
        const QList<Page> pages = pagesOf(className, &declared);
        // The smallest size a number may shrink to is the font floor of the smallest declared
        // size.
        const double floor =
            fontFloorPoints(QFont("Liberation Sans", *std::min_element(declared.begin(), declared.end())));
        int numbers = 0;
        for (const Page& page : pages)
            for (const PageItem& item : page.items) {
                // Each number must print unchanged (fittedText returns it whole), must fit its
                // cell's width, and must not fall below the floor.
                if (item.rule || !isNumberText(item.text)) continue;
                ++numbers;
                const std::string what = item.text.toStdString();
                EXPECT_EQ(fittedText(item.font, item.text, item.rect.width()), item.text) << what;
                EXPECT_LE(textWidthMm(item.font, item.text), item.rect.width()) << what;
                EXPECT_GE(item.font.pointSizeF(), floor) << what;
            }
        // Every registered report must print at least one number, so the checks above always test
        // something.
        EXPECT_GT(numbers, 0);
    }
}

// Any text printed at a size that was not declared counts as shrunk. Each such item is listed
// once, with the width it would need at the smallest declared size.
TEST_P(ReportFit, DailyReceivingReportPrintsALargeYardAtItsNormalSize) {
    QSet<double> declared;
    const QList<Page> pages = pagesOf("TFEntrada", &declared);
    ASSERT_FALSE(pages.isEmpty());
    bool largeTotal = false;
    QStringList shrunk;
    for (const Page& page : pages)
        for (const PageItem& item : page.items) {
            if (item.rule || item.text.isEmpty()) continue;
            QFont normal = item.font;
            normal.setPointSizeF(*std::min_element(declared.begin(), declared.end()));
            const QString seen = QString("\"%1\" at %2 pt in %3 mm (needs %4 mm)")
                                     .arg(item.text)
                                     .arg(item.font.pointSizeF())
                                     .arg(item.rect.width())
                                     .arg(textWidthMm(normal, item.text), 0, 'f', 1);
            if (!declared.contains(item.font.pointSizeF()) && !shrunk.contains(seen)) shrunk << seen;
            // This also requires that the multiplied amounts reach at least 13 characters, so the
            // yard is really large.
            largeTotal = largeTotal || (isNumberText(item.text) && item.text.size() >= 13); // 10.000.000,00
        }
    EXPECT_TRUE(shrunk.isEmpty()) << shrunk.join('\n').toStdString();
    EXPECT_TRUE(largeTotal);
}

// Runs both checks once per database backend.
BRASALIS_INSTANTIATE_BACKENDS(ReportFit);

} // namespace
