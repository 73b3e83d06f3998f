#pragma once
// Fixed-width records and printed lines declared as tables of fields (number, position, width, primitive,
// content), one line a field, and the one writer that lays them out.
#include "common/textencoding.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace brasalis::common {

// Cut to the first n characters, or padded to n: with spaces on the right, zeros on the left, zeros on
// the right.
QString PadText(const QString& s, int n);
QString PadZeroLeft(const QString& s, int n);
QString PadZeroRight(const QString& s, int n);

// a+b digits without separator: the value rounded at the fifth decimal, its integer part padded (or cut,
// keeping the leftmost digits) to a digits, its decimals cut, not rounded, to b digits. A minus sign stays
// inside the integer part.
QString FixedDecimal(double x, int a, int b);

// "ddmmyyyy"; an invalid date, or one whose year is not of four digits, gives eight zeros.
QString RecordDate(const QDate& date);

enum class Prim {
    Text,       // PadText
    ZeroLeft,   // PadZeroLeft
    ZeroRight,  // PadZeroRight
    Decimal,    // FixedDecimal with intDigits, decDigits
    Date,       // ddmmyyyy
    Whole,      // a whole number, zeros before; one that does not fit throws FieldOverflow
    Hundredths, // an amount as whole hundredths (halves to even), zeros before; throws FieldOverflow
    // Printed lines, where a longer value is written whole and pushes the rest of the line to the right:
    Padded,  // a text, blanks after up to the width
    Literal, // a text as it is
    Masked,  // a number through the display mask, right-aligned in the mask's length
    Blank,   // width blanks
};

template <typename Context> struct FieldDef {
    int number;
    int position; // 1-based
    int width;
    Prim prim;
    int intDigits = 0, decDigits = 0; // Decimal only
    // Text for T/ZL/ZR, a number for N, a QDate for D.
    std::function<QVariant(const Context&)> content;
    QString name{}; // how a message names the field
    QString mask{}; // Masked only
};

template <typename Context> using RecordLayout = std::vector<FieldDef<Context>>;

// A value that does not fit its field: the record is not written.
struct FieldOverflow {
    QString shown; // the value as the user knows it
    int number = 0, width = 0;
    QString name{};
};

// What is wrong with a layout (a gap or overlap between fields, a decimal field whose digits do not fill
// its width, numbers out of order), empty when it is sound.
template <typename Context> QString layoutFault(const RecordLayout<Context>& layout, int recordWidth) {
    int next = 1, number = 0;
    for (const auto& f : layout) {
        if (f.number != number + 1) return QStringLiteral("campo %1 fora de ordem").arg(f.number);
        if (f.position != next)
            return QStringLiteral("campo %1 na posição %2, esperada %3")
                .arg(f.number)
                .arg(f.position)
                .arg(next);
        if (f.prim == Prim::Decimal && f.intDigits + f.decDigits != f.width)
            return QStringLiteral("campo %1: dígitos não preenchem a largura").arg(f.number);
        if (f.prim == Prim::Date && f.width != 8)
            return QStringLiteral("campo %1: data sem 8 posições").arg(f.number);
        next += f.width;
        number = f.number;
    }
    if (next - 1 != recordWidth)
        return QStringLiteral("registro de %1 posições, esperadas %2").arg(next - 1).arg(recordWidth);
    return {};
}

// A field's text in exactly its width (printed primitives: at least); control characters in a text become
// blanks, so a stored line break never splits a record.
QString formatField(Prim prim, int width, int intDigits, int decDigits, const QVariant& value,
                    const QString& mask = {});

// The record's text, every field at its position.
template <typename Context> QString writeRecord(const RecordLayout<Context>& layout, const Context& context) {
    QString line;
    for (const auto& f : layout) {
        try {
            line += formatField(f.prim, f.width, f.intDigits, f.decDigits,
                                f.content ? f.content(context) : QVariant(), f.mask);
        } catch (FieldOverflow& overflow) {
            overflow.number = f.number;
            overflow.width = f.width;
            overflow.name = f.name;
            throw;
        }
    }
    return line;
}

// A line of a printed form; onlyIf, when given, must hold for the line to be printed.
template <typename Context> struct PrintedLine {
    int number = 0; // 1-based
    RecordLayout<Context> fields{};
    std::function<bool(const Context&)> onlyIf{};
};

// The fields of a printed line numbered and placed one after the other by their declared widths.
template <typename Context>
PrintedLine<Context> printedLine(int number, RecordLayout<Context> fields,
                                 std::function<bool(const Context&)> onlyIf = {}) {
    int position = 1, n = 0;
    for (auto& f : fields) {
        f.number = ++n;
        f.position = position;
        position += f.width;
    }
    return {number, std::move(fields), std::move(onlyIf)};
}

// A form of numbered lines; a line not declared, or not printed, is `blank`.
template <typename Context> struct PrintedLayout {
    int lineCount = 0;
    QList<PrintedLine<Context>> lines{};
    QString blank{};
};

template <typename Context>
QStringList writeLines(const PrintedLayout<Context>& layout, const Context& context) {
    QStringList out(layout.lineCount, layout.blank);
    for (const auto& line : layout.lines)
        if (!line.onlyIf || line.onlyIf(context)) out[line.number - 1] = writeRecord(line.fields, context);
    return out;
}

// The bytes of a file of records: each line in the file's encoding, ended by CR LF.
QByteArray recordBytes(const QStringList& lines, TextEncoding encoding);

// Printed pieces of any context.
template <typename Context> FieldDef<Context> blanks(int count) {
    return {0, 0, count, Prim::Blank, 0, 0, {}};
}
template <typename Context>
FieldDef<Context> padded(std::function<QVariant(const Context&)> content, int width = 0) {
    return {0, 0, width, Prim::Padded, 0, 0, std::move(content)};
}
// A value's text as it is, declared in `width` positions.
template <typename Context>
FieldDef<Context> verbatim(std::function<QVariant(const Context&)> content, int width) {
    return {0, 0, width, Prim::Literal, 0, 0, std::move(content)};
}
template <typename Context> FieldDef<Context> literal(const QString& text) {
    return {0, 0, int(text.size()), Prim::Literal, 0, 0, [text](const Context&) { return QVariant(text); }};
}
template <typename Context>
FieldDef<Context> masked(const QString& mask, std::function<QVariant(const Context&)> content) {
    return {0, 0, int(mask.size()), Prim::Masked, 0, 0, std::move(content), {}, mask};
}

// A form whose pieces carry their values, built line by line.
struct Values {};
using Piece = FieldDef<Values>;
inline Piece sp(int count) {
    return blanks<Values>(count);
}
// A text padded with blanks to its width (a longer text is written whole).
inline Piece text(const QString& value, int width = 0) {
    return padded<Values>([value](const Values&) { return QVariant(value); }, width);
}
// A text written as it is.
inline Piece raw(const QString& value) {
    return literal<Values>(value);
}
// A number written with a display pattern and right-aligned in as many characters as the pattern has.
inline Piece pattern(const QString& mask, double value) {
    return masked<Values>(mask, [value](const Values&) { return QVariant(value); });
}

// One printed line from its pieces.
inline QString lineText(const RecordLayout<Values>& pieces) {
    return writeRecord(pieces, Values{});
}

class PrintedForm {
  public:
    explicit PrintedForm(int lineCount, QString blank = {}) {
        m_layout.lineCount = lineCount;
        m_layout.blank = std::move(blank);
    }
    PrintedForm& line(int number, const QList<Piece>& pieces) {
        m_layout.lines.push_back(
            printedLine<Values>(number, RecordLayout<Values>(pieces.begin(), pieces.end())));
        return *this;
    }
    QStringList lines() const { return writeLines(m_layout, Values{}); }

  private:
    PrintedLayout<Values> m_layout;
};

} // namespace brasalis::common
