/*
 * Tests the comparison of the version stored in the database with the system's version, the number
 * made from a version string, and the long Portuguese date. The cases take 4.08.030 as the system
 * version.
 */
#include "shell/dateinwords.h"
#include "shell/version.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace brasalis::shell;

// No warning is expected when the versions match, even with trailing spaces. A lower stored
// version says the database is out of date and shows both versions. A higher one says the system
// is out of date. A string not shaped like d.dd.ddd, including an empty one, cannot be compared.
TEST(VersionCheck, ComparesTheDatabaseWithTheSystem) {
    const struct {
        QString stored;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("4.08.030"), std::nullopt},
        {QStringLiteral("4.08.030  "), std::nullopt},
        {QStringLiteral("4.07.999"),
         QStringLiteral("O banco de dados está desatualizado!\n"
                        "Versão do Banco : 4.07.999\nVersão do Sistema : 4.08.030")},
        {QStringLiteral("3.99.999"),
         QStringLiteral("O banco de dados está desatualizado!\n"
                        "Versão do Banco : 3.99.999\nVersão do Sistema : 4.08.030")},
        {QStringLiteral("4.09.000"), QStringLiteral("O sistema está desatualizado!")},
        {QStringLiteral("4.08.031"), QStringLiteral("O sistema está desatualizado!")},
        {QStringLiteral("abc"),
         QStringLiteral("A versão do banco de dados (abc) não pode ser comparada com a versão do sistema.")},
        {QStringLiteral("4.8.30"),
         QStringLiteral(
             "A versão do banco de dados (4.8.30) não pode ser comparada com a versão do sistema.")},
        {QString(),
         QStringLiteral("A versão do banco de dados () não pode ser comparada com a versão do sistema.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(versionWarning(c.stored), c.expected) << c.stored.toStdString();
}

// The selected digits are joined: "4.08.030" gives 4, 08 and 030, so 408030. Dashes in place of
// the dots give no number, so the separators are checked too.
TEST(VersionCheck, NumberTakesCharacters1And3To4And6To8) {
    EXPECT_EQ(versionNumber(QStringLiteral("4.08.030")), 408030);
    EXPECT_EQ(versionNumber(QStringLiteral("1.00.001")), 100001);
    EXPECT_EQ(versionNumber(QStringLiteral("4-08-030")), std::nullopt);
}

TEST(DateInWords, PortugueseWithCapitalWeekdayWhateverTheMachineLocale) {
    // The default locale is saved, set to US English to show that the output ignores it, and
    // restored at the end. A failed EXPECT does not return early, so the restore always runs and
    // later tests are not affected.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(dateInWords(QDate(2026, 6, 1)), QStringLiteral("Segunda-feira, 01 de junho de 2026"));
    EXPECT_EQ(dateInWords(QDate(2026, 12, 8)), QStringLiteral("Terça-feira, 08 de dezembro de 2026"));
    EXPECT_EQ(dateInWords(QDate(2027, 3, 14)), QStringLiteral("Domingo, 14 de março de 2027"));
    QLocale::setDefault(saved);
}
