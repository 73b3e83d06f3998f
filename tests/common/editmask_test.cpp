/*
 * Checks how edit masks written as "mask;keep;blank" become Qt input masks, how a shown text
 * becomes the value to store, and how a real QLineEdit takes keys under the converted mask.
 * parseEditMask gives an EditMask whose qtMask, keepLiterals and blank fields the first test
 * compares, and storedValue is fed that same struct in the second test. Each test walks a table of
 * C-string rows and streams the row's mask into every failure, so a failing row names itself.
 */
#include "common/editmask.h"
#include "support/printers.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace brasalis::common;

namespace {

// One conversion row: the source mask, the Qt mask expected, and the keep-literals flag and blank
// character that the second and third fields should produce.
struct ConversionCase {
    const char* editMask;
    const char* qtMask;
    bool keepLiterals;
    char blank;
};

// The edit masks of the system's columns; 0 and 9 swap meaning between the two languages.
TEST(EditMask, ConvertsTheSystemsMasks) {
    // Worked row: "!99/99/0099;1;_" gives "00/00/9900;_". Each 9 becomes 0 and each 0 becomes 9,
    // the leading "!" goes, field "1" sets keepLiterals, and "_" is both the blank and the Qt
    // mask's suffix.
    const ConversionCase cases[] = {
        {"!99/99/0099;1;_", "00/00/9900;_", true, '_'},
        {"!99/99/9900;1; ", "00/00/0099; ", true, ' '},
        {"!99\\.999\\-999;0; ", "00.000-000; ", false, ' '},
        {"!\\(99\\)0000-0000;0;_", "(00)9999-9999;_", false, '_'},
        {">LL;0;_", ">AA;_", false, '_'},
        {"!90:00;0;_", "09:99;_", false, '_'},
        {"!>ccc<\\-9999;0; ", ">xxx<-0000; ", false, ' '},
        {"00000\\-999;0;_", "99999-000;_", false, '_'},
        {"000.000.000-00;0;_", "999.999.999-99;_", false, '_'},
        {"00.000.000/0000-00;0;_", "99.999.999/9999-99;_", false, '_'},
        // Letters, alphanumerics, any character, case switched off, escaped Qt mask characters.
        {"Ll Aa Cc <>#;1;*", "Aa Nn Xx !#;*", true, '*'},
        {"\\D\\9-Nx;0;_", "\\D\\9-\\N\\x;_", false, '_'},
        // Without the fields, literals are kept and the blank is "_".
        {"000-00", "999-99;_", true, '_'},
        {"000-00;0", "999-99;_", false, '_'},
    };
    for (const ConversionCase& c : cases) {
        const EditMask m = parseEditMask(QString::fromUtf8(c.editMask));
        EXPECT_EQ(m.qtMask, QString::fromUtf8(c.qtMask)) << c.editMask;
        // Both entry points must give the same Qt mask, so toQtInputMask and parseEditMask cannot
        // drift apart.
        EXPECT_EQ(toQtInputMask(QString::fromUtf8(c.editMask)), m.qtMask) << c.editMask;
        EXPECT_EQ(m.keepLiterals, c.keepLiterals) << c.editMask;
        EXPECT_EQ(m.blank, QLatin1Char(c.blank)) << c.editMask;
    }
}

struct StoredCase {
    const char* editMask;
    const char* shown;
    const char* stored;
};

TEST(EditMask, StoredValueLeavesOutWhatTheMaskDoesNotKeep) {
    // With keep-literals 0 the literals drop out ("30.130-010" to "30130010"). With 1 they stay,
    // but trailing blanks go ("01/02/____" to "01/02/"). Text made only of blanks and literals
    // stores as empty.
    const StoredCase cases[] = {
        {"!99\\.999\\-999;0; ", "30.130-010", "30130010"},
        {"!>ccc<\\-9999;0; ", "ABC-1234", "ABC1234"},
        {"000.000.000-00;0;_", "123.456.789-09", "12345678909"},
        {"!\\(99\\)0000-0000;0;_", "(31)3333-4444", "3133334444"},
        {"!90:00;0;_", "09:30", "0930"},
        {"!99/99/0099;1;_", "01/02/2024", "01/02/2024"},
        {"!99/99/0099;1;_", "01/02/____", "01/02/"},
        {"!99/99/0099;1;_", "__/__/____", ""},
        {"!99\\.999\\-999;0; ", "  .   -   ", ""},
        // Typed without its literals, the text still lines up with the mask.
        {"!99\\.999\\-999;1; ", "30130010", "30.130-010"},
    };
    for (const StoredCase& c : cases) {
        EXPECT_EQ(storedValue(parseEditMask(QString::fromUtf8(c.editMask)), QString::fromUtf8(c.shown)),
                  QString::fromUtf8(c.stored))
            << c.editMask << " " << c.shown;
    }
}

struct TypingCase {
    const char* editMask;
    const char* keys;
    const char* shown;
};

// What a user types into a QLineEdit with the converted mask.
TEST(EditMask, QtAcceptsWhatTheOldMaskAccepted) {
    // Qt skips keys that a position refuses: in "ab01" only "01" lands, ">" upper-cases "abc", and
    // under ">LL" the "1" is dropped, leaving "MG".
    const TypingCase cases[] = {
        {"!99/99/0099;1;_", "01022024", "01/02/2024"},
        {"!99/99/0099;1;_", "ab01", "01/__/____"},
        {"!>ccc<\\-9999;0; ", "abc1234", "ABC-1234"},
        {">LL;0;_", "m1g", "MG"},
        {"00.000.000/0000-00;0;_", "11222333000181", "11.222.333/0001-81"},
    };
    for (const TypingCase& c : cases) {
        QLineEdit edit;
        edit.setInputMask(toQtInputMask(QString::fromUtf8(c.editMask)));
        // The cursor goes back to the start so the keys fill the mask from its first position.
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, QString::fromUtf8(c.keys));
        EXPECT_EQ(edit.displayText(), QString::fromUtf8(c.shown)) << c.editMask << " " << c.keys;
    }
}

} // namespace
