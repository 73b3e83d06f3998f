#pragma once
// Fixed-width records declared as tables of fields (number, position, width, primitive, content) and the
// one writer that lays a record out from its table.
#include "nfe/formatting.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace brasalis::nfe {

enum class Prim {
    Text,      // PadText
    ZeroLeft,  // PadZeroLeft
    ZeroRight, // PadZeroRight
    Decimal,   // FixedDecimal with intDigits, decDigits
    Date,      // ddmmyyyy
};

template <typename Context> struct FieldDef {
    int number;
    int position; // 1-based
    int width;
    Prim prim;
    int intDigits = 0, decDigits = 0; // Decimal only
    // Text for T/ZL/ZR, a number for N, a QDate for D.
    std::function<QVariant(const Context&)> content;
};

template <typename Context> using RecordLayout = std::vector<FieldDef<Context>>;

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

// A field's text in exactly its width; control characters in a text become blanks, so a stored line
// break never splits a record.
QString formatField(Prim prim, int width, int intDigits, int decDigits, const QVariant& value);

// The record's text, every field at its position.
template <typename Context> QString writeRecord(const RecordLayout<Context>& layout, const Context& context) {
    QString line;
    for (const auto& f : layout)
        line += formatField(f.prim, f.width, f.intDigits, f.decDigits, f.content(context));
    return line;
}

} // namespace brasalis::nfe
