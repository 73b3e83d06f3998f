#include "reports/engine/export.h"

#include "common/textencoding.h"
#include "data/database.h"
#include "reports/engine/outputfile.h"
#include "reports/engine/pdfwriter.h"

#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QStringConverter>
#include <QTextStream>
#include <algorithm>
#include <map>

namespace brasalis::reports {

std::optional<ExportFormat> exportFormatFromName(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == "txt" || n == "text") return ExportFormat::Text;
    if (n == "html" || n == "htm") return ExportFormat::Html;
    if (n == "csv") return ExportFormat::Csv;
    if (n == "pdf") return ExportFormat::Pdf;
    return std::nullopt;
}

namespace {

// The items of each printed line (items whose tops lie within half a millimetre), ordered by x;
// lines without any text are left out.
QList<QList<const PageItem*>> itemLines(const Page& page) {
    std::vector<const PageItem*> items;
    for (const PageItem& item : page.items)
        if (!item.rule) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const PageItem* a, const PageItem* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5) return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QList<QList<const PageItem*>> lines;
    double top = -1e9;
    bool anyText = false;
    for (const PageItem* item : items) {
        if (lines.isEmpty() || std::abs(item->rect.top() - top) > 0.5) {
            if (!lines.isEmpty() && !anyText) lines.removeLast();
            lines.append(QList<const PageItem*>());
            top = item->rect.top();
            anyText = false;
        }
        lines.last() << item;
        anyText = anyText || !item->text.trimmed().isEmpty();
    }
    if (!lines.isEmpty() && !anyText) lines.removeLast();
    return lines;
}

} // namespace

QList<QStringList> printedLines(const Page& page) {
    QList<QStringList> lines;
    for (const QList<const PageItem*>& items : itemLines(page)) {
        QStringList texts;
        for (const PageItem* item : items)
            texts << item->text;
        lines << texts;
    }
    return lines;
}

namespace {

// Each text at the column of its cell, left, right or centred in it as printed; columns count from
// the page's leftmost item, so the margin is not written.
QString textLine(const QList<const PageItem*>& items, double marginMm) {
    QString line;
    for (const PageItem* item : items) {
        const QString text = common::blankControls(item->text);
        qsizetype lead = 0;
        while (lead < text.size() && text.at(lead).isSpace())
            ++lead;
        if (lead == text.size()) continue; // an empty cell stays blank
        const QString shown = text.mid(lead).trimmed();
        const qsizetype left = qRound((item->rect.left() - marginMm) / kTextPitchMm);
        const qsizetype right = qRound((item->rect.right() - marginMm) / kTextPitchMm);
        qsizetype start = left;
        if (item->alignment & Qt::AlignRight)
            start = right - text.size();
        else if (item->alignment & Qt::AlignHCenter)
            start = left + (right - left - text.size()) / 2;
        start += lead;
        // A text that does not fit its cell moves right rather than cover the one before it.
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1) == u' ')
            --end;
        start = std::max(start, end > 0 ? end + 1 : qsizetype(0));
        line.truncate(end);
        line += QString(start - end, u' ') + shown;
    }
    return line;
}

} // namespace

QStringList textLines(const Page& page) {
    double margin = page.sizeMm.width();
    for (const PageItem& item : page.items)
        margin = std::min(margin, item.rect.left());
    QStringList lines;
    for (const QList<const PageItem*>& items : itemLines(page))
        lines << textLine(items, std::max(0.0, margin));
    return lines;
}

namespace {

void paintPage(QPainter& painter, const Page& page, double dotsPerMm) {
    // Device coordinates rather than a scaled painter, so fonts are hinted at their real size.
    painter.save();
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1.0, 0.2 * dotsPerMm));
    painter.setPen(pen);
    const double fontScale = dotsPerMm * 25.4 / painter.device()->logicalDpiY();
    auto scaled = [dotsPerMm](const QRectF& r) {
        return QRectF(r.left() * dotsPerMm, r.top() * dotsPerMm, r.width() * dotsPerMm,
                      r.height() * dotsPerMm);
    };
    QFont lastFont;
    bool hasFont = false;
    for (const PageItem& item : page.items) {
        const QRectF rect = scaled(item.rect);
        if (item.rule) {
            painter.drawLine(rect.topLeft(), rect.topRight());
            continue;
        }
        if (item.text.isEmpty()) continue;
        // Most items share a font; setting it again costs a font look-up per item.
        if (!hasFont || !(item.font == lastFont)) {
            lastFont = item.font;
            hasFont = true;
            QFont font = item.font;
            font.setPointSizeF(font.pointSizeF() * fontScale);
            // Latin cells need no kerning or ligatures; leaving them out spares most of the shaping
            // of each cell, and the layout measured the texts the same way.
            font.setStyleStrategy(QFont::PreferNoShaping);
            painter.setFont(font);
        }
        // The layout sized the font so the text fits, or cut it here at a character boundary;
        // clipping would only shave the edge of a glyph hinted a little wider on this device.
        painter.drawText(rect, int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip,
                         fittedText(item.font, item.text, item.rect.width()));
    }
    painter.restore();
}

// The printed texts in page order: one line of the page is one line, row or record.
class TextSink : public PageSink {
  public:
    TextSink(ExportFormat format, const QString& path) : m_format(format), m_file(path) {
        m_out.setDevice(&m_file);
        m_out.setEncoding(QStringConverter::Utf8);
    }
    void begin(const ReportDefinition& report) override {
        if (m_format == ExportFormat::Html)
            m_out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>"
                  << common::blankControls(report.title).toHtmlEscaped() << "</title></head><body>\n";
    }
    void page(const Page& page) override {
        switch (m_format) {
        case ExportFormat::Html:
            m_out << "<table class=\"page\">\n";
            for (const QList<const PageItem*>& line : itemLines(page)) {
                m_out << "<tr>";
                for (const PageItem* item : line)
                    m_out << "<td>" << common::blankControls(item->text).toHtmlEscaped() << "</td>";
                m_out << "</tr>\n";
            }
            m_out << "</table>\n<hr>\n";
            break;
        case ExportFormat::Csv:
            // A line is assembled whole and handed to the stream once.
            for (const QList<const PageItem*>& line : itemLines(page)) {
                m_line.truncate(0); // keeps its room
                for (qsizetype i = 0; i < line.size(); ++i) {
                    if (i > 0) m_line += u',';
                    appendCsvField(m_line, common::blankControls(line.at(i)->text));
                }
                m_line += u"\r\n";
                m_out << m_line;
            }
            break;
        default:
            for (const QString& line : textLines(page))
                m_out << line << "\n";
            m_out << "\f\n";
            break;
        }
        m_file.check();
    }
    bool drawsTexts() const override { return false; }
    void end() override {
        if (m_format == ExportFormat::Html) m_out << "</body></html>\n";
        m_out.flush();
        m_file.commit();
    }

  private:
    // Quoted only when a comma, quote or edge blank would change the field. A text a spreadsheet would
    // take for a formula (=, +, - or @ first, and not a number) is quoted with an apostrophe before it,
    // so it shows as the text printed.
    static void appendCsvField(QString& line, const QString& text) {
        const bool formula = looksLikeFormula(text);
        bool quoted = formula || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
        bool quotes = false;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u',') quoted = true;
            if (u == u'"') quotes = quoted = true;
        }
        if (!quoted) {
            line += text;
            return;
        }
        line += u'"';
        if (formula) line += u'\'';
        line += quotes ? QString(text).replace(u'"', QStringLiteral("\"\"")) : text;
        line += u'"';
    }

    static bool looksLikeFormula(const QString& text) {
        if (text.isEmpty()) return false;
        const char16_t first = text.front().unicode();
        if (first != u'=' && first != u'+' && first != u'-' && first != u'@') return false;
        // Amounts as printed: "-1.234,50", "+3", "-12,5%".
        static const QRegularExpression number(QStringLiteral("^[+-][0-9.,]*[0-9][0-9.,]*%?$"));
        return !number.match(text).hasMatch();
    }

    ExportFormat m_format;
    OutputFile m_file;
    QTextStream m_out;
    QString m_line;
};

class PdfSink : public PageSink {
  public:
    PdfSink(const QString& path, const platform::Clock& clock) : m_file(path), m_writer(m_file, clock) {}
    void page(const Page& page) override {
        m_writer.page(page);
        m_file.check();
    }
    void end() override {
        m_writer.finish();
        m_file.commit();
    }

  private:
    OutputFile m_file;
    PdfPageWriter m_writer;
};

std::unique_ptr<PageSink> sinkFor(ExportFormat format, const QString& path, const platform::Clock& clock) {
    if (format == ExportFormat::Pdf) return std::make_unique<PdfSink>(path, clock);
    return std::make_unique<TextSink>(format, path);
}

constexpr quint32 kPreparedMagic = 0x42525052; // "BRPR"
constexpr quint16 kPreparedVersion = 1;

} // namespace

void paintPageOn(QPainter& painter, const Page& page, double dotsPerMm) {
    paintPage(painter, page, dotsPerMm);
}

int exportReport(const ReportDefinition& report, ExportFormat format, const QString& path,
                 const platform::Clock& clock) {
    std::unique_ptr<PageSink> sink = sinkFor(format, path, clock);
    return layOut(report, *sink);
}

void exportPages(const QList<Page>& pages, ExportFormat format, const QString& path,
                 const platform::Clock& clock) {
    std::unique_ptr<PageSink> sink = sinkFor(format, path, clock);
    ReportDefinition none;
    sink->begin(none);
    for (const Page& page : pages)
        sink->page(page);
    sink->end();
}

QDataStream& operator<<(QDataStream& out, const PageItem& item) {
    return out << item.rect << item.text << int(item.alignment) << item.font << item.rule;
}

QDataStream& operator>>(QDataStream& in, PageItem& item) {
    int alignment = 0;
    in >> item.rect >> item.text >> alignment >> item.font >> item.rule;
    item.alignment = Qt::Alignment(alignment);
    return in;
}

void savePrepared(const QList<Page>& pages, const QString& path) {
    OutputFile file(path);
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    out << kPreparedMagic << kPreparedVersion << qint32(pages.size());
    for (const Page& page : pages) {
        out << page.sizeMm << qint32(page.items.size());
        for (const PageItem& item : page.items)
            out << item;
    }
    file.check();
    file.commit();
}

QList<Page> loadPrepared(const QString& path) {
    const QString invalid = QString("O arquivo %1 não é um relatório preparado válido").arg(path);
    // A database the program has open is not read beside SQLite: closing the file would drop its locks.
    if (data::openedDatabaseOf(path)) throw data::DataError(invalid);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw data::DataError(QString("Não foi possível abrir o arquivo %1").arg(path));
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    qint32 count = 0;
    in >> magic >> version >> count;
    if (magic != kPreparedMagic || version != kPreparedVersion || count < 0) throw data::DataError(invalid);
    QList<Page> pages;
    for (qint32 p = 0; p < count && in.status() == QDataStream::Ok; ++p) {
        Page page;
        qint32 items = 0;
        in >> page.sizeMm >> items;
        if (items < 0) throw data::DataError(invalid);
        for (qint32 i = 0; i < items && in.status() == QDataStream::Ok; ++i) {
            PageItem item;
            in >> item;
            page.items.append(item);
        }
        pages.append(page);
    }
    if (in.status() != QDataStream::Ok) throw data::DataError(invalid);
    return pages;
}

} // namespace brasalis::reports
