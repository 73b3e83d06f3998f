/*
 * Brazilian business helpers: check digits of CPF and CNPJ numbers, amounts written out in
 * Portuguese words, and padding, date and printing shortcuts. ValorPorExtenso formats the amount
 * with a fixed twelve-digit mask and cuts it into groups of three digits. Each group is spelled by
 * CentenaPorExtenso, and joiner links the groups with "e" or a comma. ValidaCicPessoa strips the
 * punctuation of the accepted forms before CpfValido or CnpjValido weigh the digits.
 */
#include "common/funcoes.h"

#include "common/conversion.h"
#include "common/displaymask.h"
#include "common/textencoding.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brasalis::common {

namespace {

// The word tables are indexed by digit value, and index 0 is empty so that a zero digit adds no
// word.
const std::array<const char*, 10> Units = {"",      "Um",   "Dois", "Três", "Quatro",
                                           "Cinco", "Seis", "Sete", "Oito", "Nove"};
const std::array<const char*, 10> Teens = {"",       "Onze",      "Doze",      "Treze",   "Quatorze",
                                           "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove"};
const std::array<const char*, 10> Tens = {"",          "Dez",      "Vinte",   "Trinta",  "Quarenta",
                                          "Cinquenta", "Sessenta", "Setenta", "Oitenta", "Noventa"};
const std::array<const char*, 10> Hundreds = {
    "",           "Cento",      "Duzentos",   "Trezentos",  "Quatrocentos",
    "Quinhentos", "Seiscentos", "Setecentos", "Oitocentos", "Novecentos"};

bool allDigits(const QString& text, qsizetype length) {
    if (text.size() != length) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

int digitAt(const QString& text, int i) {
    return text.at(i).unicode() - '0';
}

// 0 if the remainder is below 2, else 11 minus it.
int checkDigit(int sum) {
    // A sum of 295 leaves 9 and gives 2; a sum of 22 leaves 0 and gives 0.
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

bool hasAt(const QString& text, int position, char c) {
    // Positions are 1-based, and a text shorter than the position has no such character.
    return position <= text.size() && text.at(position - 1) == QLatin1Char(c);
}

QString word(const char* w) {
    return QString::fromUtf8(w);
}

// The joiner between a group and what follows it; `tested` decides between ", " and " e ".
QString joiner(const QString& before, const QString& after, const QString& tested) {
    // When the tested text already holds " e ", a comma keeps the phrase from chaining "e"s. So
    // 110002000 reads "Cento e Dez Milhões, Dois Mil".
    if (before.isEmpty() || after.isEmpty()) return {};
    return tested.contains(QLatin1String(" e ")) ? QStringLiteral(", ") : QStringLiteral(" e ");
}

} // namespace

bool EhDigito(const QString& text) {
    return allDigits(text, 1);
}

bool CpfValido(const QString& cpf) {
    if (!allDigits(cpf, 11)) return false;
    int sum = 0;
    // The second sum uses weights 11 down to 2 over the first ten digits, so it covers the first
    // check digit too.
    for (int i = 0; i < 9; ++i)
        sum += (10 - i) * digitAt(cpf, i);
    if (checkDigit(sum) != digitAt(cpf, 9)) return false;
    sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += (11 - i) * digitAt(cpf, i);
    return checkDigit(sum) == digitAt(cpf, 10);
}

bool CnpjValido(const QString& cnpj) {
    if (!allDigits(cnpj, 14)) return false;
    // The first check digit uses the list from its second entry (5,4,3,2,9..2) over twelve digits,
    // and the second uses the whole list over thirteen.
    static const int weights[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += weights[i + 1] * digitAt(cnpj, i);
    if (checkDigit(sum) != digitAt(cnpj, 12)) return false;
    sum = 0;
    for (int i = 0; i < 13; ++i)
        sum += weights[i] * digitAt(cnpj, i);
    return checkDigit(sum) == digitAt(cnpj, 13);
}

CicVerdict ValidaCicPessoa(const QString& n, const QString& tipo) {
    if (n.isEmpty()) {
        return {false, QStringLiteral("CIC não preenchido")};
    }
    QString cic = n;
    // "123.456.789/01" becomes "12345678901" and "12.345.678/0001-99" becomes "12345678000199".
    // Any other punctuation remains and fails the digit test below.
    if (hasAt(cic, 4, '.') && hasAt(cic, 8, '.') && hasAt(cic, 12, '/'))
        cic = cic.mid(0, 3) + cic.mid(4, 3) + cic.mid(8, 3) + cic.mid(12, 2);
    if (hasAt(cic, 3, '.') && hasAt(cic, 7, '.') && hasAt(cic, 11, '/') && hasAt(cic, 16, '-'))
        cic = cic.mid(0, 2) + cic.mid(3, 3) + cic.mid(7, 3) + cic.mid(11, 4) + cic.mid(16, 2);
    for (qsizetype i = 0; i < cic.size(); ++i) {
        if (!EhDigito(cic.mid(i, 1))) {
            return {false, QStringLiteral("Formato do cic invalido ou não numerico")};
        }
    }
    // An 11-digit number with type "J", or a 14-digit one with "F", gets the mismatch message.
    if (cic.size() == 11 && tipo == QLatin1String("F")) return {CpfValido(cic), {}};
    if (cic.size() != 14 || tipo != QLatin1String("J")) {
        return {false, QStringLiteral("CPF/CNPF não corresponde ao tipo de pessoa informado")};
    }
    return {CnpjValido(cic), {}};
}

QString CentenaPorExtenso(const QString& digits) {
    // rightJustified pads but never cuts, so more than three characters fail the digit test and
    // give "".
    const QString d = digits.rightJustified(3, QLatin1Char('0'));
    if (!allDigits(d, 3)) return {};
    const int h = digitAt(d, 0);
    const int t = digitAt(d, 1);
    const int u = digitAt(d, 2);
    QString tensWord;
    QString unitsWord;
    // For ten, the unit is 0, so "Dez" comes from the tens table; eleven to nineteen come from the
    // teens table.
    if (t == 1 && u != 0) {
        unitsWord = word(Teens[u]);
    } else {
        tensWord = word(Tens[t]);
        unitsWord = word(Units[u]);
    }
    QString hundredsWord;
    if (h == 1 && tensWord.isEmpty() && unitsWord.isEmpty())
        hundredsWord = QStringLiteral("cem");
    else
        hundredsWord = word(Hundreds[h]);

    QString result = hundredsWord;
    if (!hundredsWord.isEmpty() && (!tensWord.isEmpty() || !unitsWord.isEmpty()))
        result += QLatin1String(" e ");
    result += tensWord;
    if (!tensWord.isEmpty() && !unitsWord.isEmpty()) result += QLatin1String(" e ");
    return result + unitsWord;
}

QString ValorPorExtenso(double value) {
    value = std::fabs(value);
    if (value == 0) return {};
    // The result has twelve integer digits, then the comma at index 12 and the cents at 13-14.
    // Indices 0-2 hold billions, 3-5 millions, 6-8 thousands and 9-11 units. 1100.5 gives
    // "000000001100,50", which becomes "Um Mil e cem Reais e Cinquenta Centavos".
    const QString s = formatDisplayMask(QStringLiteral("000000000000.00"), value);
    const QString cents = CentenaPorExtenso(QLatin1Char('0') + s.mid(13, 2));
    const QString u = CentenaPorExtenso(s.mid(9, 3));
    QString t = CentenaPorExtenso(s.mid(6, 3));
    if (!t.isEmpty()) t += QLatin1String(" Mil");
    QString m = CentenaPorExtenso(s.mid(3, 3));
    if (!m.isEmpty())
        m += s.mid(3, 3) == QLatin1String("001") ? QStringLiteral(" Milhão") : QStringLiteral(" Milhões");
    QString b = CentenaPorExtenso(s.mid(0, 3));
    if (!b.isEmpty())
        b += s.mid(0, 3) == QLatin1String("001") ? QStringLiteral(" Bilhão") : QStringLiteral(" Bilhões");

    QString result;
    if (b.isEmpty() && m.isEmpty() && t.isEmpty() && u.isEmpty()) {
        // Below one real: the cents alone.
        if (cents.isEmpty()) return {};
        return cents + (s.mid(13, 2) == QLatin1String("01") ? QStringLiteral(" Centavo")
                                                            : QStringLiteral(" Centavos"));
    }
    // Whole millions or billions take "de Reais": 2000000 gives "Dois Milhões de Reais".
    if (t.isEmpty() && u.isEmpty()) {
        result = b + joiner(b, m, b.contains(QLatin1String(" e ")) ? b : m) + m + QStringLiteral(" de Reais");
    } else {
        const QString j1 = joiner(b, m + t + u, b.contains(QLatin1String(" e ")) ? b : m + t + u);
        const QString j2 = joiner(m, t + u, m.contains(QLatin1String(" e ")) ? m : t + u);
        const QString j3 = joiner(t, u, u);
        result = b + j1 + m + j2 + t + j3 + u;
        // The amount as written (rounded to the cent) decides the singular: 1.999 is "Dois Reais".
        result +=
            s.left(12) == QLatin1String("000000000001") ? QStringLiteral(" Real") : QStringLiteral(" Reais");
    }
    if (!cents.isEmpty()) {
        result +=
            QLatin1String(" e ") + cents +
            (s.mid(13, 2) == QLatin1String("01") ? QStringLiteral(" Centavo") : QStringLiteral(" Centavos"));
    }
    return result;
}

QString FormataAlinhado(const QString& mask, double value) {
    const QString s = formatDisplayMask(mask, value);
    // Mask "##0.00" with 5 gives "5,00", two characters shorter than the mask, so two blanks lead.
    const qsizetype pad = std::min<qsizetype>(mask.size() - s.size(), 29);
    return pad > 0 ? QString(pad, QLatin1Char(' ')) + s : s;
}

QString Brancos(int count) {
    return QString(std::clamp(count, 0, 240), QLatin1Char(' '));
}

QString CompletaBrancos(const QString& text, int width) {
    return blankControls(text).leftJustified(width, QLatin1Char(' '));
}

QString SeTexto(bool condition, const QString& a, const QString& b) {
    return condition ? a : b;
}

QString PrimeiroDiaMes(const QString& date) {
    const QDate d = toDate(date);
    // daysInMonth gives the last day, for example 29 in a leap-year February.
    return formatDate(QDate(d.year(), d.month(), 1));
}

QString UltimoDiaMes(const QString& date) {
    const QDate d = toDate(date);
    return formatDate(QDate(d.year(), d.month(), d.daysInMonth()));
}

void ImprimeMemo(const QStringList& lines, const PrintLines& print) {
    print(lines, QStringLiteral("Courier New"), 10);
}

} // namespace brasalis::common
