#pragma once
// The 8-bit encodings of the files the system shares with Windows programs.
#include <QByteArray>
#include <QString>

namespace brasalis::common {

enum class TextEncoding { Utf8, Cp1252, Latin1 };

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, unassigned in cp1252, decode to the control characters of the same
// code so that a read and write gives back the same bytes.
QString decodeText(const QByteArray& bytes, TextEncoding encoding);

// Characters the encoding cannot hold become "?".
QByteArray encodeText(const QString& text, TextEncoding encoding);

bool isValidUtf8(const QByteArray& bytes);

// Control characters (U+0000 to U+001F, U+007F to U+009F) become blanks one for one, so stored text with
// a line break, tab, NUL or ESC keeps a record's length and line count.
QString blankControls(const QString& text);

} // namespace brasalis::common
