#include "consultation/nfeexport.h"

#include "common/decimal.h"
#include "common/displaymask.h"
#include "common/textencoding.h"
#include "data/database.h"
#include "data/sql.h"
#include "reports/engine/outputfile.h"

#include <QDir>
#include <QHash>
#include <QSqlRecord>
#include <cmath>
#include <optional>

namespace brasalis::consultation {

namespace {

// One invoice with its entry's columns (empty when the entry is missing), by the names selected.
using Row = QHash<QString, QVariant>;

// How a field's content goes into its positions.
enum class Fill {
    Text,       // left-aligned, cut to the width, blanks after
    Digits,     // a whole number, zeros before; one that does not fit stops the export
    Hundredths, // an amount as a whole number of hundredths (halves to even), zeros before
};

struct RecordField {
    int position; // 1-based
    int width;
    Fill fill;
    QString name; // the column, for messages
    std::function<QVariant(const Row&)> content;
};

QVariant column(const Row& row, const QString& name) {
    return row.value(name.toLower());
}
QString text(const Row& row, const QString& name) {
    const QVariant v = column(row, name);
    return v.isNull() ? QString() : v.toString();
}
QVariant date(const Row& row, const QString& name) {
    return exportDate(data::fromDbDateTime(column(row, name)));
}
std::function<QVariant(const Row&)> textOf(const QString& name) {
    return [name](const Row& row) { return text(row, name); };
}
std::function<QVariant(const Row&)> dateOf(const QString& name) {
    return [name](const Row& row) { return date(row, name); };
}
std::function<QVariant(const Row&)> amountOf(const QString& name) {
    return [name](const Row& row) { return column(row, name).toDouble(); };
}

// "1.101" gives "1101": the first character and the third to fifth. Without a CFOP, the purchase
// inside the state or from another state by the producer's state.
QVariant cfopCode(const Row& row) {
    const QString cfop = text(row, "CFOP");
    if (cfop.trimmed().isEmpty())
        return text(row, "Cod_uf_produtor") == QLatin1String("MG") ? QStringLiteral("1101")
                                                                   : QStringLiteral("2101");
    return cfop.left(1) + cfop.mid(2, 3);
}

// The producer of the invoice's entry.
const QList<RecordField>& producerLine() {
    static const QList<RecordField> fields{
        {1, 1, Fill::Text, {}, [](const Row&) { return QStringLiteral("1"); }},
        {2, 18, Fill::Text, "DAT_ENTRADA", dateOf("DAT_ENTRADA")},
        {20, 40, Fill::Text, "Nom_produtor", textOf("Nom_produtor")},
        {60, 40, Fill::Text, "End_produtor", textOf("End_produtor")},
        {100, 20, Fill::Text, "End_produtor_bairro", textOf("End_produtor_bairro")},
        {120, 2, Fill::Text, "Cod_uf_produtor", textOf("Cod_uf_produtor")},
        {122, 25, Fill::Text, "Nom_munic_produtor", textOf("Nom_munic_produtor")},
        {147, 10, Fill::Text, "NRO_ENTRADA", textOf("NRO_ENTRADA")},
        {157, 14, Fill::Text, "CIC_PRODUTOR", textOf("CIC_PRODUTOR")},
        {171, 1, Fill::Text, "TIPO_PESS_PRODUTOR", textOf("TIPO_PESS_PRODUTOR")},
    };
    return fields;
}

// The invoice.
const QList<RecordField>& invoiceLine() {
    static const QList<RecordField> fields{
        {1, 1, Fill::Text, {}, [](const Row&) { return QStringLiteral("2"); }},
        {2, 8, Fill::Digits, "Nro_nfe", [](const Row& row) { return column(row, "Nro_nfe"); }},
        {10, 18, Fill::Text, "Dat_nfe", dateOf("Dat_nfe")},
        {28, 8, Fill::Hundredths, "Qtd_m3", amountOf("Qtd_m3")},
        {36, 9, Fill::Hundredths, "Vlr_m3", amountOf("Vlr_m3")},
        {45, 9, Fill::Hundredths, "Vlr_total", amountOf("Vlr_total")},
        {54, 9, Fill::Hundredths, "Vlr_tx_florestal", amountOf("Vlr_tx_florestal")},
        {63, 9, Fill::Hundredths, "Vlr_icms", amountOf("Vlr_icms")},
        {72, 9, Fill::Hundredths, "Vlr_inss", amountOf("Vlr_inss")},
        {81, 9, Fill::Digits, {}, [](const Row&) { return 0; }},
        {90, 9, Fill::Hundredths, "Vr_base_iocms", amountOf("Vr_base_iocms")},
        {99, 9, Fill::Text, "Data_Vencto", dateOf("Data_Vencto")},
        {108, 4, Fill::Text, "CFOP", cfopCode},
    };
    return fields;
}

// The value in whole hundredths, halves to even, from the digits the value shows (1.005 is 1.005);
// nothing for a value no field holds (more than 18 digits, infinite, not a number).
std::optional<qint64> hundredths(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const common::DecimalDigits d =
        common::roundToDecimals(common::decimalDigits(value), 2, common::Rounding::HalfEven);
    if (d.isZero()) return 0;
    if (d.exponent + 2 > 18) return std::nullopt;
    qint64 result = 0;
    for (QChar c : d.digits)
        result = result * 10 + c.digitValue();
    for (int shift = d.exponent + 2 - int(d.digits.size()); shift > 0; --shift)
        result *= 10;
    return d.negative ? -result : result;
}

// A whole number as stored: a text or a fraction is not one.
std::optional<qint64> wholeNumber(const QVariant& value) {
    if (value.isNull()) return 0;
    bool ok = false;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double x = value.toDouble();
        if (!std::isfinite(x) || x != std::trunc(x) || std::fabs(x) >= 9.0e18) return std::nullopt;
        return qint64(x);
    }
    const qint64 n = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// How a value is named in a message: as the window shows an amount, or in words when it is no number.
QString shownAmount(double value) {
    if (std::isnan(value)) return QStringLiteral("indefinido (NaN)");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("infinito") : QStringLiteral("-infinito");
    return common::formatDisplayMask("###,###,##0.00", value);
}

[[noreturn]] void doesNotFit(const Row& row, const RecordField& field, const QString& shown) {
    throw common::Error(QString("Nota fiscal %1: o valor %2 de %3 não cabe nas %4 posições do arquivo %5. "
                                "O arquivo não foi gerado.")
                            .arg(text(row, "Nro_nfe").trimmed(), shown, field.name)
                            .arg(field.width)
                            .arg(kExportFileName));
}

QString numberField(const Row& row, const RecordField& field, std::optional<qint64> number,
                    const QString& shown) {
    const QString digits = number ? QString::number(*number) : QString();
    if (!number || *number < 0 || digits.size() > field.width) doesNotFit(row, field, shown);
    return digits.rightJustified(field.width, QLatin1Char('0'));
}

// One line from its declaration: each field at its position, in its width.
QString line(const QList<RecordField>& fields, const Row& row) {
    QString result;
    for (const RecordField& field : fields) {
        Q_ASSERT(result.size() == field.position - 1);
        const QVariant value = field.content(row);
        switch (field.fill) {
        case Fill::Text:
            // A stored line break or control character is a blank: the file keeps two lines an invoice.
            result += common::blankControls(value.toString())
                          .left(field.width)
                          .leftJustified(field.width, QLatin1Char(' '));
            break;
        case Fill::Digits:
            result += numberField(row, field, wholeNumber(value), common::blankControls(value.toString()));
            break;
        case Fill::Hundredths:
            result += numberField(row, field, hundredths(value.toDouble()), shownAmount(value.toDouble()));
            break;
        }
    }
    return result;
}

const QStringList kInvoiceColumns{"id",       "Nro_nfe",       "Dat_nfe",          "Qtd_m3",
                                  "Vlr_m3",   "Vlr_total",     "Vlr_tx_florestal", "Vlr_icms",
                                  "Vlr_inss", "Vr_base_iocms", "Data_Vencto",      "CFOP"};
const QStringList kEntryColumns{"DAT_ENTRADA",         "Nom_produtor",    "End_produtor",
                                "End_produtor_bairro", "Cod_uf_produtor", "Nom_munic_produtor",
                                "NRO_ENTRADA",         "CIC_PRODUTOR",    "TIPO_PESS_PRODUTOR"};

// An invoice's entry is the truckload of the same ticket and movement kind.
const QString kInvoicesWithEntries = QStringLiteral(
    "nfe LEFT JOIN ent_carvao ON ent_carvao.NRO_ENTRADA = nfe.Nro_entrada AND ent_carvao.Fato = nfe.Fato");

constexpr int kPageRows = 500;

class InvoiceReader {
  public:
    InvoiceReader(const QSqlDatabase& db, int first, std::optional<int> last)
        : m_db(db), m_sql(data::SqlDialect::of(db)), m_first(first), m_last(last) {
        for (const QString& c : kInvoiceColumns)
            m_columns << "nfe." + c;
        for (const QString& c : kEntryColumns)
            m_columns << "ent_carvao." + c;
    }

    // The next rows in number order after the last one read; empty at the end.
    QList<Row> nextPage(int limit = kPageRows) {
        data::SelectBuilder select(m_sql, kInvoicesWithEntries);
        select.columns(m_columns).where(
            data::comparison("nfe.Nro_nfe", data::Compare::GreaterOrEqual, m_first));
        if (m_last) select.where(data::comparison("nfe.Nro_nfe", data::Compare::LessOrEqual, *m_last));
        const QStringList key{"nfe.Nro_nfe", "nfe.id"};
        if (m_after)
            select.after(key, *m_after);
        else
            select.orderBy(key);
        const data::Statement s = select.limit(limit).build();
        QSqlQuery query = data::exec(m_db, s.text, s.values);
        QList<Row> rows;
        while (query.next()) {
            Row row;
            for (int i = 0; i < m_columns.size(); ++i)
                row.insert(m_columns[i].section('.', 1).toLower(), query.value(i));
            rows << row;
        }
        if (!rows.isEmpty()) m_after = QVariantList{rows.last().value("nro_nfe"), rows.last().value("id")};
        return rows;
    }

  private:
    QSqlDatabase m_db;
    data::SqlDialect m_sql;
    int m_first;
    std::optional<int> m_last;
    QStringList m_columns;
    std::optional<QVariantList> m_after;
};

QVariant scalarOf(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query = data::exec(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

} // namespace

QString exportDate(const QDateTime& date) {
    if (!date.isValid()) return {};
    const int year = date.date().year();
    const QString yy = year >= 2000 && year <= 2050
                           ? QString::number(year % 100).rightJustified(2, QLatin1Char('0'))
                           : QStringLiteral("99");
    return date.toString(QStringLiteral("dd/MM/")) + yy;
}

ExportOutcome exportInvoices(const QSqlDatabase& db, int first, int last, const QString& folder,
                             const ExportProgress& progress) {
    const QDir dir(folder);
    if (folder.trimmed().isEmpty() || !dir.exists())
        throw common::Error(
            QString("A pasta %1 não existe. O arquivo %2 não foi gerado.").arg(folder, kExportFileName));
    ExportOutcome outcome;
    outcome.path = dir.absoluteFilePath(kExportFileName);

    // The invoices from the first number up to the last; when there is none, the first invoice at or
    // above the first number is written all the same (the old export wrote it before looking at the
    // last number). Only that case looks beyond the range.
    int total = first <= last ? scalarOf(db, "SELECT COUNT(*) FROM nfe WHERE Nro_nfe >= ? AND Nro_nfe <= ?",
                                         {first, last})
                                    .toInt()
                              : 0;
    const bool onlyFirst = total == 0;
    if (onlyFirst) total = 1;

    reports::OutputFile file(outcome.path);
    InvoiceReader reader(db, first, onlyFirst ? std::nullopt : std::optional<int>(last));
    for (;;) {
        const int limit = onlyFirst ? 1 : kPageRows;
        const QList<Row> rows = reader.nextPage(limit);
        for (const Row& row : rows) {
            const QString lines = line(producerLine(), row) + "\r\n" + line(invoiceLine(), row) + "\r\n";
            file.write(common::encodeText(lines, common::TextEncoding::Cp1252));
            file.check();
            ++outcome.invoices;
            if (progress) progress(outcome.invoices, std::max(total, outcome.invoices));
        }
        if (onlyFirst || rows.size() < limit) break; // a last page: asking again would only search
    }
    file.commit();
    return outcome;
}

} // namespace brasalis::consultation
