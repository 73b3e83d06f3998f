#include "nfe/formatting.h"

#include "common/decimal.h"

#include <QHash>

namespace brasalis::nfe {

QString PadText(const QString& s, int n) {
    return s.size() >= n ? s.left(n) : s + QString(n - s.size(), QLatin1Char(' '));
}

QString PadZeroLeft(const QString& s, int n) {
    return s.size() >= n ? s.left(n) : QString(n - s.size(), QLatin1Char('0')) + s;
}

QString PadZeroRight(const QString& s, int n) {
    return s.size() >= n ? s.left(n) : s + QString(n - s.size(), QLatin1Char('0'));
}

QString FixedDecimal(double x, int a, int b) {
    if (x == 0.0) return QString(a + b, QLatin1Char('0'));
    const common::DecimalDigits d =
        common::roundToDecimals(common::decimalDigits(x), 5, common::Rounding::HalfAwayFromZero);
    QString integer, decimals;
    if (d.exponent > 0) {
        integer = d.digits.left(d.exponent);
        integer += QString(std::max<qsizetype>(0, d.exponent - d.digits.size()), QLatin1Char('0'));
        decimals = d.digits.mid(d.exponent);
    } else {
        integer = QStringLiteral("0");
        decimals = QString(-d.exponent, QLatin1Char('0')) + d.digits;
    }
    if (d.isZero()) integer = QStringLiteral("0"), decimals.clear();
    if (d.negative && !d.isZero()) integer.prepend(QLatin1Char('-'));
    return PadZeroLeft(integer, a) + PadZeroRight(decimals.left(b), b);
}

QString RecordDate(const QDate& date) {
    // A year of more than four digits would lengthen the record.
    const bool fits = date.isValid() && date.year() >= 1 && date.year() <= 9999;
    return fits ? date.toString(QStringLiteral("ddMMyyyy")) : QString(8, QLatin1Char('0'));
}

QString FoldAccents(const QString& s) {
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
    QString key = QStringLiteral("C") + runFato.left(1) + filial.trimmed() + serie.trimmed().left(1) +
                  QString::number(nroNfe + 1000000).mid(1);
    key = key.trimmed();
    if (key.size() < 12) key += QLatin1Char(' ');
    return key.left(12);
}

QDate typedDate(const QString& text) {
    const QString t = text.trimmed();
    if (t == QLatin1String("00/00/0000")) return QDate(1900, 1, 1);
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
    if (dot >= 0) code.remove(dot, 1);
    return code;
}

QString natureText(const QString& cfopCode, bool complementary) {
    if (complementary) return QStringLiteral("NOTA COMPLEMENTAR");
    if (cfopCode == QLatin1String("1101")) return QStringLiteral("COMPRA P/ INDUSTRIALIZA");
    if (cfopCode == QLatin1String("2101")) return QStringLiteral("COMPRA P/INDUSTRIALIZAC");
    if (cfopCode == QLatin1String("5101")) return QStringLiteral("VENDA PROD. ESTABELECIM");
    if (cfopCode == QLatin1String("6101")) return QStringLiteral("VENDA PROD.ESTABELECIM.");
    return {};
}

} // namespace brasalis::nfe
