/*
 * Checks the shared helpers of funcoes. They cover one-digit tests, CPF and CNPJ check digits, CIC
 * validation against a person type with the message a caller shows, Portuguese words for hundreds
 * and money amounts, aligned numeric formatting, blank padding, and the first and last days of a
 * month. Bad dates must raise ConversionError with a fixed message. Memo printing must reach a
 * printer object and a plain callback the same way. Most tests walk literal tables and stream the
 * input into each failure.
 */
#include "common/conversion.h"
#include "common/funcoes.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace brasalis::common;

namespace {

// Only a one-character string from 0 to 9 passes; empty text, a letter, two digits, a space and
// "/" all fail.
TEST(Funcoes, EhDigitoAcceptsExactlyOneDigit) {
    EXPECT_TRUE(EhDigito(QStringLiteral("0")));
    EXPECT_TRUE(EhDigito(QStringLiteral("9")));
    for (const char* text : {"", "a", "12", " ", "/"})
        EXPECT_FALSE(EhDigito(QString::fromUtf8(text))) << text;
}

// Changing either of the last two check digits makes a number fail, and so does a wrong length or
// a non-digit.
TEST(Funcoes, CheckDigits) {
    for (const char* cpf : {"12345678909", "11144477735", "00000000000"})
        EXPECT_TRUE(CpfValido(QString::fromUtf8(cpf))) << cpf;
    for (const char* cpf : {"12345678900", "12345678919", "11144477734", "1234567890", "1234567890a"})
        EXPECT_FALSE(CpfValido(QString::fromUtf8(cpf))) << cpf;
    for (const char* cnpj : {"11222333000181", "11444777000161"})
        EXPECT_TRUE(CnpjValido(QString::fromUtf8(cnpj))) << cnpj;
    for (const char* cnpj : {"11222333000182", "11222333000191", "1122233300018", "11.222.333/0001"})
        EXPECT_FALSE(CnpjValido(QString::fromUtf8(cnpj))) << cnpj;
}

struct CicCase {
    const char* number;
    const char* type;
    bool valid;
    const char* message; // "" when nothing is shown
};

TEST(Funcoes, ValidaCicPessoa) {
    const char* empty = "CIC não preenchido";
    const char* format = "Formato do cic invalido ou não numerico";
    const char* mismatch = "CPF/CNPF não corresponde ao tipo de pessoa informado";
    // Per the rows, "/" is accepted in a CPF but "-" or spaces give the format message. A bad
    // check digit is invalid with no message. A length that does not fit the type gives the
    // mismatch message.
    const CicCase cases[] = {
        {"", "F", false, empty},
        {"12345678909", "F", true, ""},
        {"123.456.789/09", "F", true, ""},
        {"123.456.789-09", "F", false, format},
        {"123 456 789 09", "F", false, format},
        {"12345678900", "F", false, ""},
        {"12345678909", "J", false, mismatch},
        {"1234567890", "F", false, mismatch},
        {"11222333000181", "J", true, ""},
        {"11.222.333/0001-81", "J", true, ""},
        {"11.222.333/0001-82", "J", false, ""},
        {"11.222.333/0001-81", "F", false, mismatch},
        {"11222333000181", "F", false, mismatch},
    };
    for (const CicCase& c : cases) {
        const CicVerdict verdict = ValidaCicPessoa(QString::fromUtf8(c.number), QString::fromUtf8(c.type));
        EXPECT_EQ(verdict.valid, c.valid) << c.number << " " << c.type;
        // What the caller shows.
        const QStringList shown = verdict.message.isEmpty() ? QStringList{} : QStringList{verdict.message};
        // *c.message is true only for a non-empty C string.
        const QStringList expected = *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{};
        EXPECT_EQ(shown, expected) << c.number << " " << c.type;
    }
}

struct WordsCase {
    const char* digits;
    const char* words;
};

TEST(Funcoes, CentenaPorExtenso) {
    // "100" alone is the lowercase "cem", while a hundred with a remainder uses "Cento e". Leading
    // zeros drop the hundreds word ("021" gives "Vinte e Um"), and "000" gives an empty string.
    const WordsCase cases[] = {
        {"100", "cem"},
        {"101", "Cento e Um"},
        {"110", "Cento e Dez"},
        {"115", "Cento e Quinze"},
        {"120", "Cento e Vinte"},
        {"999", "Novecentos e Noventa e Nove"},
        {"010", "Dez"},
        {"011", "Onze"},
        {"021", "Vinte e Um"},
        {"005", "Cinco"},
        {"200", "Duzentos"},
        {"303", "Trezentos e Três"},
        {"000", ""},
    };
    for (const WordsCase& c : cases)
        EXPECT_EQ(CentenaPorExtenso(QString::fromUtf8(c.digits)), QString::fromUtf8(c.words)) << c.digits;
}

struct AmountCase {
    double value;
    const char* words;
};

TEST(Funcoes, ValorPorExtenso) {
    // Amounts are rounded to cents first: 1.999 gives "Dois Reais", 0.999 gives "Um Real", and
    // 0.004 gives an empty string. One takes the singular Real or Centavo. A whole number of
    // millions or billions takes "de Reais".
    const AmountCase cases[] = {
        {0, ""},
        {1, "Um Real"},
        {2, "Dois Reais"},
        {100, "cem Reais"},
        {110, "Cento e Dez Reais"},
        {1000, "Um Mil Reais"},
        {1100, "Um Mil e cem Reais"},
        {1234, "Um Mil, Duzentos e Trinta e Quatro Reais"},
        {2500, "Dois Mil e Quinhentos Reais"},
        {21.01, "Vinte e Um Reais e Um Centavo"},
        {1.01, "Um Real e Um Centavo"},
        {1.999, "Dois Reais"},
        {0.999, "Um Real"},
        {1000000, "Um Milhão de Reais"},
        {1000000.5, "Um Milhão de Reais e Cinquenta Centavos"},
        {3000000, "Três Milhões de Reais"},
        {2000000000, "Dois Bilhões de Reais"},
        {1001000000, "Um Bilhão e Um Milhão de Reais"},
        {2123000000, "Dois Bilhões, Cento e Vinte e Três Milhões de Reais"},
        {2000001000, "Dois Bilhões e Um Mil Reais"},
        {1234567.89,
         "Um Milhão, Duzentos e Trinta e Quatro Mil, Quinhentos e Sessenta e Sete Reais e Oitenta e Nove "
         "Centavos"},
        {0.5, "Cinquenta Centavos"},
        {0.01, "Um Centavo"},
        {0.004, ""},
    };
    for (const AmountCase& c : cases)
        EXPECT_EQ(ValorPorExtenso(c.value), QString::fromUtf8(c.words)) << c.value;
}

struct AlignedCase {
    QString mask;
    double value;
    QString text;
};

// "#" positions with no digit become blanks, "." separates thousands and "," marks decimals:
// 1234.5 under "###,##0.00" is "  1.234,50", ten wide. The 41-position mask yields only 30
// characters, 29 blanks and "5".
TEST(Funcoes, FormataAlinhado) {
    const AlignedCase cases[] = {
        {QStringLiteral("###,##0.00"), 1234.5, QStringLiteral("  1.234,50")},
        {QStringLiteral("#0.00 %"), 5, QStringLiteral(" 5,00 %")},
        {QStringLiteral("0"), 123456, QStringLiteral("123456")},
        {QString(40, QLatin1Char('#')) + QLatin1Char('0'), 5,
         QString(29, QLatin1Char(' ')) + QLatin1Char('5')},
    };
    for (const AlignedCase& c : cases)
        EXPECT_EQ(FormataAlinhado(c.mask, c.value), c.text) << c.mask.toStdString();
}

// Brancos stops at 240 blanks and gives empty text for a negative count. CompletaBrancos pads on
// the right up to the width and never cuts a longer text.
TEST(Funcoes, BlankPadding) {
    EXPECT_EQ(Brancos(3), QStringLiteral("   "));
    EXPECT_EQ(Brancos(300), QString(240, QLatin1Char(' ')));
    EXPECT_EQ(Brancos(-1), QString());
    EXPECT_EQ(CompletaBrancos(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
    EXPECT_EQ(CompletaBrancos(QStringLiteral("abcdef"), 4), QStringLiteral("abcdef"));
}

// A stored text with line breaks, tabs or printer commands pads like any other: one blank for each
// control character, so a printed line keeps its columns and the form its lines.
TEST(Funcoes, BlankPaddingTurnsControlCharactersIntoBlanks) {
    // Per the rows, CR, LF, tab, form feed, vertical tab, ESC, NUL, DEL and 0x80 to 0x9f each
    // become one blank, so "a\r\nb" is four characters padded to six.
    const struct {
        QString text;
        int width;
        QString padded;
    } cases[] = {
        {QStringLiteral("a\r\nb"), 6, QStringLiteral("a  b  ")},
        {QStringLiteral("\tJOÃO\x1b@"), 8, QStringLiteral(" JOÃO @ ")},
        {QString(QChar(0)) + QStringLiteral("x") + QChar(0x7f) + QChar(0x85) + QChar(0x9f), 5,
         QStringLiteral(" x   ")},
        {QStringLiteral("linha\fnova\vfim"), 4, QStringLiteral("linha nova fim")},
        {QStringLiteral("Ç€ ñ\u00a0"), 6, QStringLiteral("Ç€ ñ\u00a0 ")}, // printable, kept
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompletaBrancos(c.text, c.width), c.padded) << c.text.toStdString();
}

struct MonthCase {
    const char* date;
    const char* first;
    const char* last;
};

TEST(Funcoes, MonthLimits) {
    // A one-digit day and a two-digit year are accepted ("1/12/99" gives 1999), and February
    // follows leap years: 29 days in 2024, 28 in 2023.
    const MonthCase cases[] = {
        {"31/01/2026", "01/01/2026", "31/01/2026"}, {"15/02/2024", "01/02/2024", "29/02/2024"},
        {"15/02/2023", "01/02/2023", "28/02/2023"}, {"10/04/2025", "01/04/2025", "30/04/2025"},
        {"1/12/99", "01/12/1999", "31/12/1999"},
    };
    for (const MonthCase& c : cases) {
        EXPECT_EQ(PrimeiroDiaMes(QString::fromUtf8(c.date)), QString::fromUtf8(c.first)) << c.date;
        EXPECT_EQ(UltimoDiaMes(QString::fromUtf8(c.date)), QString::fromUtf8(c.last)) << c.date;
    }
    // An impossible day, empty text and an ISO date each throw ConversionError, and the message
    // quotes the input.
    for (const char* bad : {"31/02/2024", "", "2024-02-15"}) {
        const QString expected = QStringLiteral("'%1' is not a valid date").arg(QString::fromUtf8(bad));
        try {
            UltimoDiaMes(QString::fromUtf8(bad));
            ADD_FAILURE() << "no error for " << bad;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.message(), expected);
        }
        EXPECT_THROW(PrimeiroDiaMes(QString::fromUtf8(bad)), ConversionError) << bad;
    }
}

// Either through a callback or any printer with print(lines, font, size).
TEST(Funcoes, ImprimeMemoPrintsEveryLineOnceInCourier) {
    // Records one print call, so the comparison covers the lines, the font and the size together.
    struct Job {
        QStringList lines;
        QString font;
        int size;
        bool operator==(const Job&) const = default;
    };
    struct Printer {
        QList<Job> jobs;
        void print(const QStringList& lines, const QString& font, int size) {
            jobs.append({lines, font, size});
        }
    } printer;
    const QStringList lines{QStringLiteral("linha 1"), QString(), QStringLiteral("linha 3")};
    // The blank middle line must reach the printer as it is, in Courier New at size 10.
    const Job expected{lines, QStringLiteral("Courier New"), 10};

    ImprimeMemo(lines, printer);
    // The same lines go once to the object and once through a lambda, so both paths must leave
    // identical jobs.
    ImprimeMemo(lines, [&](const QStringList& l, const QString& f, int s) { printer.print(l, f, s); });
    EXPECT_EQ(printer.jobs, (QList<Job>{expected, expected}));
}

} // namespace
