/*
 * Translates the system's edit masks into Qt input masks, and maps a field's displayed text back
 * to the value to store. parseEditMask splits off the keep-literals and blank fields, rewrites
 * each mask character for Qt and appends ";blank". storedValue walks the places of that Qt mask
 * (qtPlaces) against the displayed text, so it reads only an EditMask built by parseEditMask.
 */
#include "common/editmask.h"

#include <QList>

namespace brasalis::common {

namespace {

// These characters mean something in a Qt input mask, so a literal among them needs a backslash.
const QString QtSpecials = QStringLiteral("AaNnXx90Dd#HhBb<>!{}[]\\;");

// One character place of a Qt input mask.
struct Place {
    bool literal = false;
    QChar ch;
};

QString qtLiteral(QChar c) {
    return QtSpecials.contains(c) ? QString(QLatin1Char('\\')) + c : QString(c);
}

// The digit places swap because here "0" is a required digit and "9" an optional one, while Qt
// reads them the other way round. A null QChar means the character is no placeholder and is copied
// as a literal.
QChar qtPlaceholder(QChar c) {
    switch (c.unicode()) {
    case '0':
        return QLatin1Char('9');
    case '9':
        return QLatin1Char('0');
    case '#':
        return QLatin1Char('#');
    case 'L':
        return QLatin1Char('A');
    case 'l':
        return QLatin1Char('a');
    case 'A':
        return QLatin1Char('N');
    case 'a':
        return QLatin1Char('n');
    case 'C':
        return QLatin1Char('X');
    case 'c':
        return QLatin1Char('x');
    default:
        return {};
    }
}

// An escaped ";" is not a field separator and stays part of the mask.
bool fieldSeparatorAt(const QString& s, qsizetype i) {
    return i >= 0 && s.at(i) == QLatin1Char(';') && (i == 0 || s.at(i - 1) != QLatin1Char('\\'));
}

// The places of a Qt mask (without its ";blank" part).
QList<Place> qtPlaces(const QString& qtMask) {
    QList<Place> places;
    for (qsizetype i = 0; i < qtMask.size(); ++i) {
        const QChar c = qtMask.at(i);
        // Escaped characters are literals, and the case markers take no place in the text.
        if (c == QLatin1Char('\\') && i + 1 < qtMask.size())
            places.append({true, qtMask.at(++i)});
        else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!'))
            continue;
        else
            places.append({!QStringLiteral("AaNnXx90Dd#HhBb").contains(c), c});
    }
    return places;
}

} // namespace

EditMask parseEditMask(const QString& editMask) {
    EditMask result;
    QString mask = editMask;
    const qsizetype n = mask.size();
    // In "!99/99/0099;1;_" there is a ";" at n-4 and at n-2. keepLiterals is read from "1", the
    // blank is "_", and the mask becomes "!99/99/0099". Only "0" turns literals off.
    if (n >= 4 && fieldSeparatorAt(mask, n - 4) && fieldSeparatorAt(mask, n - 2)) {
        result.keepLiterals = mask.at(n - 3) != QLatin1Char('0');
        result.blank = mask.at(n - 1);
        mask.truncate(n - 4);
    } else if (n >= 2 && fieldSeparatorAt(mask, n - 2)) {
        result.keepLiterals = mask.at(n - 1) != QLatin1Char('0');
        mask.truncate(n - 2);
    }

    QString qt;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('!')) continue;
        if (c == QLatin1Char('<') && i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
            qt += QLatin1Char('!');
            ++i;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            qt += c;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < mask.size()) qt += qtLiteral(mask.at(++i));
        } else if (c == QLatin1Char('_')) {
            qt += QLatin1Char(' ');
        } else if (const QChar p = qtPlaceholder(c); !p.isNull()) {
            qt += p;
        } else {
            qt += qtLiteral(c);
        }
    }
    // An empty mask stays empty, so the QLineEdit gets no input mask at all.
    if (!qt.isEmpty()) qt += QLatin1Char(';') + QString(result.blank);
    result.qtMask = qt;
    return result;
}

QString toQtInputMask(const QString& editMask) {
    return parseEditMask(editMask).qtMask;
}

QString storedValue(const EditMask& mask, const QString& displayedText) {
    QString qt = mask.qtMask;
    if (qt.size() >= 2 && qt.at(qt.size() - 2) == QLatin1Char(';')) qt.chop(2);
    if (qt.isEmpty()) return displayedText;

    const QList<Place> places = qtPlaces(qt);
    QString typed;
    QString stored;
    qsizetype j = 0;
    for (const Place& place : places) {
        if (place.literal) {
            // A text without its literals (QLineEdit::text() when complete) still lines up.
            if (j < displayedText.size() && displayedText.at(j) == place.ch) ++j;
            if (mask.keepLiterals) stored += place.ch;
            continue;
        }
        // A displayed text shorter than the mask ends the walk, and the remaining places count as
        // unfilled.
        if (j >= displayedText.size()) break;
        const QChar c = displayedText.at(j++);
        if (c != mask.blank) {
            typed += c;
            stored += c;
        }
    }
    // With "00/00/9900;_" and literals kept, "12/05/____" gives typed "1205" and stored "12/05/".
    // A field of literals and blanks alone stores "".
    return typed.isEmpty() ? QString() : stored;
}

} // namespace brasalis::common
