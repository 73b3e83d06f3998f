#pragma once
// The shared helper routines of the old "funcoes" unit, with their original names.
#include <QString>
#include <QStringList>
#include <functional>

namespace brasalis::common {

// True if the text is exactly one of "0" to "9".
bool EhDigito(const QString& text);

// Check digits of an 11-digit CPF / a 14-digit CNPJ; any other text is invalid.
bool CpfValido(const QString& cpf);
bool CnpjValido(const QString& cnpj);

// A taxpayer number's verdict: valid or not, and what the user is told (empty for a wrong check digit,
// whose caller says why).
struct CicVerdict {
    bool valid = false;
    QString message;
};

// Checks a taxpayer number against the person type ("F" CPF, "J" CNPJ). Accepts plain digits and the
// forms 999.999.999/99 and 99.999.999/9999-99. An empty number, a non-numeric one and a length that does
// not fit the type carry a message.
CicVerdict ValidaCicPessoa(const QString& n, const QString& tipo);

// Words of a group of three digit characters ("115" gives "Cento e Quinze", "000" an empty text).
QString CentenaPorExtenso(const QString& digits);

// An amount of money in words ("Um Mil e cem Reais"); empty for zero. Below one real only the cents are
// written ("Cinquenta Centavos"). Negative amounts are written as their absolute value.
QString ValorPorExtenso(double value);

// The value formatted with the display mask, padded on the left to the mask's length (at most 29 blanks).
QString FormataAlinhado(const QString& mask, double value);

// That many blanks, at most 240.
QString Brancos(int count);

// The text followed by blanks up to the width; a longer text is returned whole. Control characters
// become blanks, so a stored line break never splits a printed line.
QString CompletaBrancos(const QString& text, int width);

QString SeTexto(bool condition, const QString& a, const QString& b);

// First and last day of the month of a date given as dd/mm/yyyy, as dd/mm/yyyy; a text that is not a date
// throws ConversionError.
QString PrimeiroDiaMes(const QString& date);
QString UltimoDiaMes(const QString& date);

// Prints text lines as one plain-text job; the printer seam is given as a callback so that this library
// does not depend on the printing one.
using PrintLines = std::function<void(const QStringList& lines, const QString& font, int size)>;
void ImprimeMemo(const QStringList& lines, const PrintLines& print);

// The same on any printer with print(lines, font, size), such as platform::TextPrinter.
template <typename Printer>
requires requires(Printer& p, const QStringList& l) {
    p.print(l, QString(), 0);
}
void ImprimeMemo(const QStringList& lines, Printer& printer) {
    ImprimeMemo(lines, [&printer](const QStringList& l, const QString& font, int size) {
        printer.print(l, font, size);
    });
}

} // namespace brasalis::common
