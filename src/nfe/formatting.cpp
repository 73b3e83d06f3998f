/*
 * Implements the text helpers the interchange records rely on: accent folding through a table
 * built once, the 12-character invoice key, parsing of typed dates shared with the batch criteria,
 * and the CFOP and nature-of-operation texts.
 */
#include "nfe/formatting.h"

#include "common/decimal.h"

#include <QHash>

namespace brasalis::nfe {

QString FoldAccents(const QString& s) {
    // Built on the first call from the mapping strings below and then reused; characters outside
    // the table pass through, so the length never changes.
    static const QHash<QChar, QChar> table = [] {
        QHash<QChar, QChar> t;
        auto map = [&t](const QString& from, char to) {
            for (QChar c : from)
                t.insert(c, QLatin1Char(to));
        };
        map(QStringLiteral("&"), 'e');
        map(QStringLiteral("§ºòóôõö"), 'o');
        map(QStringLiteral("ªàáâãä"), 'a');
        map(QStringLiteral("ÀÁÂÃÄ"), 'A');
        map(QStringLiteral("Ç"), 'C');
        map(QStringLiteral("ÈÉÊË"), 'E');
        map(QStringLiteral("ÌÍÎÏ"), 'I');
        map(QStringLiteral("Ñ"), 'N');
        map(QStringLiteral("ÒÓÔÕÖ"), 'O');
        map(QStringLiteral("ÙÚÛÜ"), 'U');
        map(QStringLiteral("ç"), 'c');
        map(QStringLiteral("èéêë"), 'e');
        map(QStringLiteral("ìíîï"), 'i');
        map(QStringLiteral("ñ"), 'n');
        map(QStringLiteral("ùúûü"), 'u');
        return t;
    }();
    QString out = s;
    for (QChar& c : out) {
        const auto it = table.constFind(c);
        if (it != table.constEnd()) c = *it;
    }
    return out;
}

QString MakeInvoiceKey(const QString& runFato, const QString& filial, const QString& serie, qint64 nroNfe) {
    // Adding 1000000 and dropping the first digit pads the number to six digits. Fato "EF", branch
    // "01", series "1" and number 42 give "CE011000042", eleven characters.
    QString key = QStringLiteral("C") + runFato.left(1) + filial.trimmed() + serie.trimmed().left(1) +
                  QString::number(nroNfe + 1000000).mid(1);
    key = key.trimmed();
    // One space is appended at most, so the example above becomes twelve characters while a key
    // shorter than eleven stays short.
    if (key.size() < 12) key += QLatin1Char(' ');
    return key.left(12);
}

QDate typedDate(const QString& text) {
    const QString t = text.trimmed();
    // The all-zero text means no lower bound and maps to the first day of 1900.
    if (t == QLatin1String("00/00/0000")) return QDate(1900, 1, 1);
    // Anything else, "99/99/9999" included, goes through strict dd/MM/yyyy parsing and comes back
    // invalid when it is no real date.
    return QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
}

QString ToSqlDate(const QString& text) {
    const QDate d = typedDate(text);
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QString cfopCode(const QString& cfop) {
    return withoutFirstDot(cfop);
}

QString withoutFirstDot(const QString& text) {
    QString code = text.trimmed();
    const qsizetype dot = code.indexOf(QLatin1Char('.'));
    // Only the first dot goes: "1.101" gives "1101" and "1.2.3" gives "12.3".
    if (dot >= 0) code.remove(dot, 1);
    return code;
}

QString natureText(const QString& cfopCode, bool complementary) {
    // A complementary row overrides the CFOP; an unlisted code gives an empty nature.
    if (complementary) return QStringLiteral("NOTA COMPLEMENTAR");
    if (cfopCode == QLatin1String("1101")) return QStringLiteral("COMPRA P/ INDUSTRIALIZA");
    if (cfopCode == QLatin1String("2101")) return QStringLiteral("COMPRA P/INDUSTRIALIZAC");
    if (cfopCode == QLatin1String("5101")) return QStringLiteral("VENDA PROD. ESTABELECIM");
    if (cfopCode == QLatin1String("6101")) return QStringLiteral("VENDA PROD.ESTABELECIM.");
    return {};
}

} // namespace brasalis::nfe
