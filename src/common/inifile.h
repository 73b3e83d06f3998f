#pragma once
// Carvao.INI: a Windows INI file shared with the operators' other tools. Writing changes only the lines of
// the keys written; every other line (comments, unknown sections and keys, blank lines) stays as it was,
// and so do the encoding and the line endings.
#include "common/textencoding.h"

#include <QString>
#include <QStringList>

namespace brasalis::common {

class IniFile {
  public:
    // False when the file does not exist; the path is kept so that save() creates it.
    bool load(const QString& path);

    // Section and key names ignore case; the value is trimmed, and a pair of quotes around it removed
    // (as Windows reads it). The first section and key of a name win, as on Windows.
    QString value(const QString& section, const QString& key, const QString& def = {}) const;
    void setValue(const QString& section, const QString& key, const QString& value);

    bool save() const;
    bool saveAs(const QString& path);

    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;

    QString path() const { return path_; }
    TextEncoding encoding() const { return encoding_; }

  private:
    struct Range {
        qsizetype header = -1;
        qsizetype end = -1; // one past the section's last line
    };
    Range sectionRange(const QString& section) const;
    qsizetype keyLine(const Range& range, const QString& key) const;
    bool write(const QString& path) const;

    QString path_;
    QStringList lines_;
    // A new file is written as Windows writes it.
    TextEncoding encoding_ = TextEncoding::Cp1252;
    bool utf8Bom_ = false;
    QString newline_ = QStringLiteral("\r\n");
    bool finalNewline_ = true;
};

// The file of the folder whose name matches regardless of case (the installation comes from Windows, where
// "carvao.ini" and "Carvao.INI" are one file); dir/name when there is none.
QString findFileCaseInsensitive(const QString& dir, const QString& name);

// The folder of Carvao.INI: $BRASALIS_HOME when set, else the executable's folder.
QString installDir();

} // namespace brasalis::common
