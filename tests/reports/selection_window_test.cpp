// What every report shares: the selection windows' tab order, and the main rows read once for both
// the "no data" test and the pages.
#include "reports/engine/export.h"
#include "reports/windows/registration.h"
#include "reports/windows/selectionwindow.h"
#include "shell/windowregistry.h"
#include "support/modulefixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// The name of the field that has the focus (an editable list's own edit box counts as the list).
QString focused() {
    QWidget* w = QApplication::focusWidget();
    if (!w) return {};
    if (auto* box = qobject_cast<QComboBox*>(w->parentWidget()); box && box->lineEdit() == w)
        return box->objectName();
    return w->objectName();
}

TEST(SelectionWindowTest, TabGoesFromThePeriodThroughTheOptionsToTheButtons) {
    ModuleFixture module(kSqlite);
    shell::AppContext& context = module.openModule();
    reports::registerReports();
    const struct {
        QString className;
        QStringList order; // from the start date, one Tab each
    } cases[] = {
        {"TFEntrada",
         {"DataIni", "DataFim", "PrecoAutorizado", "TaxaReembolso", "Imprimir", "Sair", "DataIni"}},
        {"TFRel_cotista", {"DataIni", "DataFim", "ComboCotista", "Imprimir", "Sair", "DataIni"}},
        {"TFRel_cotista2", {"DataIni", "DataFim", "ComboCotista", "Imprimir", "Sair", "DataIni"}},
        {"TFRel_Nfe_Forn",
         {"DataIni", "DataFim", "UF", "Classe", "Municipio", "Imprimir", "Sair", "DataIni"}},
        // A window without options.
        {"TFResumo", {"DataIni", "DataFim", "Imprimir", "Sair", "DataIni"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        QPointer<QWidget> window = shell::WindowRegistry::factory(c.className)(context, nullptr);
        ASSERT_NE(window, nullptr);
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->findChild<QWidget*>("DataIni")->setFocus();
        QStringList order{focused()};
        for (int i = 1; i < c.order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << focused();
        }
        EXPECT_EQ(order, c.order);
        delete window;
    }
}

// Rows that differ at each reading, so the pages tell which reading they were printed from.
reports::ReportDefinition numberedReadings(int rowsPerReading) {
    reports::ReportDefinition report;
    auto readings = std::make_shared<int>(0);
    report.rows = [readings, rowsPerReading] {
        ++*readings;
        QList<QVariantList> rows;
        for (int i = 0; i < rowsPerReading; ++i)
            rows << QVariantList{QString("leitura %1 linha %2").arg(*readings).arg(i + 1)};
        return reports::memoryRows({"texto"}, rows);
    };
    report.bands << reports::makeBand(reports::BandKind::Detail, 5, {reports::field({0, 0, 80, 5}, "texto")});
    return report;
}

TEST(StartedReportTest, PagesComeFromTheReadingThatFoundTheRows) {
    const reports::ReportRun none = reports::startedReport(numberedReadings(0), "Nada a imprimir");
    EXPECT_FALSE(none.report.has_value());
    EXPECT_EQ(none.noDataMessage, "Nada a imprimir");

    reports::ReportRun run = reports::startedReport(numberedReadings(2), "Nada a imprimir");
    ASSERT_TRUE(run.report.has_value());
    reports::PageCollector first;
    reports::layOut(*run.report, first);
    ASSERT_EQ(first.pages.size(), 1);
    EXPECT_EQ(reports::printedLines(first.pages[0]),
              (QList<QStringList>{{"leitura 1 linha 1"}, {"leitura 1 linha 2"}}));
    // A second layout (a report counting its pages, a second export) reads the rows again.
    reports::PageCollector second;
    reports::layOut(*run.report, second);
    ASSERT_EQ(second.pages.size(), 1);
    EXPECT_EQ(reports::printedLines(second.pages[0]),
              (QList<QStringList>{{"leitura 2 linha 1"}, {"leitura 2 linha 2"}}));
}

} // namespace
