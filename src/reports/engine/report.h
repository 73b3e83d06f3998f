#pragma once
// The banded report engine. A report is declared as data: its row sources, its groups, its bands with
// their items (labels, fields with display masks, expressions, page number and count, print date and
// time, rules) and its running totals. The engine lays the pages out once, streaming: rows are read
// forward and each finished page goes to a PageSink (the preview keeps them, the PDF and text
// exporters write them and forget them), so memory stays flat in the number of pages.
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace brasalis::reports {

// ---- Rows --------------------------------------------------------------------------------------

// One row of a row source; columns by name, case-insensitive.
class Row {
  public:
    virtual ~Row() = default;
    virtual QVariant value(const QString& column) const = 0;
    double number(const QString& column) const { return value(column).toDouble(); }
    QString text(const QString& column) const { return value(column).toString(); }
    // The column names, so the engine can keep a copy of the row (group footers print the last row of
    // their group); a source whose rows give none cannot show that row's values in footers.
    virtual QStringList columns() const;
};

// Rows read forward once.
class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual bool next() = 0; // moves to the next row; false at the end
    // The row moved to; stays valid until the next call of next(), and on the last row once next()
    // has returned false (summaries print it).
    virtual const Row& current() const = 0;
};

// The rows of a statement with bound values (":name" placeholders bound from params, QDateTime values
// converted for the database), streamed forward; throws data::DataError on failure. On PostgreSQL a
// streamed result is lost when another statement runs on the same connection before it is read to
// the end: pass stream = false when the report queries while reading (sub-detail rows, look-ups).
std::unique_ptr<RowSource> queryRows(const QSqlDatabase& db, const QString& sql,
                                     const QVariantMap& params = {}, bool stream = true);
// Rows built in code (tests, computed reports).
std::unique_ptr<RowSource> memoryRows(const QStringList& columns, const QList<QVariantList>& rows);
// Runs a statement and returns its first row (empty values when none): totals and averages queries.
QVariantMap queryFirstRow(const QSqlDatabase& db, const QString& sql, const QVariantMap& params = {});
// A value of such a map by column name, case-insensitive (PostgreSQL returns lower-case names).
QVariant mapValue(const QVariantMap& map, const QString& key);

// ---- What items see while printing --------------------------------------------------------------

class ReportContext {
  public:
    virtual ~ReportContext() = default;
    virtual const Row& row() const = 0;                  // current main row (last one in footers and summary)
    virtual const Row* subRow() const = 0;               // current sub-detail row, or nullptr
    virtual double total(const QString& name) const = 0; // running total in its scope
    virtual int totalCount(const QString& name) const = 0; // rows counted by that total (for averages)
    virtual int pageNumber() const = 0;
    virtual int pageCount() const = 0; // known when the report asks for it (two passes)
    // The page number counted from the page the current group that starts on a new page began on
    // (a form per supplier numbers its own pages); the page number when no group starts pages.
    virtual int groupPageNumber() const = 0;
    virtual QDateTime printedAt() const = 0;
    virtual QVariant param(const QString& name) const = 0; // values the report set before running
};

// ---- Declaration --------------------------------------------------------------------------------

enum class BandKind {
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    SubDetail,
    GroupFooter,
    Summary,
    PageFooter
};

// Positions and sizes in millimetres, relative to the band's top-left corner.
struct Item {
    QRectF rect;
    std::function<QString(const ReportContext&)> text; // empty for a rule
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QFont font; // default: the report's font
    bool bold = false;
    bool rule = false;                                   // a horizontal line along the top of rect
    std::function<bool(const ReportContext&)> printWhen; // empty: always
};

// A value with a display mask: a cell whose formula divides by zero (nullopt) prints empty.
using Formula = std::function<std::optional<double>(const ReportContext&)>;

Item label(QRectF rect, QString text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
Item field(QRectF rect, QString column, QString mask = {},
           Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
Item subField(QRectF rect, QString column, QString mask = {},
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
Item expression(QRectF rect, Formula formula, QString mask,
                Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);
Item textExpression(QRectF rect, std::function<QString(const ReportContext&)> text,
                    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
Item totalField(QRectF rect, QString total, QString mask,
                Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);
Item pageNumber(QRectF rect, QString prefix = {},
                Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);
Item pageCount(QRectF rect, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);
Item printDateTime(QRectF rect, QString format = "dd/MM/yyyy HH:mm:ss",
                   Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);
Item rule(double y, double x1, double x2);
// Divides safely: nullopt when the divisor is 0.
std::optional<double> divide(double numerator, double denominator);
// A value through a display mask ("##0.00 Kg/m3"); nullopt (a division by zero) prints empty.
QString formatNumber(std::optional<double> value, const QString& mask);

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 5; // mm
    QList<Item> items;
    QString group;                                       // GroupHeader/GroupFooter: the group's name
    std::function<bool(const ReportContext&)> printWhen; // empty: always
};

struct Group {
    QString name;
    std::function<QVariant(const Row&)> key; // a break happens when the key changes
    bool newPage = false;                    // each group starts on a new page
    bool repeatHeader = true;                // a page the group runs onto starts with its header again
};

enum class TotalScope { Group, Page, Report };

// A running total of a value over the detail rows (or the sub-detail rows when onSubDetail).
struct Total {
    QString name;
    std::function<double(const ReportContext&)> value;
    TotalScope scope = TotalScope::Report;
    QString group; // for TotalScope::Group: reset after that group's footer
    bool onSubDetail = false;
    std::function<bool(const ReportContext&)> when; // rows counted; empty: all
};

// Bands and totals named by what differs from the defaults.
Band makeBand(BandKind kind, double height, QList<Item> items = {}, const QString& group = {});
// A running total of the report, or of the group when one is named; when picks the rows counted.
Total makeTotal(const QString& name, std::function<double(const ReportContext&)> value,
                const QString& group = {}, std::function<bool(const ReportContext&)> when = {});

struct ReportDefinition {
    QString name;  // layout class name, e.g. "TFResumo_rep"
    QString title; // preview window title
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QPageSize pageSize{QPageSize::A4}; // the paper; fill-in forms name their own
    QFont font = QFont("Liberation Sans", 8);
    QMarginsF marginsMm{10, 10, 10, 10};
    QList<Group> groups; // outermost first
    QList<Band> bands;
    QList<Total> totals;
    QVariantMap params;         // read by items through ReportContext::param
    bool usesPageCount = false; // lays out twice to know the page count
    int linesPerPage = 0;       // detail rows a page holds at most (printed forms); 0: as many as fit
    // The main rows; called once per layout pass.
    std::function<std::unique_ptr<RowSource>()> rows;
    // Sub-detail rows of a main row; empty when the report has none.
    std::function<std::unique_ptr<RowSource>(const Row& mainRow)> subRows;
    QDateTime printedAt; // default: now
};

// ---- Laid-out pages -----------------------------------------------------------------------------

struct PageItem {
    QRectF rect;  // mm from the page's top-left corner
    QString text; // empty for a rule; whole even when the cell shows only its start (exports write it)
    Qt::Alignment alignment;
    QFont font; // as drawn: smaller than the item's when the text needed it
    bool rule = false;
};

struct Page {
    QSizeF sizeMm;
    QList<PageItem> items;
};

class PageSink {
  public:
    virtual ~PageSink() = default;
    virtual void begin(const ReportDefinition& report) { Q_UNUSED(report) }
    virtual void page(const Page& page) = 0;
    virtual void end() {}
    // Whether the sink draws the texts; one that only writes them (text, HTML, CSV, counting the
    // pages) is spared fitting each text's font to its cell.
    virtual bool drawsTexts() const { return true; }
};

// The paper in millimetres, in that orientation (A4 unless another size is given).
QSizeF pageSizeMm(QPageLayout::Orientation orientation, const QPageSize& size = QPageSize(QPageSize::A4));
// The report's paper in its orientation.
QSizeF pageSizeMm(const ReportDefinition& report);
// The page layout printers get for a laid-out page of that size: the standard paper of that size (A4,
// Quarto...) in its orientation, no margins (the bands carry their own).
QPageLayout printLayout(const QSizeF& pageSizeMm);

// ---- Fitting texts into their cells ------------------------------------------------------------
// A text wider than its cell is drawn smaller, down to a floor (60 % of its size, not under 5 pt); a
// text still too wide is cut at a character boundary. A number (more digits than letters) is never
// cut: it goes below the floor instead, since a missing digit changes its value.

// The width of a text in millimetres, measured at a resolution fine enough that hinting does not
// round the advances, so layout, paper, PDF and screen agree.
double textWidthMm(const QFont& font, const QString& text);
bool isNumberText(const QString& text);
// The smallest size a text of this font may be shrunk to.
double fontFloorPoints(const QFont& font);
// The font a text is drawn with in a cell of that width: the font itself when the text fits.
QFont fittedFont(const QFont& font, const QString& text, double widthMm);
// The part of the text drawn at that font in a cell of that width: all of it, or its start cut at a
// character boundary.
QString fittedText(const QFont& font, const QString& text, double widthMm);

// Lays the report out and hands each page to the sink in order; returns the page count.
// Throws data::DataError when a query fails.
int layOut(const ReportDefinition& report, PageSink& sink);

} // namespace brasalis::reports
