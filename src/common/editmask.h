#pragma once
// The system's edit masks ("mask;keep-literals;blank", e.g. "!99/99/0099;1;_") translated for QLineEdit.
#include <QChar>
#include <QString>

namespace brasalis::common {

struct EditMask {
    QString qtMask;           // for QLineEdit::setInputMask, blank included ("00/00/9900;_")
    bool keepLiterals = true; // false: the stored value leaves out the mask's literal characters
    QChar blank = QLatin1Char('_');
};

// Mask characters: 0 digit, 9 optional digit, # optional digit or sign, L/l letter, A/a letter or digit,
// C/c any character (upper case = required), > upper case, < lower case, <> no case conversion,
// \ literal next character, _ a blank; ! (optional places shown as leading blanks) has no Qt
// counterpart and is dropped. Without the fields, literals are kept and the blank is "_".
EditMask parseEditMask(const QString& editMask);

QString toQtInputMask(const QString& editMask);

// The value to store for what the field shows (QLineEdit::displayText(), blanks included): unfilled places
// are left out, and so are literals unless the mask keeps them; a field with nothing typed stores "".
QString storedValue(const EditMask& mask, const QString& displayedText);

} // namespace brasalis::common
