/*
 * Overloads that gtest finds by argument type. A list prints its items joined by " | ", and a
 * variant prints its type name with its string form.
 */
#pragma once
// Readable failure messages for Qt values in assertions.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& value, std::ostream* out) { *out << '"' << value.toStdString() << '"'; }
inline void PrintTo(const QStringList& value, std::ostream* out)
{
    *out << '[' << value.join(" | ").toStdString() << ']';
}
inline void PrintTo(const QVariant& value, std::ostream* out)
{
    *out << value.typeName() << '(' << value.toString().toStdString() << ')';
}
