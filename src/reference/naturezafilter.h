#pragma once
// The natures of operation that a search text selects.
#include <QList>
#include <QPair>
#include <QString>

namespace brasalis::reference {

enum class NaturezaFilter { Codigo, Nome };

struct Natureza {
    QString codigo;
    QString nome;
    bool operator==(const Natureza&) const = default;
};

// The natures (Codigo, Nome), in the given order, whose code or name contains the text in any case;
// an empty text keeps them all. '%' and '_' in the text stand for any text and any one character.
QList<Natureza> filterNaturezas(const QList<QPair<QString, QString>>& rows, const QString& text,
                                NaturezaFilter by);

} // namespace brasalis::reference
