/*
 * Writes laid-out report pages as a PDF 1.4 file, object by object, straight onto a device. Each
 * page becomes one compressed content stream of rules and texts whose glyphs come from TrueType
 * faces that are embedded later. PdfPageWriter forwards to Private, which records the byte offset
 * of every object it writes so that finish can emit the cross-reference table. Each page notes in
 * Font::used the glyphs it drew. Only finish embeds each face any page referenced, as a Type 0
 * font with a glyph subset, widths and a ToUnicode map. Calls go page for each page, then finish
 * once.
 */
#include "reports/engine/pdfwriter.h"

#include "data/database.h"

#include <QDateTime>
#include <QHash>
#include <QPageSize>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace brasalis::reports {

namespace {

// 72 points per inch over 25.4 mm per inch gives about 2.835 points per millimetre; every page
// position in millimetres is multiplied by it.
constexpr double kPointsPerMm = 72 / 25.4;
// Rules are 0.2 mm wide with square ends, as QPainter's default pen draws them on paper.
constexpr double kRuleWidthMm = 0.2;
// Advances and metrics are read at this size: thousandths of an em, the unit of PDF font widths.
constexpr int kEm = 1000;

// A number with at most two decimals and no trailing zeros: a hundredth of a point is far below
// what paper shows, and the page streams stay short.
template <typename Bytes> void appendNumber(Bytes& out, double value) {
    // Rounds to hundredths first. Example: the rule width, 0.2 mm times 2.835, is about 0.567 and
    // gives n = 57, cents 57, whole 0, and so "0.57"; 12.5 gives 1250, cents 50, and so "12.5".
    qint64 n = std::llround(value * 100);
    // Filled backwards from the end; 32 bytes hold the 19 digits of any 64-bit integer plus a
    // sign, a point and two decimals.
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* p = end;
    const bool negative = n < 0;
    if (negative) n = -n;
    const int cents = int(n % 100);
    qint64 whole = n / 100;
    // Two decimals when the hundredths are not zero, one when only tenths remain, none for a whole
    // number (3.0 writes "3").
    if (cents % 10) {
        *--p = char('0' + cents % 10);
        *--p = char('0' + cents / 10);
        *--p = '.';
    } else if (cents) {
        *--p = char('0' + cents / 10);
        *--p = '.';
    }
    // A do-while loop writes at least one digit, so 0 gives "0" and 0.57 keeps its leading zero.
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    // A value that rounds to zero, such as -0.004, has n = 0 and never becomes "-0".
    if (negative && (n != 0)) *--p = '-';
    out.append(p, end - p);
}

// A glyph number as the two bytes of its code in a literal string: half the length of the
// hexadecimal form. The string's own delimiters and escape, and a carriage return (which a reader
// would take for a line end), are escaped.
void appendGlyph(std::string& out, quint32 glyph) {
    // The high byte comes first. Example: glyph 0x0128 writes the byte 0x01, then a backslash and
    // the byte 0x28, because 0x28 is "(".
    for (const char byte : {char((glyph >> 8) & 0xFF), char(glyph & 0xFF)}) {
        if (byte == '(' || byte == ')' || byte == '\\')
            out += '\\';
        else if (byte == '\r') {
            // The escape replaces the raw byte; continue skips the plain append below.
            out += "\\r";
            continue;
        }
        out += byte;
    }
}

// Four uppercase hexadecimal digits of the low 16 bits (0x00E9 gives "00E9"). Higher bits are
// dropped, so a character above U+FFFF must be split into surrogates first.
template <typename Bytes> void appendHex4(Bytes& out, quint32 value) {
    static const char digits[] = "0123456789ABCDEF";
    const char hex[4] = {digits[(value >> 12) & 15], digits[(value >> 8) & 15], digits[(value >> 4) & 15],
                         digits[value & 15]};
    out.append(hex, 4);
}

// The fastest zlib level: page streams are short runs of operators and glyph numbers that the
// default level shrinks only a little more, at twice the time or more.
constexpr int kCompressionLevel = 1;

// mid(4) drops the four-byte length header.
QByteArray deflate(QByteArrayView data) {
    // qCompress puts the uncompressed length before the zlib stream; PDF wants the stream alone.
    return qCompress(reinterpret_cast<const uchar*>(data.data()), data.size(), kCompressionLevel).mid(4);
}

// Big-endian reads, as TrueType stores its fields; a read past the table's end gives 0 instead of
// touching memory outside it.
quint16 u16(const QByteArray& table, qsizetype at) {
    return at + 2 <= table.size() ? qFromBigEndian<quint16>(table.constData() + at) : 0;
}
quint32 u32(const QByteArray& table, qsizetype at) {
    return at + 4 <= table.size() ? qFromBigEndian<quint32>(table.constData() + at) : 0;
}

// The TrueType table checksum: the sum of big-endian 32-bit words, modulo 2^32. Example: a 5-byte
// table is two words, and its fifth byte is the top byte of the second word, with three zero bytes
// after it.
quint32 tableChecksum(const QByteArray& table) {
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4) {
        quint32 word = 0;
        for (int b = 0; b < 4; ++b)
            word = (word << 8) | (i + b < table.size() ? quint8(table[i + b]) : 0);
        sum += word;
    }
    return sum;
}

// One face of a font (family, weight, italic) as embedded: the glyphs its cells used, their advances,
// and the characters they stand for.
struct Font {
    QRawFont raw; // at kEm pixels
    // Zero until a page first uses the face; finish embeds only faces with a nonzero id.
    int id = 0;   // the Type 0 font object
    // The name page streams use for the face, "/F1", "/F2" and so on, by order of creation.
    QByteArray resource;
    // Read at kEm pixels, so an ascent of 900 means 0.9 em.
    double ascent = 0, descent = 0; // thousandths of an em
    // Glyphs of characters below 256, cached; -1 marks a character not looked up yet.
    std::array<qint32, 256> latin1;
    QHash<char32_t, quint32> other;
    std::vector<double> advances; // by glyph; negative when not read yet
    std::vector<char32_t> used;   // by glyph: the character it first stood for; 0 when unused
    // Only TrueType outlines are embedded; a face of another kind (a CFF font chosen in place of a
    // missing one) is refused, since drawing its glyphs as shapes would leave a PDF without text.
    bool embeddable = false;

    // The first character wins when several map to one glyph, and ToUnicode reports that
    // character. A zero character is stored as a blank, because zero would mark the glyph as
    // unused.
    void use(quint32 glyph, char32_t c) {
        if (glyph >= used.size()) used.resize(glyph + 1, 0);
        if (!used[glyph]) used[glyph] = c ? c : u' ';
    }

    // Setting the pixel size to kEm makes every metric and advance read from raw come directly in
    // thousandths of an em. Faces with both glyf and loca tables count as embeddable.
    explicit Font(const QFont& font) {
        raw = QRawFont::fromFont(font);
        raw.setPixelSize(kEm);
        ascent = raw.ascent();
        descent = raw.descent();
        embeddable = !raw.fontTable("glyf").isEmpty() && !raw.fontTable("loca").isEmpty();
        latin1.fill(-1);
    }

    quint32 glyph(char32_t c) {
        // This also keeps c within latin1's 256 entries.
        if (c < 0x20) c = u' '; // a stray control character shows as the blank QPainter gives it
        if (c < 256 && latin1[c] >= 0) return quint32(latin1[c]);
        if (c >= 256) {
            const auto it = other.constFind(c);
            if (it != other.constEnd()) return *it;
        }
        QChar chars[2];
        int length = 1;
        // A character above U+FFFF is passed as a UTF-16 surrogate pair; count gives the room for
        // up to two glyph numbers.
        if (QChar::requiresSurrogates(c)) {
            chars[0] = QChar(QChar::highSurrogate(c));
            chars[1] = QChar(QChar::lowSurrogate(c));
            length = 2;
        } else {
            chars[0] = QChar(char16_t(c));
        }
        quint32 glyphs[2] = {0, 0};
        int count = 2;
        // A failed lookup caches glyph 0, the missing-glyph shape, so the same character is not
        // looked up again.
        if (!raw.glyphIndexesForChars(chars, length, glyphs, &count)) glyphs[0] = 0;
        if (c < 256)
            latin1[c] = qint32(glyphs[0]);
        else
            other.insert(c, glyphs[0]);
        return glyphs[0];
    }

    // -1 marks an unread advance, because 0 is a valid width. Design metrics give widths not
    // rounded to the pixel grid.
    double advance(quint32 glyph) {
        if (glyph >= advances.size()) advances.resize(glyph + 1, -1);
        double& a = advances[glyph];
        if (a < 0) {
            QPointF p;
            raw.advancesForGlyphIndexes(&glyph, &p, 1, QRawFont::UseDesignMetrics);
            a = p.x();
        }
        return a;
    }

    // Keeps printable ASCII except PDF delimiters and spaces. Example: family "My Font" and style
    // "Bold Italic" give "MyFont-BoldItalic".
    QByteArray postScriptName() const {
        QString name = raw.familyName() + '-' + raw.styleName();
        QByteArray out;
        for (const QChar c : name)
            if (c.unicode() > 32 && c.unicode() < 127 &&
                !QByteArrayView("()<>[]{}/%#").contains(char(c.unicode())))
                out += char(c.unicode());
        return out;
    }
};

// The font program with only the outlines of the glyphs used (and the parts they are composed of);
// the other glyphs stay, empty, so glyph numbers keep their meaning.
QByteArray subsetProgram(const QRawFont& raw, const std::set<quint32>& used) {
    // The head table is copied because its location format and checksum fields are rewritten
    // below.
    QByteArray head = raw.fontTable("head");
    const QByteArray maxp = raw.fontTable("maxp");
    const QByteArray loca = raw.fontTable("loca");
    const QByteArray glyf = raw.fontTable("glyf");
    // numGlyphs sits at maxp offset 4, and indexToLocFormat at head offset 50 (1 means 32-bit loca
    // entries).
    const int glyphCount = u16(maxp, 4);
    const bool longOffsets = u16(head, 50) == 1;
    // A head shorter than 54 bytes, no glyphs or no glyf table give an empty program.
    if (head.size() < 54 || glyphCount == 0 || glyf.isEmpty()) return {};
    // Short loca entries hold half the byte offset, hence the doubling.
    auto offset = [&](int g) -> quint32 { return longOffsets ? u32(loca, g * 4) : u16(loca, g * 2) * 2u; };

    std::set<quint32> keep = used;
    // Glyph 0 is always kept, since a missing character is drawn with it.
    keep.insert(0);
    std::vector<quint32> pending(keep.begin(), keep.end());
    // A depth-first walk over composite glyphs. A component enters pending only when keep.insert
    // adds it, so each glyph is visited once, even in a cycle.
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        if (int(g) >= glyphCount) continue;
        const quint32 start = offset(int(g)), end = offset(int(g) + 1);
        // A negative contour count marks a composite glyph. Empty glyphs (end equal to start, as
        // for a blank) and out-of-range offsets are skipped.
        if (end <= start || end > quint32(glyf.size()) || qint16(u16(glyf, start)) >= 0) continue;
        // A composite glyph: its components follow the 10-byte header.
        qsizetype at = start + 10;
        for (;;) {
            const quint16 flags = u16(glyf, at);
            const quint16 component = u16(glyf, at + 2);
            if (keep.insert(component).second) pending.push_back(component);
            // Each component has 2 bytes of flags and 2 of glyph index, then 4 bytes of arguments
            // if bit 0x1 is set (else 2), then 2, 4 or 8 bytes of scale for bits 0x8, 0x40 or
            // 0x80. Example: flags 0x0021 take 8 bytes, and 0x20 says another component follows.
            at += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8)
                at += 2;
            else if (flags & 0x40)
                at += 4;
            else if (flags & 0x80)
                at += 8;
            // The at >= end test keeps a malformed component list from being read past its glyph.
            if (!(flags & 0x20) || at >= end) break;
        }
    }

    QByteArray newGlyf, newLoca;
    newLoca.reserve((glyphCount + 1) * 4);
    auto appendU32 = [](QByteArray& out, quint32 v) {
        char b[4];
        qToBigEndian(v, b);
        out.append(b, 4);
    };
    // Every glyph gets a loca entry; a dropped glyph gets the same offset as the next one, that
    // is, zero length.
    for (int g = 0; g < glyphCount; ++g) {
        appendU32(newLoca, quint32(newGlyf.size()));
        if (!keep.count(quint32(g))) continue;
        const quint32 start = offset(g), end = offset(g + 1);
        if (end > start && end <= quint32(glyf.size())) {
            newGlyf.append(glyf.constData() + start, end - start);
            // Each glyph starts on a 4-byte boundary.
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    appendU32(newLoca, quint32(newGlyf.size()));
    // The rebuilt loca is always 32-bit, so indexToLocFormat becomes 1. checkSumAdjustment, at
    // head offset 8, is zeroed before the checksums are taken.
    head[50] = 0;
    head[51] = 1; // long offsets
    qToBigEndian<quint32>(0, head.data() + 8);

    std::vector<std::pair<QByteArray, QByteArray>> tables;
    // The tags are listed in ascending order, as the table directory requires. The cmap table is
    // left out: the PDF maps codes to glyphs through CIDToGIDMap/Identity.
    for (const char* tag : {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}) {
        const QByteArray name(tag);
        QByteArray data = name == "glyf"   ? newGlyf
                          : name == "loca" ? newLoca
                          : name == "head" ? head
                                           : raw.fontTable(tag);
        if (!data.isEmpty()) tables.emplace_back(name, data);
    }
    const quint16 count = quint16(tables.size());
    // Directory search fields. Example: 9 tables give power 8 and selector 3, so searchRange is
    // 128 and rangeShift is 9*16 - 128 = 16.
    quint16 power = 1, selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    auto appendU16 = [&out](quint16 v) {
        char b[2];
        qToBigEndian(v, b);
        out.append(b, 2);
    };
    appendU32(out, 0x00010000);
    appendU16(count);
    appendU16(quint16(power * 16));
    appendU16(selector);
    appendU16(quint16(count * 16 - power * 16));
    // Table data starts after the 12-byte header and 16 bytes of directory per table; each offset
    // is rounded up to 4.
    quint32 at = 12 + 16 * count;
    qsizetype headAt = 0;
    for (const auto& [tag, data] : tables) {
        out += tag;
        appendU32(out, tableChecksum(data));
        if (tag == "head") headAt = at;
        appendU32(out, at);
        appendU32(out, quint32(data.size()));
        at += (quint32(data.size()) + 3) & ~3u;
    }
    for (const auto& [tag, data] : tables) {
        out += data;
        while (out.size() % 4)
            out.append('\0');
    }
    // checkSumAdjustment is 0xB1B0AFBA minus the whole font's checksum, computed while the field
    // still holds zero.
    qToBigEndian<quint32>(0xB1B0AFBA - tableChecksum(out), out.data() + headAt + 8);
    return out;
}

} // namespace

struct PdfPageWriter::Private {
    QIODevice& device;
    const platform::Clock& clock;
    qint64 written = 0;
    // Offsets indexed by object number; the xref table prints them in this order.
    std::vector<qint64> offsets{0}; // by object number; object 0 is the free list head
    std::vector<int> pages;
    std::vector<std::unique_ptr<Font>> fonts;
    QByteArray creator;
    // The page being written.
    std::string stream; // appends far cheaper than QByteArray's
    // Faces the current page drew with, for its /Font resources.
    std::vector<const Font*> pageFonts;
    // The last font asked for, as the page items give it, and the face it resolved to.
    QFont lastFont;
    // Not owned; it points into fonts, whose unique_ptrs keep each Font in place as the vector
    // grows.
    Font* lastFace = nullptr;
    // Scratch buffers reused for every cell, holding one glyph and one character per code point.
    std::vector<quint32> glyphs;
    std::vector<char32_t> characters;

    // Fixed numbers, so every page can name the page tree before it is written in finish.
    static constexpr int kCatalog = 1, kPageTree = 2, kInfo = 3;

    Private(QIODevice& out, const platform::Clock& clock, const QString& name)
        : device(out), clock(clock), creator(name.toLatin1()) {
        // Reserves objects 1 to 3, so the first allocate returns 4.
        offsets.resize(4, 0);
        // The header line, then a comment of non-ASCII bytes that marks the file as binary.
        write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    }

    // written is the device offset every later beginObject records for the xref table.
    void write(const QByteArray& bytes) {
        device.write(bytes);
        written += bytes.size();
    }
    int allocate() {
        offsets.push_back(0);
        return int(offsets.size() - 1);
    }
    // The xref entry must point at the "N 0 obj" line itself, so the offset is taken before
    // writing it.
    void beginObject(int id) {
        offsets[size_t(id)] = written;
        write(QByteArray::number(id) + " 0 obj\n");
    }
    void object(int id, const QByteArray& body) {
        beginObject(id);
        write(body);
        write("\nendobj\n");
    }
    void streamObject(int id, const QByteArray& dictionary, QByteArrayView data) {
        // /Length is the compressed size, because that is what lies between stream and endstream.
        const QByteArray compressed = deflate(data);
        beginObject(id);
        write("<<" + dictionary + "/Length " + QByteArray::number(compressed.size()) +
              "/Filter/FlateDecode>>\nstream\n");
        write(compressed);
        write("\nendstream\nendobj\n");
    }

    Font& face(const QFont& font) {
        // Consecutive cells mostly share one font, so the last match is reused without building a
        // key.
        if (lastFace && font == lastFont) return *lastFace;
        // Faces differ by family, weight and slant; the size is set per cell.
        QFont key = font;
        // Point size is fixed at 12 in the key, so 8-point and 10-point cells of one family and
        // style share one embedded face.
        key.setPointSizeF(12);
        key.setStyleStrategy(QFont::PreferNoShaping);
        Font* found = nullptr;
        for (size_t i = 0; i < faceKeys.size(); ++i)
            if (faceKeys[i] == key) found = fonts[i].get();
        if (!found) {
            fonts.push_back(std::make_unique<Font>(key));
            faceKeys.push_back(key);
            found = fonts.back().get();
            // Named by count: the first face created is "/F1".
            found->resource = "/F" + QByteArray::number(fonts.size());
            // A non-TrueType face throws here and stops the whole export.
            if (!found->embeddable)
                throw data::DataError(QString("Não foi possível gerar o PDF: a fonte \"%1\" não é TrueType e "
                                              "não pode ser incorporada ao arquivo")
                                          .arg(font.family()));
        }
        lastFont = font;
        lastFace = found;
        return *found;
    }
    std::vector<QFont> faceKeys;

    void page(const Page& page) {
        const QPageLayout paper = printLayout(page.sizeMm);
        QSizeF size = paper.pageSize().sizePoints();
        // The page size comes from printLayout in portrait; landscape swaps width and height.
        if (paper.orientation() == QPageLayout::Landscape) size.transpose();
        // PDF's y axis rises from the page bottom, so each y written is pageHeight minus a top
        // measured downward.
        const double pageHeight = size.height();
        stream.clear(); // keeps its room for the next page
        pageFonts.clear();
        // Black fill and stroke, and square line caps (2 J).
        stream += "0 g 0 G 2 J ";
        appendNumber(stream, kRuleWidthMm * kPointsPerMm);
        stream += " w\n";
        // Rules first, then the texts in one text object.
        for (const PageItem& item : page.items) {
            if (!item.rule) continue;
            // A rule is one horizontal line at its rectangle's top, drawn from its left edge to
            // its right edge.
            const double y = pageHeight - item.rect.top() * kPointsPerMm;
            appendNumber(stream, item.rect.left() * kPointsPerMm);
            stream += ' ';
            appendNumber(stream, y);
            stream += " m ";
            appendNumber(stream, item.rect.right() * kPointsPerMm);
            stream += ' ';
            appendNumber(stream, y);
            stream += " l S\n";
        }
        stream += "BT\n";
        const Font* currentFace = nullptr;
        double currentSize = -1;
        // Each cell moves from the start of the one before (a row shares its baseline, so most moves
        // are across only); positions are kept as written, so rounding does not add up.
        double lineX = 0, lineY = 0;
        for (const PageItem& item : page.items) {
            if (item.rule || item.text.isEmpty()) continue;
            Font& f = face(item.font);
            double points = item.font.pointSizeF();
            // A font with no point size is taken as pixels at 300 per inch: 50 pixels give 12
            // points.
            if (points <= 0) points = item.font.pixelSize() * 72.0 / 300;
            // Turns thousandths of an em into points: at 10 points, scale is 0.01.
            const double scale = points / kEm;
            double width = 0, inked = 0;
            const auto shape = [&](const QString& text) {
                glyphs.clear();
                characters.clear();
                width = inked = 0;
                const qsizetype n = text.size();
                for (qsizetype i = 0; i < n; ++i) {
                    char32_t c = text[i].unicode();
                    if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
                        c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
                        ++i;
                    }
                    const quint32 g = f.glyph(c);
                    glyphs.push_back(g);
                    characters.push_back(c);
                    width += f.advance(g);
                    // Trailing blanks do not count when the text is aligned, as in QPainter.
                    if (!QChar::isSpace(c)) inked = width;
                }
            };
            shape(item.text);
            // The layout fitted the font to the text; only a text near its cell's width may have been
            // left to be cut here, so the others skip measuring again.
            if (width * scale / kPointsPerMm > item.rect.width() * 0.97) {
                const QString text = fittedText(item.font, item.text, item.rect.width());
                // Reshaped only when fittedText returned a different length.
                if (text.size() != item.text.size()) shape(text);
            }
            // A text shaped to no glyphs writes nothing and marks no glyphs used.
            if (glyphs.empty()) continue;
            for (size_t i = 0; i < glyphs.size(); ++i)
                f.use(glyphs[i], characters[i]);
            const QRectF r(item.rect.left() * kPointsPerMm, item.rect.top() * kPointsPerMm,
                           item.rect.width() * kPointsPerMm, item.rect.height() * kPointsPerMm);
            double x = r.left();
            // The inked width is used, so trailing blanks do not push right-aligned or centred
            // text left.
            if (item.alignment & Qt::AlignRight)
                x = r.right() - inked * scale;
            else if (item.alignment & Qt::AlignHCenter)
                x = r.left() + (r.width() - inked * scale) / 2;
            const double ascent = f.ascent * scale, descent = f.descent * scale;
            // The baseline is the top plus the ascent by default, the bottom minus the descent for
            // bottom alignment, or centred on the ascent and descent together.
            double baseline = r.top() + ascent;
            if (item.alignment & Qt::AlignBottom)
                baseline = r.bottom() - descent;
            else if (item.alignment & Qt::AlignVCenter)
                baseline = r.top() + (r.height() - ascent - descent) / 2 + ascent;
            // Tf is written only when face or size changes, so a run of cells in one font sets it
            // once.
            if (currentFace != &f || currentSize != points) {
                currentFace = &f;
                currentSize = points;
                stream.append(f.resource.constData(), size_t(f.resource.size()));
                stream += ' ';
                appendNumber(stream, points);
                stream += " Tf\n";
                if (std::find(pageFonts.begin(), pageFonts.end(), &f) == pageFonts.end())
                    pageFonts.push_back(&f);
            }
            // Positions are rounded to hundredths, as appendNumber writes them, so the offsets
            // written add up exactly. Example: lineX 10.00 and x 20.006 give a move of 10.01, and
            // lineX becomes 20.01.
            const double nextX = std::round(x * 100) / 100;
            const double nextY = std::round((pageHeight - baseline) * 100) / 100;
            appendNumber(stream, nextX - lineX);
            stream += ' ';
            appendNumber(stream, nextY - lineY);
            stream += " Td(";
            lineX = nextX;
            lineY = nextY;
            for (const quint32 g : glyphs)
                appendGlyph(stream, g);
            stream += ")Tj\n";
        }
        stream += "ET\n";

        // The content stream is written first, then the page object that refers to it.
        const int contents = allocate();
        streamObject(contents, {}, QByteArrayView(stream.data(), qsizetype(stream.size())));
        const int pageId = allocate();
        // The MediaBox is the page size in points, with six decimals.
        QByteArray body = "<</Type/Page/Parent " + QByteArray::number(kPageTree) + " 0 R/MediaBox [0 0 " +
                          QByteArray::number(size.width(), 'f', 6) + ' ' +
                          QByteArray::number(size.height(), 'f', 6) + "]/Resources<</Font<<";
        for (const Font* f : pageFonts) {
            // A face gets its Type 0 object number the first time any page uses it; later pages
            // refer to the same object.
            if (!f->id) const_cast<Font*>(f)->id = allocate();
            body += f->resource + ' ' + QByteArray::number(f->id) + " 0 R";
        }
        body += ">>>>/Contents " + QByteArray::number(contents) + " 0 R>>";
        object(pageId, body);
        pages.push_back(pageId);
    }

    void embed(Font& f) {
        // Four object numbers: the CID font, its descriptor, the font program and the ToUnicode
        // map.
        const int descendant = allocate(), descriptor = allocate(), program = allocate(),
                  unicode = allocate();
        std::set<quint32> glyphSet;
        std::vector<std::pair<quint32, char32_t>> entries;
        for (quint32 g = 0; g < f.used.size(); ++g)
            if (f.used[g]) {
                glyphSet.insert(g);
                entries.emplace_back(g, f.used[g]);
            }
        // A subset is named with a tag of six capitals drawn from its glyphs.
        uint hash = 0;
        // Example: glyphs {3, 4} give hash 3*31 + 4 = 97, whose base-26 digits, lowest first, give
        // the tag "TDAAAA".
        for (const quint32 g : glyphSet)
            hash = hash * 31 + g;
        QByteArray tag;
        for (int i = 0; i < 6; ++i) {
            tag += char('A' + hash % 26);
            hash /= 26;
        }
        const QByteArray name = tag + '+' + f.postScriptName();

        // Identity-H makes each two-byte code written by appendGlyph a CID, and
        // CIDToGIDMap/Identity makes that CID the glyph number.
        object(f.id, "<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding/Identity-H/DescendantFonts[" +
                         QByteArray::number(descendant) + " 0 R]/ToUnicode " + QByteArray::number(unicode) +
                         " 0 R>>");
        // Runs of consecutive glyphs share one array: glyphs 3, 4 and 7 give [3[w3 w4]7[w7]].
        QByteArray widths = "[";
        quint32 previous = 0;
        bool open = false;
        for (const quint32 g : glyphSet) {
            if (!open || g != previous + 1) {
                if (open) widths += "]";
                widths += QByteArray::number(g) + "[";
                open = true;
            } else {
                widths += ' ';
            }
            appendNumber(widths, f.advance(g));
            previous = g;
        }
        if (open) widths += "]";
        widths += "]";
        object(descendant,
               "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name +
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
                   QByteArray::number(descriptor) + " 0 R/CIDToGIDMap/Identity/W" + widths + ">>");

        const QByteArray head = f.raw.fontTable("head");
        // unitsPerEm is at head offset 18 and the bounding box at offsets 36 to 42, signed.
        // Example: at 2048 units, an xMin of -1000 gives -488. The max with 1 avoids a division by
        // zero.
        const double unitsPerEm = std::max<double>(1, u16(head, 18));
        auto fromUnits = [&](qsizetype at) {
            return QByteArray::number(std::lround(qint16(u16(head, at)) * kEm / unitsPerEm));
        };
        // Flag 4 marks a symbolic font and 64 an italic one; PDF gives the descent as negative,
        // hence the minus.
        const bool italic = f.raw.style() != QFont::StyleNormal;
        QByteArray descriptorBody = "<</Type/FontDescriptor/FontName/" + name + "/Flags " +
                                    QByteArray::number(italic ? 4 + 64 : 4) + "/FontBBox[" + fromUnits(36) +
                                    ' ' + fromUnits(38) + ' ' + fromUnits(40) + ' ' + fromUnits(42) +
                                    "]/ItalicAngle " + (italic ? "-12" : "0") + "/Ascent ";
        appendNumber(descriptorBody, f.ascent);
        descriptorBody += "/Descent ";
        appendNumber(descriptorBody, -f.descent);
        descriptorBody += "/CapHeight ";
        appendNumber(descriptorBody, f.raw.capHeight());
        descriptorBody += "/StemV 80/FontFile2 " + QByteArray::number(program) + " 0 R>>";
        object(descriptor, descriptorBody);

        const QByteArray fontProgram = subsetProgram(f.raw, glyphSet);
        // /Length1 is the size of the uncompressed program.
        streamObject(program, "/Length1 " + QByteArray::number(fontProgram.size()), fontProgram);

        QByteArray cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                          "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
        // The entries go out in blocks of at most 100: 250 glyphs give blocks of 100, 100 and 50.
        for (size_t i = 0; i < entries.size(); i += 100) {
            const size_t end = std::min(entries.size(), i + 100);
            cmap += QByteArray::number(qulonglong(end - i)) + " beginbfchar\n";
            for (size_t j = i; j < end; ++j) {
                cmap += '<';
                appendHex4(cmap, entries[j].first);
                cmap += "><";
                const char32_t c = entries[j].second;
                // A character above U+FFFF maps to its UTF-16 surrogate pair.
                if (QChar::requiresSurrogates(c)) {
                    appendHex4(cmap, QChar::highSurrogate(c));
                    appendHex4(cmap, QChar::lowSurrogate(c));
                } else {
                    appendHex4(cmap, c);
                }
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
        streamObject(unicode, {}, cmap);
    }

    void finish() {
        // Fonts are embedded only here, after the last page has marked every glyph it used.
        for (const auto& f : fonts)
            if (f->id) embed(*f);
        QByteArray kids = "<</Type/Pages/Kids[";
        for (const int p : pages)
            kids += QByteArray::number(p) + " 0 R ";
        kids += "]/Count " + QByteArray::number(qulonglong(pages.size())) + ">>";
        object(kPageTree, kids);
        object(kCatalog, "<</Type/Catalog/Pages " + QByteArray::number(kPageTree) + " 0 R>>");
        // The clock's time, written without a time zone.
        const QByteArray date = clock.now().toString("yyyyMMddHHmmss").toLatin1();
        object(kInfo, "<</Creator(" + creator + ")/Producer(" + creator + ")/CreationDate(D:" + date + ")>>");

        const qint64 xref = written;
        QByteArray table =
            "xref\n0 " + QByteArray::number(qulonglong(offsets.size())) + "\n0000000000 65535 f \n";
        for (size_t i = 1; i < offsets.size(); ++i)
            table += QByteArray::number(offsets[i]).rightJustified(10, '0') + " 00000 n \n";
        table += "trailer\n<</Size " + QByteArray::number(qulonglong(offsets.size())) + "/Root " +
                 QByteArray::number(kCatalog) + " 0 R/Info " + QByteArray::number(kInfo) +
                 " 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        write(table);
    }
};

// Construction already writes the PDF header to the device.
PdfPageWriter::PdfPageWriter(QIODevice& device, const platform::Clock& clock, const QString& creator)
    : d(std::make_unique<Private>(device, clock, creator)) {}

PdfPageWriter::~PdfPageWriter() = default;

// Each page is written to the device at once; only the fonts, page tree, catalog and info wait for
// finish.
void PdfPageWriter::page(const Page& page) {
    d->page(page);
}

// Must follow the last page: it writes the fonts, the page tree, the catalog, the info and the
// xref trailer.
void PdfPageWriter::finish() {
    d->finish();
}

} // namespace brasalis::reports
