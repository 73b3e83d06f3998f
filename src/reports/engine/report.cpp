/*
 * Builds report pages from rows: row sources, cell items, text fitting and page layout. Rows come
 * either from an SQL query, whose ":name" parameters are rewritten to positional ones, or from
 * memory, and each is read into a value row that looks its columns up without regard to case. An
 * item is a rectangle plus a closure that makes its text from a ReportContext when the item is
 * placed. The Layouter reads the rows, breaks groups, keeps totals, places bands on pages and
 * passes each finished page to a PageSink. When the report shows the page count, layOut runs the
 * layout twice, first into a sink that only counts pages.
 */
#include "reports/engine/report.h"

#include "common/displaymask.h"
#include "data/database.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextBoundaryFinder>
#include <array>
#include <cmath>
#include <cstring>

namespace brasalis::reports {

namespace {

// Column positions by lower-case name; spellings already asked for are remembered, so the usual
// lookup costs one hash probe and no case folding.
struct ColumnIndex {
    // Each column's position under its lower-case name; when two names differ only in case, the
    // later position replaces the earlier one.
    QHash<QString, int> lower;
    // Mutable so that find stays const; misses are cached too, as -1, so an unknown column is
    // case-folded only once.
    mutable QHash<QString, int> seen;
    // For example, asking for "Preco" and then "PRECO" folds each spelling once; every later call
    // for either is a single probe of seen.
    int find(const QString& column) const {
        const auto it = seen.constFind(column);
        if (it != seen.constEnd()) return *it;
        const int i = lower.value(column.toLower(), -1);
        seen.insert(column, i);
        return i;
    }
    // Counts distinct lower-case names, so it can be smaller than the number of fields a query
    // returned.
    qsizetype size() const { return lower.size(); }
};

// A row held by value, so the engine can keep the previous row for group footers while reading on.
class MemoryRow : public Row {
  public:
    // The index is shared by every row of a source, so a row only costs its value list; a null
    // index gives a row with no columns.
    MemoryRow(std::shared_ptr<const ColumnIndex> index, QVariantList values)
        : m_index(std::move(index)), m_values(std::move(values)) {}
    // An unknown column, or a position past this row's values, gives an invalid QVariant.
    QVariant value(const QString& column) const override {
        const int i = m_index ? m_index->find(column) : -1;
        return i >= 0 && i < m_values.size() ? m_values[i] : QVariant();
    }
    // Names are placed by their stored position; they come back in lower case, not in the source's
    // spelling.
    QStringList columns() const override {
        QStringList names(m_index ? m_index->size() : 0);
        if (m_index)
            for (auto it = m_index->lower.cbegin(); it != m_index->lower.cend(); ++it)
                names[it.value()] = it.key();
        return names;
    }

  private:
    std::shared_ptr<const ColumnIndex> m_index;
    QVariantList m_values;
};

// Built once per source and shared by all of its rows.
std::shared_ptr<const ColumnIndex> makeIndex(const QStringList& columns) {
    auto index = std::make_shared<ColumnIndex>();
    for (int i = 0; i < columns.size(); ++i)
        index->lower.insert(columns[i].toLower(), i);
    return index;
}

// Serves a fixed list of rows in order, reading nothing from a database.
class MemoryRowSource : public RowSource {
  public:
    MemoryRowSource(const QStringList& columns, QList<QVariantList> rows)
        : m_index(makeIndex(columns)), m_rows(std::move(rows)) {}
    // m_pos starts at -1, so the first call moves to row 0; past the end it stays false and
    // current() keeps the last row.
    bool next() override {
        if (++m_pos >= m_rows.size()) return false;
        m_current = std::make_unique<MemoryRow>(m_index, m_rows[m_pos]);
        return true;
    }
    const Row& current() const override { return *m_current; }

  private:
    std::shared_ptr<const ColumnIndex> m_index;
    QList<QVariantList> m_rows;
    qsizetype m_pos = -1;
    // Before the first next(), current() is a row without an index that answers every column with
    // an invalid value.
    std::unique_ptr<MemoryRow> m_current = std::make_unique<MemoryRow>(nullptr, QVariantList{});
};

// Column names are read once from the query's record; each next() copies the fields into a value
// row.
class QueryRowSource : public RowSource {
  public:
    explicit QueryRowSource(QSqlQuery query) : m_query(std::move(query)) {
        const QSqlRecord record = m_query.record();
        QStringList names;
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i);
        m_index = makeIndex(names);
        m_current = std::make_unique<MemoryRow>(m_index, QVariantList{});
    }
    // At the end the query is finished to release its result set; current() still holds the last
    // row.
    bool next() override {
        if (!m_query.next()) {
            m_query.finish();
            return false;
        }
        // Values are read by position 0..n-1, matching the positions stored in the index.
        const int n = int(m_index->size());
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values << m_query.value(i);
        m_current = std::make_unique<MemoryRow>(m_index, std::move(values));
        return true;
    }
    const Row& current() const override { return *m_current; }

  private:
    QSqlQuery m_query;
    std::shared_ptr<const ColumnIndex> m_index;
    std::unique_ptr<MemoryRow> m_current;
};

// ":name" placeholders become "?" with the values in order, so one statement text binds the same way
// on every driver; quoted text and "::" casts are left alone.
QString positional(const QString& sql, const QVariantMap& params, QVariantList& values) {
    // For example, "a = :Id and b = 'x:y' and c::int" with params {id: 5} becomes "a = ? and b =
    // 'x:y' and c::int" with values [5]; ":Id" is found by the case-insensitive fallback.
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Inside quotes each character is copied until the same quote character appears; a doubled
        // quote closes and at once reopens, so its text stays quoted.
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            out += "::";
            ++i;
        } else if (c == ':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == '_')) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            // An exact key is tried first; otherwise the case-insensitive scan keeps the last key
            // that matches.
            auto it = params.constFind(name);
            if (it == params.constEnd())
                for (auto p = params.constBegin(); p != params.constEnd(); ++p)
                    if (p.key().compare(name, Qt::CaseInsensitive) == 0) it = p;
            // A missing parameter fails here, before any SQL reaches the database.
            if (it == params.constEnd())
                throw data::DataError(QString("Parâmetro '%1' não informado").arg(name));
            // Values are added in order of appearance, so a name used twice binds twice.
            values << it.value();
            out += '?';
            // Set to j - 1 so that the loop's ++i resumes at the first character after the name.
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// Answers every column with an invalid value; the layouter reports it as row() before any row has
// been read.
class EmptyRow : public Row {
  public:
    QVariant value(const QString&) const override { return {}; }
};

} // namespace

// By default a row lists no columns, so keep() copies such a row with no values.
QStringList Row::columns() const {
    return {};
}

// The SQL is rewritten before it runs, so an unknown parameter throws data::DataError and nothing
// is executed.
std::unique_ptr<RowSource> queryRows(const QSqlDatabase& db, const QString& sql, const QVariantMap& params,
                                     bool stream) {
    QVariantList values;
    const QString text = positional(sql, params, values);
    return std::make_unique<QueryRowSource>(data::exec(db, text, values, stream));
}

std::unique_ptr<RowSource> memoryRows(const QStringList& columns, const QList<QVariantList>& rows) {
    return std::make_unique<MemoryRowSource>(columns, rows);
}

// Only the first row is read; when there is none, every field is still returned with an invalid
// value.
QVariantMap queryFirstRow(const QSqlDatabase& db, const QString& sql, const QVariantMap& params) {
    QVariantList values;
    const QString text = positional(sql, params, values);
    QSqlQuery q = data::exec(db, text, values);
    const QSqlRecord record = q.record();
    const bool found = q.next();
    QVariantMap result;
    for (int i = 0; i < record.count(); ++i)
        result.insert(record.fieldName(i), found ? q.value(i) : QVariant());
    return result;
}

// Exact key first, then the first case-insensitive match in key order; an invalid QVariant when
// none matches.
QVariant mapValue(const QVariantMap& map, const QString& key) {
    const auto it = map.constFind(key);
    if (it != map.constEnd()) return *it;
    for (auto p = map.constBegin(); p != map.constEnd(); ++p)
        if (p.key().compare(key, Qt::CaseInsensitive) == 0) return *p;
    return {};
}

// ---- Items --------------------------------------------------------------------------------------

namespace {

// Null and invalid values print as empty text. With a mask, anything that converts to a number, a
// numeric string included, goes through the mask; anything else prints as plain text.
QString formatValue(const QVariant& value, const QString& mask) {
    if (value.isNull() || !value.isValid()) return {};
    if (mask.isEmpty()) {
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return common::formatFloat(value.toDouble());
        return value.toString();
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? common::formatDisplayMask(mask, number) : value.toString();
}

} // namespace

// An empty optional, such as divide() by zero, prints as an empty cell.
QString formatNumber(std::optional<double> value, const QString& mask) {
    if (!value) return {};
    return mask.isEmpty() ? common::formatFloat(*value) : common::formatDisplayMask(mask, *value);
}

// The text is captured by value, so the item prints the same words on every call.
Item label(QRectF rect, QString text, Qt::Alignment alignment) {
    Item item;
    item.rect = rect;
    item.text = [text](const ReportContext&) { return text; };
    item.alignment = alignment;
    return item;
}

// The column is looked up in the context's current row when the item is placed, not when it is
// built.
Item field(QRectF rect, QString column, QString mask, Qt::Alignment alignment) {
    Item item;
    item.rect = rect;
    item.text = [column, mask](const ReportContext& c) { return formatValue(c.row().value(column), mask); };
    item.alignment = alignment;
    return item;
}

// Outside sub-detail bands there is no sub-row, so the cell is empty.
Item subField(QRectF rect, QString column, QString mask, Qt::Alignment alignment) {
    Item item;
    item.rect = rect;
    item.text = [column, mask](const ReportContext& c) {
        return c.subRow() ? formatValue(c.subRow()->value(column), mask) : QString();
    };
    item.alignment = alignment;
    return item;
}

namespace {

// The texts a column printed lately, by the exact value: a column repeats its prices, rates and
// zeros row after row, and formatting through the mask costs far more than a look-up. Bounded, so
// a column of distinct amounts only keeps its last few.
class FormattedValues {
  public:
    explicit FormattedValues(QString mask) : m_mask(std::move(mask)) {}
    // Keyed by the double's bit pattern, so 0.0 and -0.0, and NaNs with different payloads, are
    // separate entries.
    QString text(std::optional<double> value) {
        if (!value) return {};
        quint64 bits;
        std::memcpy(&bits, &*value, sizeof bits); // exact: 0 and -0 may print differently
        const auto it = m_texts.constFind(bits);
        if (it != m_texts.constEnd()) return *it;
        // At 256 entries the whole table is dropped instead of evicting one, which bounds memory
        // at the cost of refilling.
        if (m_texts.size() >= 256) m_texts.clear();
        return *m_texts.insert(bits, formatNumber(value, m_mask));
    }

  private:
    QString m_mask;
    QHash<quint64, QString> m_texts;
};

} // namespace

// The cache sits behind a shared_ptr, so every copy of the item's closure shares one cache with
// the item's fixed mask.
Item expression(QRectF rect, Formula formula, QString mask, Qt::Alignment alignment) {
    Item item;
    item.rect = rect;
    auto values = std::make_shared<FormattedValues>(std::move(mask));
    item.text = [formula, values](const ReportContext& c) { return values->text(formula(c)); };
    item.alignment = alignment;
    return item;
}

// The given closure is used unchanged, with no formatting or mask.
Item textExpression(QRectF rect, std::function<QString(const ReportContext&)> text, Qt::Alignment alignment) {
    Item item;
    item.rect = rect;
    item.text = std::move(text);
    item.alignment = alignment;
    return item;
}

// c.total always yields a number, so an empty or unknown total prints as a formatted zero, not an
// empty cell.
Item totalField(QRectF rect, QString total, QString mask, Qt::Alignment alignment) {
    Item item;
    item.rect = rect;
    item.text = [total, mask](const ReportContext& c) { return formatNumber(c.total(total), mask); };
    item.alignment = alignment;
    return item;
}

// For example, prefix "Page " on the third page prints "Page 3".
Item pageNumber(QRectF rect, QString prefix, Qt::Alignment alignment) {
    Item item;
    item.rect = rect;
    item.text = [prefix](const ReportContext& c) { return prefix + QString::number(c.pageNumber()); };
    item.alignment = alignment;
    return item;
}

// Prints 0 during the counting pass, and in every pass unless the report sets usesPageCount.
Item pageCount(QRectF rect, Qt::Alignment alignment) {
    Item item;
    item.rect = rect;
    item.text = [](const ReportContext& c) { return QString::number(c.pageCount()); };
    item.alignment = alignment;
    return item;
}

// printedAt is fixed for the whole run, so every page shows the same moment.
Item printDateTime(QRectF rect, QString format, Qt::Alignment alignment) {
    Item item;
    item.rect = rect;
    item.text = [format](const ReportContext& c) { return c.printedAt().toString(format); };
    item.alignment = alignment;
    return item;
}

// A zero-height rectangle from x1 to x2; its text closure is left empty.
Item rule(double y, double x1, double x2) {
    Item item;
    item.rect = QRectF(x1, y, x2 - x1, 0);
    item.rule = true;
    return item;
}

Band makeBand(BandKind kind, double height, QList<Item> items, const QString& group) {
    Band band;
    band.kind = kind;
    band.height = height;
    band.items = std::move(items);
    band.group = group;
    return band;
}

// An empty group gives report scope and a name gives group scope; page scope is never chosen here.
// A null when counts every row.
Total makeTotal(const QString& name, std::function<double(const ReportContext&)> value, const QString& group,
                std::function<bool(const ReportContext&)> when) {
    Total total;
    total.name = name;
    total.value = std::move(value);
    total.scope = group.isEmpty() ? TotalScope::Report : TotalScope::Group;
    total.group = group;
    total.when = std::move(when);
    return total;
}

// A zero denominator gives an empty optional, which prints as an empty cell rather than inf or
// nan.
std::optional<double> divide(double numerator, double denominator) {
    if (denominator == 0) return std::nullopt;
    return numerator / denominator;
}

// QPageSize gives portrait dimensions; landscape swaps them, so A4 becomes 297 × 210 mm.
QSizeF pageSizeMm(QPageLayout::Orientation orientation, const QPageSize& size) {
    const QSizeF portrait = size.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

QSizeF pageSizeMm(const ReportDefinition& report) {
    return pageSizeMm(report.orientation, report.pageSize);
}

// The reverse of pageSizeMm: wider than tall is taken as landscape and a square as portrait. Fuzzy
// matching lets a size near a standard paper be recognised; margins are zero because report
// positions already include theirs.
QPageLayout printLayout(const QSizeF& pageSizeMm) {
    const bool landscape = pageSizeMm.width() > pageSizeMm.height();
    const QPageSize paper(landscape ? pageSizeMm.transposed() : pageSizeMm, QPageSize::Millimeter, QString(),
                          QPageSize::FuzzyMatch);
    return QPageLayout(paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// ---- Fitting texts ------------------------------------------------------------------------------

namespace {

// Measuring at 1200 dpi keeps each pixel near 0.021 mm, so rounding to whole pixels barely changes
// widths.
constexpr double kMeasureDpi = 1200;
// Texts may shrink to 60% of their size, but not below kFloorPoints unless the font is smaller
// already.
constexpr double kFloorScale = 0.6;
constexpr double kFloorPoints = 5;

// Metrics of one font at the measuring resolution, with the advances of single characters kept: most
// cells are measured by adding them up, and only a text near its cell's width is shaped whole.
struct FontMeasure {
    // The font as given; the lookup in measureFor compares against it.
    QFont font;
    QFontMetricsF metrics;
    // At kMeasureDpi this is 25.4 / 1200 ≈ 0.0212 mm.
    double mmPerPixel;
    // -1 marks a character not yet measured.
    std::array<double, 256> latin1;
    // Advances of characters above Latin-1, measured on first use.
    QHash<char16_t, double> other;

    // Measured as the painters draw: without kerning and ligatures.
    FontMeasure(const QFont& f, const QPaintDevice* device)
        : font(f), metrics(unshaped(f), device), mmPerPixel(25.4 / device->logicalDpiX()) {
        latin1.fill(-1);
    }
    // Without shaping, widths add up character by character, as the painters draw them.
    static QFont unshaped(QFont f) {
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }
    // Each character is measured once per font and then served from latin1 or other.
    double advance(QChar c) {
        const char16_t u = c.unicode();
        double* slot = u < 256 ? &latin1[u] : nullptr;
        if (slot && *slot >= 0) return *slot;
        if (!slot) {
            const auto it = other.constFind(u);
            if (it != other.constEnd()) return *it;
        }
        const double mm = metrics.horizontalAdvance(c) * mmPerPixel;
        if (slot)
            *slot = mm;
        else
            other.insert(u, mm);
        return mm;
    }
    // A fast estimate: kerning is off, so this tracks the shaped width closely.
    double sumOfAdvances(const QString& text) {
        double sum = 0;
        for (const QChar c : text)
            sum += advance(c);
        return sum;
    }
    // The whole string is measured at once; this is the figure that decides a fit.
    double shaped(const QString& text) const { return metrics.horizontalAdvance(text) * mmPerPixel; }
};

// Reports use a handful of fonts; the last ones measured are kept per thread.
FontMeasure& measureFor(const QFont& font) {
    // Only the resolution of this image matters: 1200 / 0.0254 ≈ 47244 dots per metre on both
    // axes.
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        const int dotsPerMetre = int(std::lround(kMeasureDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    // Up to 32 fonts per thread, found by a linear scan on QFont equality; the oldest is dropped
    // to make room.
    thread_local std::vector<std::unique_ptr<FontMeasure>> fonts;
    for (auto& m : fonts)
        if (m->font == font) return *m;
    if (fonts.size() >= 32) fonts.erase(fonts.begin());
    fonts.push_back(std::make_unique<FontMeasure>(font, &device));
    return *fonts.back();
}

// Whether the text fits; most texts are well inside their cells and need no shaping.
bool fits(FontMeasure& m, const QString& text, double widthMm) {
    // If the summed advances are within 97% of the width, the text is taken to fit unshaped. For
    // example, a 30 mm cell allows 29.1 mm: a 29 mm sum fits at once and a 29.5 mm sum is shaped.
    if (m.sumOfAdvances(text) <= widthMm * 0.97) return true;
    return m.shaped(text) <= widthMm;
}

// A copy of the font at the given size; the original is left unchanged.
QFont withPointSize(const QFont& font, double points) {
    QFont f = font;
    f.setPointSizeF(points);
    return f;
}

} // namespace

// Always shaped, so it is exact but costs more than the sum of advances.
double textWidthMm(const QFont& font, const QString& text) {
    return measureFor(font).shaped(text);
}

// Digits must outnumber letters: "1.234,56" counts as a number and "Lote 12" does not.
bool isNumberText(const QString& text) {
    int digits = 0, letters = 0;
    for (const QChar c : text) {
        if (c.isDigit())
            ++digits;
        else if (c.isLetter())
            ++letters;
    }
    return digits > 0 && digits > letters;
}

// For example, 10 pt gives max(5, 6) = 6 pt, 7 pt gives 5 pt, and a 4 pt font stays at 4 pt.
double fontFloorPoints(const QFont& font) {
    const double size = font.pointSizeF();
    return std::min(size, std::max(kFloorPoints, size * kFloorScale));
}

// The font comes back unchanged for empty text, a non-positive width, a font that already fits, or
// a font sized in pixels, whose pointSizeF is -1.
QFont fittedFont(const QFont& font, const QString& text, double widthMm) {
    if (text.isEmpty() || widthMm <= 0 || fits(measureFor(font), text, widthMm)) return font;
    const double size = font.pointSizeF();
    if (size <= 0) return font;
    // Widths grow with the size; start from the proportional size, a tenth of a point at a time.
    const double width = textWidthMm(font, text);
    // Numbers may shrink to 1 pt because fittedText never cuts them; other text stops at the floor
    // and is cut instead.
    const double floor = isNumberText(text) ? 1.0 : fontFloorPoints(font);
    // For example, 10 pt text measuring 40 mm in a 30 mm cell starts at floor(10 × 30 / 40 × 10) /
    // 10 = 7.5 pt.
    double points = std::max(floor, std::floor(size * widthMm / width * 10) / 10);
    while (points > floor && textWidthMm(withPointSize(font, points), text) > widthMm)
        points = std::max(floor, std::round(points * 10 - 1) / 10);
    return withPointSize(font, points);
}

// Cuts a non-numeric text at the last grapheme boundary whose shaped prefix fits; the result is
// empty when even the first grapheme is too wide.
QString fittedText(const QFont& font, const QString& text, double widthMm) {
    if (text.isEmpty() || widthMm <= 0 || isNumberText(text)) return text;
    FontMeasure& m = measureFor(font);
    if (fits(m, text, widthMm)) return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    // Boundaries are graphemes, so a base letter and its accent, or a surrogate pair, are never
    // split; -1 at the end stops the loop.
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        if (m.shaped(text.left(end)) > widthMm) break;
        kept = end;
    }
    return text.left(kept);
}

// ---- Layout -------------------------------------------------------------------------------------

namespace {

// Count is kept next to the sum so that formulas can divide by totalCount.
struct Accumulator {
    double sum = 0;
    int count = 0;
};

// Also the ReportContext that items, totals and printWhen closures read while the layout runs.
class Layouter : public ReportContext {
  public:
    // m_fitsFonts follows the sink, so the counting pass never measures texts.
    Layouter(const ReportDefinition& report, PageSink& sink, int knownPageCount)
        : m_report(report), m_sink(sink), m_pageCount(knownPageCount),
          m_printedAt(report.printedAt.isValid() ? report.printedAt : QDateTime::currentDateTime()),
          m_fitsFonts(sink.drawsTexts()) {
        m_size = pageSizeMm(report);
        // Lowest point the page footers may reach; body bands must end above it minus the footer
        // height.
        m_bottom = m_size.height() - report.marginsMm.bottom();
        // Every page-footer band is counted, printWhen or not, so its space is held even on pages
        // where it hides.
        for (const Band& band : report.bands)
            if (band.kind == BandKind::PageFooter) m_footerHeight += band.height;
        // Total names are case-folded; of two that fold the same, the later one wins.
        for (qsizetype i = 0; i < report.totals.size(); ++i)
            m_totalIndex.insert(report.totals[i].name.toLower(), int(i));
        m_totals.resize(report.totals.size());
    }

    // Returns the number of pages. The first page starts before any row is read, so a report
    // without rows still gets its headers and summary.
    int run() {
        m_sink.begin(m_report);
        startPage();
        // With no row function, an empty source prints headers and summary only.
        std::unique_ptr<RowSource> rows = m_report.rows ? m_report.rows() : memoryRows({}, {});
        std::shared_ptr<const Row> previous;
        QVariantList previousKeys;
        while (rows->next()) {
            // Only group footers print a row after the next one is read; without groups the source's
            // own row is used as it stands (it stays on the last row once next() returns false).
            std::shared_ptr<const Row> current =
                m_report.groups.isEmpty() ? std::shared_ptr<const Row>(&rows->current(), [](const Row*) {})
                                          : keep(rows->current());
            // A group without a key function gives an invalid value for every row, so it opens
            // once and never breaks.
            QVariantList keys;
            for (const Group& group : m_report.groups)
                keys << (group.key ? group.key(*current) : QVariant());
            // For the first row every group opens (0). Later, keys [A,1] → [A,2] break from group
            // 1 only, and [A,2] → [B,2] break from 0, closing both groups.
            qsizetype firstBreak = previous ? m_report.groups.size() : 0;
            if (previous)
                for (qsizetype g = 0; g < keys.size(); ++g)
                    if (keys[g] != previousKeys[g]) {
                        firstBreak = g;
                        break;
                    }
            // Footers run innermost first, before m_row moves on, so each shows the last row of
            // its group.
            if (previous)
                for (qsizetype g = m_report.groups.size() - 1; g >= firstBreak; --g)
                    groupFooter(g);
            m_row = current;
            for (qsizetype g = firstBreak; g < m_report.groups.size(); ++g) {
                if (m_report.groups[g].newPage) {
                    // Set before the break, so the new page's header numbers it as the group's first.
                    m_groupFirstPage = m_bodyPrinted ? m_pageNumber + 1 : m_pageNumber;
                    if (m_bodyPrinted) newPage();
                }
                printBands(BandKind::GroupHeader, m_report.groups[g].name);
                // Counts the groups now open, so that startPage repeats their headers.
                m_openGroups = g + 1;
            }
            detail();
            previous = current;
            previousKeys = keys;
        }
        // After the last row every group closes, still seeing the last row.
        if (previous)
            for (qsizetype g = m_report.groups.size() - 1; g >= 0; --g)
                groupFooter(g);
        // The summary follows the last group footers, and the final page is handed over even when
        // it is nearly empty.
        printBands(BandKind::Summary);
        finishPage();
        m_sink.end();
        return m_pageNumber;
    }

    // ReportContext
    const Row& row() const override { return m_row ? *m_row : m_empty; }
    const Row* subRow() const override { return m_subRow; }
    // An unknown name sums to 0.
    double total(const QString& name) const override { return accumulator(name).sum; }
    int totalCount(const QString& name) const override { return accumulator(name).count; }
    int pageNumber() const override { return m_pageNumber; }
    int pageCount() const override { return m_pageCount; }
    // For example, a group that began on page 4 shows 3 on page 6.
    int groupPageNumber() const override { return m_pageNumber - m_groupFirstPage + 1; }
    QDateTime printedAt() const override { return m_printedAt; }
    // Parameter names are matched exactly first, then ignoring case.
    QVariant param(const QString& name) const override { return mapValue(m_report.params, name); }

  private:
    // Each spelling asked for is cached with its position, -1 included; a copy is returned, and an
    // unknown name gives an empty accumulator.
    Accumulator accumulator(const QString& name) const {
        auto it = m_totalLookup.constFind(name);
        if (it == m_totalLookup.constEnd())
            it = m_totalLookup.insert(name, m_totalIndex.value(name.toLower(), -1));
        return *it >= 0 ? m_totals[*it] : Accumulator{};
    }

    // The copy keeps the row alive while the source moves on, for group footers and sub-rows.
    std::shared_ptr<const Row> keep(const Row& row) {
        // Our own sources give value rows; another source's row is copied through its column list.
        if (const auto* own = dynamic_cast<const MemoryRow*>(&row)) return std::make_shared<MemoryRow>(*own);
        const QStringList columns = row.columns();
        QVariantList values;
        values.reserve(columns.size());
        for (const QString& c : columns)
            values << row.value(c);
        // The index is rebuilt only when the column list changes, so rows of one source share it.
        if (columns != m_lastColumns) {
            m_lastColumns = columns;
            m_index = makeIndex(columns);
        }
        return std::make_shared<MemoryRow>(m_index, std::move(values));
    }

    // Sub-rows are read to the end before the detail is laid out, because laying it out runs the
    // report's own closures.
    void detail() {
        std::vector<std::shared_ptr<const Row>> subRows;
        if (m_report.subRows) {
            // Read to the end before anything else runs on the connection.
            std::unique_ptr<RowSource> source = m_report.subRows(*m_row);
            while (source && source->next())
                subRows.push_back(keep(source->current()));
        }
        // linesPerPage counts detail rows only; sub-detail rows are not counted.
        if (m_report.linesPerPage > 0 && m_linesOnPage >= m_report.linesPerPage) newPage();
        // The page break comes before accumulation, so page totals count the row on the page where
        // it prints; accumulating before printing lets the row's own bands show totals that
        // already include it.
        fitBands(BandKind::Detail);
        accumulate(false);
        printBands(BandKind::Detail);
        ++m_linesOnPage;
        // Each sub-row fits separately, so one row's sub-rows can spread over several pages.
        for (const auto& sub : subRows) {
            m_subRow = sub.get();
            fitBands(BandKind::SubDetail);
            accumulate(true);
            printBands(BandKind::SubDetail);
        }
        m_subRow = nullptr;
    }

    // The footer prints before that group's totals reset, so it shows the group's sums; totals are
    // reset by group name.
    void groupFooter(qsizetype g) {
        const QString& name = m_report.groups[g].name;
        printBands(BandKind::GroupFooter, name);
        // Groups g and inward are now closed, so page headers no longer repeat them.
        m_openGroups = g;
        for (qsizetype i = 0; i < m_report.totals.size(); ++i)
            if (m_report.totals[i].scope == TotalScope::Group && m_report.totals[i].group == name)
                m_totals[i] = {};
    }

    // Sub-detail totals are added once per sub-row and the others once per detail row; a total
    // without a value closure adds 0 but still counts.
    void accumulate(bool subDetail) {
        for (qsizetype i = 0; i < m_report.totals.size(); ++i) {
            const Total& total = m_report.totals[i];
            if (total.onSubDetail != subDetail) continue;
            if (total.when && !total.when(*this)) continue;
            Accumulator& a = m_totals[i];
            a.sum += total.value ? total.value(*this) : 0;
            ++a.count;
        }
    }

    // An empty group matches bands of every group, so group bands are always printed with their
    // group's name.
    bool shows(const Band& band, BandKind kind, const QString& group) const {
        return band.kind == kind && (group.isEmpty() || band.group == group) &&
               (!band.printWhen || band.printWhen(*this));
    }

    // Moves to a new page when the bands of a row would not fit, so page totals count the row where
    // it is printed.
    void fitBands(BandKind kind) {
        // printWhen is evaluated before the row is accumulated, which may differ from its value
        // when printing.
        double height = 0;
        for (const Band& band : m_report.bands)
            if (shows(band, kind, {})) height += band.height;
        // Breaks only after body has printed on the page, so a row taller than any page prints
        // anyway instead of breaking forever.
        if (m_y + height > m_bottom - m_footerHeight && m_bodyPrinted) newPage();
    }

    void printBands(BandKind kind, const QString& group = {}) {
        for (const Band& band : m_report.bands)
            if (shows(band, kind, group)) printBand(band);
    }

    // Page headers, column headers and page footers never cause a break and do not count as body.
    void printBand(const Band& band) {
        const bool body = band.kind != BandKind::PageHeader && band.kind != BandKind::ColumnHeader &&
                          band.kind != BandKind::PageFooter;
        if (body && m_y + band.height > m_bottom - m_footerHeight && m_bodyPrinted) newPage();
        place(band, m_y);
        m_y += band.height;
        if (body) m_bodyPrinted = true;
    }

    // Items are moved by the left margin and the band's top; the top margin is already in m_y.
    void place(const Band& band, double top) {
        const double left = m_report.marginsMm.left();
        for (const Item& item : band.items) {
            if (item.printWhen && !item.printWhen(*this)) continue;
            PageItem out;
            out.rect = item.rect.translated(left, top);
            out.alignment = item.alignment;
            out.rule = item.rule;
            // The item's own font is used only if it sets some attribute; otherwise the report's
            // font.
            out.font = item.font.resolveMask() ? item.font : m_report.font;
            if (item.bold) out.font.setBold(true);
            if (!item.rule && item.text) {
                out.text = item.text(*this);
                // Each text gets its own fitted font, so cells of one band may differ in size.
                if (m_fitsFonts) out.font = fittedFont(out.font, out.text, out.rect.width());
            }
            m_page.items.append(std::move(out));
        }
    }

    // Page-scoped totals reset here, so each page sums only its own rows.
    void startPage() {
        ++m_pageNumber;
        // A fresh page of the report's size with no items.
        m_page = Page{m_size, {}};
        m_y = m_report.marginsMm.top();
        m_bodyPrinted = false;
        m_linesOnPage = 0;
        for (qsizetype i = 0; i < m_report.totals.size(); ++i)
            if (m_report.totals[i].scope == TotalScope::Page) m_totals[i] = {};
        printBands(BandKind::PageHeader);
        printBands(BandKind::ColumnHeader);
        // A group that runs onto this page is named again above its rows. These headers do not count
        // as the page's body, so a row too tall for any page cannot break page after page.
        for (qsizetype g = 0; g < m_openGroups; ++g) {
            // Only groups marked repeatHeader are named again.
            if (!m_report.groups[g].repeatHeader) continue;
            for (const Band& band : m_report.bands)
                if (shows(band, BandKind::GroupHeader, m_report.groups[g].name)) {
                    place(band, m_y);
                    m_y += band.height;
                }
        }
    }

    // Footers sit at a fixed distance from the bottom, whatever height the body reached.
    void finishPage() {
        double y = m_bottom - m_footerHeight;
        for (const Band& band : m_report.bands)
            if (shows(band, BandKind::PageFooter, {})) {
                place(band, y);
                y += band.height;
            }
        m_sink.page(m_page);
        // The sink has had the page; clearing the items keeps memory flat over many pages.
        m_page.items.clear();
    }

    void newPage() {
        finishPage();
        startPage();
    }

    const ReportDefinition& m_report;
    PageSink& m_sink;
    int m_pageCount;
    QDateTime m_printedAt;
    bool m_fitsFonts;
    QSizeF m_size;
    double m_bottom = 0, m_footerHeight = 0, m_y = 0;
    bool m_bodyPrinted = false;
    qsizetype m_openGroups = 0; // outer groups whose header has printed and footer not yet
    int m_pageNumber = 0;
    int m_groupFirstPage = 1; // where the group that starts pages began
    int m_linesOnPage = 0;    // detail rows printed on this page
    Page m_page;
    std::vector<Accumulator> m_totals;         // in the order of the report's totals
    QHash<QString, int> m_totalIndex;          // lower-case name -> position
    mutable QHash<QString, int> m_totalLookup; // spellings asked for -> position
    std::shared_ptr<const Row> m_row;
    const Row* m_subRow = nullptr;
    EmptyRow m_empty;
    QStringList m_lastColumns;
    std::shared_ptr<const ColumnIndex> m_index;
};

// Discards every page and reports that it draws no text, so the counting pass skips fitting.
class CountingSink : public PageSink {
  public:
    void page(const Page&) override {}
    bool drawsTexts() const override { return false; }
};

} // namespace

// With usesPageCount the layout runs twice: first to count pages with a count of 0, then with the
// real count. Each pass calls report.rows again, so the rows are read twice.
int layOut(const ReportDefinition& report, PageSink& sink) {
    int pageCount = 0;
    if (report.usesPageCount) {
        CountingSink counter;
        pageCount = Layouter(report, counter, 0).run();
    }
    return Layouter(report, sink, pageCount).run();
}

} // namespace brasalis::reports
