/*
 * Edits an INI file as its list of text lines, so content it does not know survives a save. load
 * records the encoding, byte-order mark, line ending and final newline alongside the lines.
 * sectionRange and keyLine find a section's span and a key's line by case-insensitive name, and
 * every lookup and setValue goes through them. write rebuilds the text with the recorded settings.
 */
#include "common/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <optional>

namespace brasalis::common {

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// The name of a "[name]" line.
std::optional<QString> sectionOf(const QString& line) {
    // Only the text between "[" and the first "]" counts, trimmed: "[ Geral ] ;x" is the section
    // "Geral".
    const QString t = line.trimmed();
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (!t.startsWith(QLatin1Char('[')) || close < 0) return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line; comments and other lines have none.
std::optional<QString> keyOf(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line starting with ";" is a comment even when it holds "=". The key is whatever precedes
    // the first "=", and it may be empty.
    if (eq < 0 || line.trimmed().startsWith(QLatin1Char(';'))) return std::nullopt;
    return line.left(eq).trimmed();
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasNonAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

} // namespace

bool IniFile::load(const QString& path) {
    // Everything is reset first, so a failed load leaves an empty document with the settings a new
    // file is written with.
    path_ = path;
    lines_.clear();
    encoding_ = TextEncoding::Cp1252;
    utf8Bom_ = false;
    newline_ = QStringLiteral("\r\n");
    finalNewline_ = true;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    utf8Bom_ = bytes.startsWith(Utf8Bom);
    if (utf8Bom_) bytes.remove(0, Utf8Bom.size());
    // Plain ASCII stays cp1252, so that accents written later reach Windows readers as they expect.
    if (utf8Bom_ || (hasNonAscii(bytes) && isValidUtf8(bytes))) encoding_ = TextEncoding::Utf8;
    const QString text = decodeText(bytes, encoding_);

    // Any CRLF means CRLF; LF alone keeps LF; a file without line breaks keeps the CRLF default.
    if (text.contains(QLatin1String("\r\n")))
        newline_ = QStringLiteral("\r\n");
    else if (text.contains(QLatin1Char('\n')))
        newline_ = QStringLiteral("\n");
    if (text.isEmpty()) return true;
    lines_ = text.split(QLatin1Char('\n'));
    // A trailing newline splits off a last empty item, which is removed and recorded so that write
    // adds the newline back.
    finalNewline_ = lines_.last().isEmpty();
    if (finalNewline_) lines_.removeLast();
    // Carriage returns are dropped, so mixed endings are written back uniformly with newline_.
    for (QString& line : lines_)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return true;
}

IniFile::Range IniFile::sectionRange(const QString& section) const {
    Range range;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const auto name = sectionOf(lines_.at(i));
        if (!name) continue;
        // The section ends at the next header of any name. A later header with the same name is
        // never reached, so the first one wins.
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (sameName(*name, section)) range.header = i;
    }
    if (range.header >= 0) range.end = lines_.size();
    return range;
}

qsizetype IniFile::keyLine(const Range& range, const QString& key) const {
    for (qsizetype i = range.header + 1; range.header >= 0 && i < range.end; ++i)
        if (const auto k = keyOf(lines_.at(i)); k && sameName(*k, key)) return i;
    return -1;
}

QString IniFile::value(const QString& section, const QString& key, const QString& def) const {
    const qsizetype line = keyLine(sectionRange(section), key);
    if (line < 0) return def;
    const QString& text = lines_.at(line);
    QString v = text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    const Range range = sectionRange(section);
    if (range.header < 0) {
        // A new section goes at the end, after a blank line unless the file already ends with one.
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) lines_.append(QString());
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.append(key + QLatin1Char('=') + value);
        return;
    }
    const qsizetype line = keyLine(range, key);
    if (line >= 0) {
        // Keep the key's spelling and the spacing around "=".
        QString& text = lines_[line];
        // Only what follows "=" and its spaces is replaced: "Porta = 21" set to 22 becomes "Porta
        // = 22".
        qsizetype start = text.indexOf(QLatin1Char('=')) + 1;
        while (start < text.size() && text.at(start).isSpace())
            ++start;
        text = text.left(start) + value;
        return;
    }
    qsizetype insertAt = range.header + 1;
    // A new key goes after the section's last key line, so trailing blank lines and comments stay
    // after it. With no keys, it follows the header.
    for (qsizetype i = range.header + 1; i < range.end; ++i)
        if (keyOf(lines_.at(i))) insertAt = i + 1;
    lines_.insert(insertAt, key + QLatin1Char('=') + value);
}

bool IniFile::write(const QString& path) const {
    QString text = lines_.join(newline_);
    if (finalNewline_ && !lines_.isEmpty()) text += newline_;
    QByteArray bytes = encodeText(text, encoding_);
    if (utf8Bom_) bytes.prepend(Utf8Bom);
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

bool IniFile::save() const {
    return !path_.isEmpty() && write(path_);
}

bool IniFile::saveAs(const QString& path) {
    if (!write(path)) return false;
    // The path changes only after the write has succeeded.
    path_ = path;
    return true;
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const QString& line : lines_) {
        const auto name = sectionOf(line);
        if (name && !names.contains(*name, Qt::CaseInsensitive)) names << *name;
    }
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    const Range range = sectionRange(section);
    QStringList names;
    for (qsizetype i = range.header + 1; range.header >= 0 && i < range.end; ++i) {
        const auto key = keyOf(lines_.at(i));
        if (key && !key->isEmpty() && !names.contains(*key, Qt::CaseInsensitive)) names << *key;
    }
    return names;
}

bool IniFile::hasSection(const QString& section) const {
    return sectionRange(section).header >= 0;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    return keyLine(sectionRange(section), key) >= 0;
}

QString findFileCaseInsensitive(const QString& dir, const QString& name) {
    const QDir folder(dir);
    // After the exact name, the listing (hidden and system files included) catches other
    // spellings. The fallback path lets a caller create the file.
    if (folder.exists(name)) return folder.filePath(name);
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (sameName(entry, name)) return folder.filePath(entry);
    return folder.filePath(name);
}

QString installDir() {
    const QString home = qEnvironmentVariable("BRASALIS_HOME");
    return home.isEmpty() ? QCoreApplication::applicationDirPath() : home;
}

} // namespace brasalis::common
