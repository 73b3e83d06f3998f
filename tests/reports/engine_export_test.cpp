// Exports of laid-out pages: the printed texts in page order as text, HTML and CSV; PDF; prepared
// reports saved and loaded back.
#include "data/database.h"
#include "reports/engine/export.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace brasalis::reports;

namespace {

QString readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Two pages; items deliberately out of x order, one cell with a comma and a quote.
ReportDefinition twoPages() {
    ReportDefinition r;
    r.title = "Teste";
    r.rows = [] { return memoryRows({"g", "name", "v"}, {{1, "Ana \"A\"", 1.5}, {2, "Açaí <b>", 1234.5}}); };
    Group group;
    group.name = "g";
    group.key = [](const Row& row) { return row.value("g"); };
    group.newPage = true;
    r.groups << group;
    Band detail;
    detail.items << field({40, 0, 30, 5}, "v", "#,##0.00") << field({0, 0, 30, 5}, "name") << rule(5, 0, 70);
    Band header;
    header.kind = BandKind::PageHeader;
    header.items << pageNumber({0, 0, 30, 5}, "PAG: ");
    r.bands << header << detail;
    return r;
}

TEST(EngineExportTest, TextFormatsWriteThePrintedLinesInPageOrder) {
    QTemporaryDir dir;
    struct Case {
        ExportFormat format;
        QString file;
        QStringList expected; // pieces that appear in this order
    };
    const Case cases[] = {
        {ExportFormat::Csv,
         "r.csv",
         {"PAG: 1\r\n", "\"Ana \"\"A\"\"\",\"1,50\"\r\n", "PAG: 2\r\n", "Açaí <b>,\"1.234,50\"\r\n"}},
        {ExportFormat::Text,
         "r.txt",
         {"              PAG: 1\n", "Ana \"A\"                    1,50\n", "\f", "              PAG: 2\n",
          "Açaí <b>                   1.234,50\n"}},
        {ExportFormat::Html,
         "r.html",
         {"<meta charset=\"utf-8\">", "<tr><td>PAG: 1</td></tr>",
          "<tr><td>Ana &quot;A&quot;</td><td>1,50</td></tr>", "</table>",
          "<tr><td>Açaí &lt;b&gt;</td><td>1.234,50</td></tr>"}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.file);
        EXPECT_EQ(exportReport(twoPages(), c.format, path), 2);
        const QString content = readAll(path);
        qsizetype at = 0;
        for (const QString& piece : c.expected) {
            const qsizetype found = content.indexOf(piece, at);
            EXPECT_GE(found, 0) << c.file.toStdString() << ": " << piece.toStdString() << "\n"
                                << content.toStdString();
            if (found >= 0) at = found + piece.size();
        }
    }
}

// A one-column report of the texts given, one detail line each.
ReportDefinition textsReport(const QStringList& texts) {
    ReportDefinition r;
    r.title = "Teste";
    QList<QVariantList> rows;
    for (const QString& text : texts)
        rows << QVariantList{text};
    r.rows = [rows] { return memoryRows({"name"}, rows); };
    Band detail;
    detail.items << field({0, 0, 60, 5}, "name");
    r.bands << detail;
    return r;
}

// Stored texts with NUL, ESC or line breaks reach no export as such: each is a blank, and a text keeps
// its one line (row, record).
TEST(EngineExportTest, ControlCharactersInTextsBecomeBlanks) {
    QTemporaryDir dir;
    const QStringList texts{QString("A") + QChar(0) + "B",
                            "C\x1b"
                            "E\x0c"
                            "F",
                            "D\r\nE\tF", QString("G") + QChar(0x85) + QChar(0x9b) + "H"};
    const QStringList shown{"A B", "C E F", "D  E F", "G  H"};
    for (const ExportFormat format : {ExportFormat::Text, ExportFormat::Html, ExportFormat::Csv}) {
        const QString path = dir.filePath("r");
        exportReport(textsReport(texts), format, path);
        const QString content = readAll(path);
        SCOPED_TRACE(content.toStdString());
        for (const QChar c : content)
            if (c != u'\n' && c != u'\r' && c != u'\f')
                EXPECT_FALSE(c < u' ' || (c >= u'\x7f' && c < u'\xa0'));
        for (const QString& text : shown)
            EXPECT_TRUE(content.contains(text + (format == ExportFormat::Html ? "</td>" : "\n")) ||
                        content.contains(text + "\r\n"))
                << text.toStdString();
    }
    exportReport(textsReport(texts), ExportFormat::Csv, dir.filePath("r.csv"));
    EXPECT_EQ(readAll(dir.filePath("r.csv")), "A B\r\nC E F\r\nD  E F\r\nG  H\r\n");
}

// A cell a spreadsheet would run as a formula is written as text, with an apostrophe before it inside
// its quotes; amounts keep their sign and stay numbers.
TEST(EngineExportTest, CsvCellsThatLookLikeFormulasAreText) {
    const struct {
        QString text;
        QString cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"+SOMA(A1:A9)", "\"'+SOMA(A1:A9)\""},
        {"-2+3+cmd|' /C calc'!A0", "\"'-2+3+cmd|' /C calc'!A0\""},
        {"@SUM(1,1)", "\"'@SUM(1,1)\""},
        {"-", "\"'-\""},
        {"=1,5", "\"'=1,5\""},
        {"-1.234,50", "\"-1.234,50\""},
        {"-12", "-12"},
        {"+3", "+3"},
        {"-0,50%", "\"-0,50%\""},
        {"Ana - filha", "Ana - filha"},
        {" =1+1", "\" =1+1\""},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath("r.csv");
        exportReport(textsReport({c.text}), ExportFormat::Csv, path);
        EXPECT_EQ(readAll(path), c.cell + "\r\n") << c.text.toStdString();
    }
}

// The plain text keeps the printed columns: a value stays under its heading when cells before it are
// empty, and a text too wide for its cell never covers its neighbour.
TEST(EngineExportTest, TextLinesKeepTheColumnsOfTheirCells) {
    constexpr double kMargin = 10;
    const auto cell = [](int column, int width, double top, QString text,
                         Qt::Alignment alignment = Qt::AlignLeft) {
        PageItem item;
        item.rect = QRectF(kMargin + column * kTextPitchMm, top, width * kTextPitchMm, 4);
        item.text = std::move(text);
        item.alignment = alignment | Qt::AlignVCenter;
        return item;
    };
    const struct {
        QList<PageItem> cells; // of one line
        QString expected;
    } cases[] = {
        {{cell(0, 10, 0, "12"), cell(10, 8, 0, ""), cell(18, 10, 0, "50,50", Qt::AlignRight)},
         "12                     50,50"},
        {{cell(0, 10, 0, "12"), cell(10, 8, 0, "7"), cell(18, 10, 0, "50,50", Qt::AlignRight)},
         "12        7            50,50"},
        {{cell(0, 10, 0, "ab", Qt::AlignHCenter)}, "    ab"},
        // Leading blanks of an aligned amount are kept, trailing ones of the line are not; texts
        // that touch in print are still parted by a blank.
        {{cell(0, 6, 0, "  7", Qt::AlignRight), cell(6, 6, 0, "x  ")}, "     7 x"},
        {{cell(0, 5, 0, "ABCDEFGHIJKL"), cell(5, 5, 0, "9", Qt::AlignRight)}, "ABCDEFGHIJKL 9"},
        {{cell(4, 8, 0, "Cotista"), cell(12, 8, 0.3, "JOAO")}, "    Cotista JOAO"},
    };
    for (const auto& c : cases) {
        Page page;
        page.sizeMm = pageSizeMm(QPageLayout::Portrait);
        page.items = c.cells;
        PageItem margin;
        margin.rect = QRectF(kMargin, 20, 50, 0);
        margin.rule = true;
        page.items << margin;
        EXPECT_EQ(textLines(page), QStringList{c.expected});
    }
}

// What a PDF reader gets back from an exported file: each object found where the cross-reference
// table puts it, and the texts each page shows, read through the fonts' character maps.
struct PdfContent {
    std::vector<int> misplacedObjects;  // by number; -1: no cross-reference table at startxref
    std::vector<std::string> pageTexts; // per page, its texts sorted and joined by " | "
    std::vector<int> pageFills;         // per page, the paths it fills
};

PdfContent readPdf(const QByteArray& pdf) {
    PdfContent out;
    const qsizetype start = pdf.lastIndexOf("startxref\n");
    qsizetype at = pdf.mid(start + 10).split('\n').value(0).toLongLong();
    if (start < 0 || !pdf.mid(at).startsWith("xref\n0 ")) {
        out.misplacedObjects.push_back(-1);
        return out;
    }
    const qsizetype range = at + 5; // "0 N": the table's first object and its size
    const qsizetype entries = pdf.indexOf('\n', range) + 1;
    const int count = pdf.mid(range, entries - range).trimmed().split(' ').value(1).toInt();
    at = entries + 20; // past the free entry of object 0
    for (int id = 1; id < count; ++id, at += 20) {
        const qint64 offset = pdf.mid(at, 10).toLongLong();
        if (!pdf.mid(offset).startsWith(QByteArray::number(id) + " 0 obj"))
            out.misplacedObjects.push_back(id);
    }
    // Every stream, inflated, in file order (pages are written in page order).
    QList<QByteArray> streams;
    for (qsizetype s = pdf.indexOf(">>\nstream\n"); s >= 0; s = pdf.indexOf(">>\nstream\n", s)) {
        const qsizetype begin = s + 10, end = pdf.indexOf("\nendstream", begin);
        const QByteArray data = pdf.mid(begin, end - begin);
        QByteArray sized(4, '\0');
        qToBigEndian<quint32>(quint32(data.size() * 50 + 1024), sized.data());
        streams << qUncompress(sized + data);
        s = end;
    }
    QHash<QByteArray, QString> characters; // glyph (4 hex digits) -> text
    static const QRegularExpression pair("<([0-9A-F]{4})><([0-9A-F]+)>");
    for (const QByteArray& s : streams)
        if (s.contains("beginbfchar"))
            for (const auto& m : pair.globalMatch(QString::fromLatin1(s))) {
                QString text;
                for (qsizetype i = 0; i + 4 <= m.captured(2).size(); i += 4)
                    text += QChar(m.captured(2).mid(i, 4).toUShort(nullptr, 16));
                characters.insert(m.captured(1).toLatin1(), text);
            }
    // Each text is a literal string of two-byte glyph codes, with its escapes.
    static const QRegularExpression shown(R"(\(((?:\\.|[^\\)])*)\)Tj)");
    for (const QByteArray& s : streams) {
        if (!s.contains("BT\n")) continue;
        QStringList texts;
        for (const auto& m : shown.globalMatch(QString::fromLatin1(s))) {
            QByteArray codes;
            const QString escaped = m.captured(1);
            for (qsizetype i = 0; i < escaped.size(); ++i) {
                QChar c = escaped[i];
                if (c == u'\\' && ++i < escaped.size()) c = escaped[i] == u'r' ? QChar(u'\r') : escaped[i];
                codes += char(c.unicode());
            }
            QString text;
            for (qsizetype i = 0; i + 2 <= codes.size(); i += 2)
                text += characters.value(codes.mid(i, 2).toHex().toUpper(), "?");
            texts << text;
        }
        texts.sort();
        out.pageTexts.push_back(texts.join(" | ").toStdString());
        out.pageFills.push_back(int(s.count("\nf\n")));
    }
    return out;
}

// The pages exported to PDF, read back.
PdfContent exportedPdf(const QList<Page>& pages) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    exportPages(pages, ExportFormat::Pdf, path);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return readPdf(file.readAll());
}

TEST(EngineExportTest, PdfShowsEveryTextOfItsPages) {
    PageCollector pages;
    layOut(twoPages(), pages);
    const PdfContent pdf = exportedPdf(pages.pages);
    EXPECT_EQ(pdf.misplacedObjects, std::vector<int>());
    EXPECT_EQ(pdf.pageTexts,
              (std::vector<std::string>{"1,50 | Ana \"A\" | PAG: 1", "1.234,50 | Açaí <b> | PAG: 2"}));
}

// A face whose outlines cannot be embedded (a CFF font) would give a PDF without text: the export is
// refused with a message and leaves no file.
TEST(EngineExportTest, PdfRefusesAFaceItCannotEmbed) {
    const QFont cff("Nimbus Sans", 10);
    const QRawFont raw = QRawFont::fromFont(cff);
    ASSERT_TRUE(raw.isValid() && raw.fontTable("glyf").isEmpty())
        << "fonts-urw-base35 (scripts/setup) gives the CFF face";
    Page page;
    page.sizeMm = pageSizeMm(QPageLayout::Portrait);
    PageItem item;
    item.rect = QRectF(10, 10, 50, 6);
    item.text = "12,50";
    item.font = cff;
    item.alignment = Qt::AlignRight | Qt::AlignVCenter;
    page.items << item;
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    try {
        exportPages({page}, ExportFormat::Pdf, path);
        ADD_FAILURE() << "a PDF was written";
    } catch (const brasalis::data::DataError& e) {
        EXPECT_EQ(e.message(),
                  "Não foi possível gerar o PDF: a fonte \"Nimbus Sans\" não é TrueType e não pode "
                  "ser incorporada ao arquivo");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
}

TEST(EngineExportTest, PdfAndPreparedReportRoundTrip) {
    QTemporaryDir dir;
    PageCollector pages;
    layOut(twoPages(), pages);

    const QString pdf = dir.filePath("r.pdf");
    exportPages(pages.pages, ExportFormat::Pdf, pdf);
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF"));

    const QString prepared = dir.filePath("r.qrp");
    savePrepared(pages.pages, prepared);
    const QList<Page> loaded = loadPrepared(prepared);
    ASSERT_EQ(loaded.size(), pages.pages.size());
    for (qsizetype p = 0; p < loaded.size(); ++p) {
        EXPECT_EQ(loaded[p].sizeMm, pages.pages[p].sizeMm);
        EXPECT_EQ(printedLines(loaded[p]), printedLines(pages.pages[p]));
        ASSERT_EQ(loaded[p].items.size(), pages.pages[p].items.size());
        for (qsizetype i = 0; i < loaded[p].items.size(); ++i) {
            EXPECT_EQ(loaded[p].items[i].rect, pages.pages[p].items[i].rect);
            EXPECT_EQ(loaded[p].items[i].font, pages.pages[p].items[i].font);
            EXPECT_EQ(loaded[p].items[i].rule, pages.pages[p].items[i].rule);
        }
    }
}

TEST(EngineExportTest, FailuresAreMessages) {
    QTemporaryDir dir;
    const QString notAReport = dir.filePath("x.qrp");
    QFile file(notAReport);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("texto qualquer");
    file.close();
    EXPECT_THROW(loadPrepared(notAReport), brasalis::data::DataError);
    EXPECT_THROW(exportReport(twoPages(), ExportFormat::Csv, dir.filePath("missing/folder/r.csv")),
                 brasalis::data::DataError);
}

// The preview's save and export refuse the installation's files as the command line does, leaving
// them untouched.
TEST(EngineExportTest, InstallationFilesAreNeverReplaced) {
    QTemporaryDir dir;
    const QByteArray database = QByteArray("SQLite format 3\0", 16) + QByteArray(100, 'd');
    const QByteArray settings = "[Empresa]\n1=TESTE\n";
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("empresa.db", database);
    write("Carvao.INI", settings);
    PageCollector pages;
    layOut(twoPages(), pages);
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {"empresa.db", "é um banco de dados"},
        {"empresa.db-wal", "pertence ao banco de dados"},
        {"empresa.db-shm", "pertence ao banco de dados"},
        {"carvao.ini", "Carvao.INI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        for (const auto& save :
             {std::function<void()>([&] { savePrepared(pages.pages, dir.filePath(c.name)); }),
              std::function<void()>(
                  [&] { exportPages(pages.pages, ExportFormat::Html, dir.filePath(c.name)); })}) {
            try {
                save();
                ADD_FAILURE() << "written";
            } catch (const brasalis::data::DataError& e) {
                EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
            }
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"Carvao.INI", "empresa.db"}));
    QFile kept(dir.filePath("empresa.db"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), database);
}

} // namespace
