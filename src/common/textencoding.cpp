/*
 * Converts between QString and bytes in UTF-8, Latin-1 or cp1252. Qt does the first two, and
 * cp1252 is done here by hand with one 32-entry table for bytes 0x80 to 0x9F, which serves both
 * directions. Control characters can be turned into blanks, and bytes can be checked for valid
 * UTF-8.
 */
#include "common/textencoding.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>

namespace brasalis::common {

namespace {

// cp1252 bytes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 to 0xFF have the same code as their character. A character found
// in the table at index i becomes byte 0x80 + i, so a table entry holding its own code maps back
// to that byte. Anything else becomes '?'.
char cp1252Byte(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return char(u);
    for (std::size_t i = 0; i < Cp1252High.size(); ++i)
        if (Cp1252High[i] == u) return char(0x80 + i);
    return '?';
}

} // namespace

QString decodeText(const QByteArray& bytes, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TextEncoding::Latin1:
        return QString::fromLatin1(bytes);
    case TextEncoding::Cp1252:
        break;
    }
    // cp1252 gives one character per byte, so the text is sized to the byte count and every
    // position is then filled. Only bytes 0x80 to 0x9F go through the table.
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        text[i] = b >= 0x80 && b < 0xA0 ? QChar(Cp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

QByteArray encodeText(const QString& text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Latin1:
        return text.toLatin1();
    case TextEncoding::Cp1252:
        break;
    }
    // Each character becomes exactly one byte, so the result is as long as the text.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = cp1252Byte(text.at(i));
    return bytes;
}

namespace {

bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u < 0xA0);
}

} // namespace

QString blankControls(const QString& text) {
    // Most texts have none: the text is shared, not copied.
    if (std::none_of(text.begin(), text.end(), isControl)) return text;
    QString result = text;
    for (QChar& c : result)
        if (isControl(c)) c = QLatin1Char(' ');
    return result;
}

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Only the decoder's error flag is used; the decoded text is not.
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

} // namespace brasalis::common
