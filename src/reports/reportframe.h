#pragma once
// What every report shares: the period (start date from 00:00:00, end date to 23:59:59), the common
// page header, and the registry that the selection windows and `brasalis-cli report` use to build a
// report by its selection window's class name.
#include "data/tdm.h"
#include "reports/engine/report.h"

#include <QDate>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace brasalis::reports {

struct Period {
    QDate from, to;
    QDateTime start() const { return QDateTime(from, QTime(0, 0, 0)); }
    QDateTime end() const { return QDateTime(to, QTime(23, 59, 59)); }
};

// Everything a report is built from.
struct ReportInput {
    QSqlDatabase db;
    QString companyName; // parametro.NOM_EMPRESA
    Period period;
    QVariantMap options; // the report's own options, by the names its command line uses
    QDateTime printedAt;
    data::CompanySettings settings{}; // the company's own section of Carvao.INI
};

// A built report, or the report's own "no data" message when there is nothing to print.
struct ReportRun {
    std::optional<ReportDefinition> report;
    QString noDataMessage;
};

using ReportBuilder = std::function<ReportRun(const ReportInput& input)>;

struct ReportEntry {
    QString className;       // selection window class, e.g. "TFResumo"
    QStringList optionNames; // accepted --option names
    ReportBuilder build;
    QStringList numberOptions; // those of optionNames whose values are numbers ("1.234,56"; empty is 0)
};

// The report with its main rows already started: the report's own "no data" message when the rows
// are none, else the report whose first layout reads on from the row already read, so the main
// query runs once for both the test and the pages. Nothing may run on the connection between this
// and the layout (a PostgreSQL stream is lost when another statement runs).
ReportRun startedReport(ReportDefinition report, const QString& noDataMessage);

// Builds a report through its entry and gives it what the frame provides: the param "companyName"
// (read by the common page header) and the print time, unless the report set them itself.
ReportRun runReport(const ReportEntry& entry, const ReportInput& input);

class ReportRegistry {
  public:
    static void add(ReportEntry entry);
    static const ReportEntry* find(const QString& className);
    static QStringList classNames();
};

// The common page header: company name top left, "PAG:" and the page number top right, the title
// under the company name, the print date and time at the right, the column headings between rules.
// Headings are (x mm, width mm, text, alignment). The company name is the report's param
// "companyName" (runReport sets it from ReportInput::companyName). The band is 20 mm high.
struct Heading {
    double x, width;
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft;
};
void addCommonPageHeader(ReportDefinition& report, const QString& title, const QList<Heading>& headings);

// Reads parametro.NOM_EMPRESA (empty when the table has no row).
QString companyName(const QSqlDatabase& db);

} // namespace brasalis::reports
