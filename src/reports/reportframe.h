#pragma once
// What every report shares: the period (start date from 00:00:00, end date to 23:59:59), the common
// page header, the registry that the selection windows and `brasalis-cli report` use to build a
// report by its selection window's class name, and the common selection window.
#include "data/tdm.h"
#include "reports/engine/report.h"

#include <QDate>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

namespace brasalis::shell {
struct AppContext;
}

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

// The common selection window: caption, group "Periodo" with two date fields (mask "!99/99/9900;1; ",
// objectNames "DataIni" and "DataFim", both today unless the report says otherwise) and the label "a",
// an area for the report's own options (optionsArea()), "Imprimir" and "&Sair" (Alt+S). "Imprimir"
// reads the period (a bad date shows "'%s' is not a valid date and time" and runs nothing), calls
// options() for the report's options, builds the report through its registry entry, shows its
// "no data" message (focus back on the start date) or the print preview; closeAfterPreview closes
// the window once the preview is closed.
class SelectionWindow : public QWidget {
    Q_OBJECT
  public:
    SelectionWindow(shell::AppContext& context, const QString& className, const QString& caption,
                    QWidget* parent = nullptr);
    ~SelectionWindow() override;
    QWidget* optionsArea() const;
    // The preview of the last run while it is open, else nullptr.
    QWidget* preview() const;
    void setCloseAfterPreview(bool close);
    void setPeriod(const QDate& from, const QDate& to);
    void setPeriodCaption(const QString& caption); // default "Periodo"
    // The report's options; the default has none. Return nullopt to stop (after showing a message).
    std::function<std::optional<QVariantMap>()> options;

  public slots:
    void print(); // "Imprimir"

  protected:
    shell::AppContext& context() const;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void closePreview();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace brasalis::reports
