/*
 * Writes the invoices within a number range to one cp1252 file. Each invoice gives two fixed-width
 * records: a producer line starting with "1" (171 positions) and an invoice line starting with "2"
 * (111 positions). The invoices are read in pages by keyset on (Nro_nfe, id) from nfe left-joined
 * with its entry, and every row becomes a hash keyed by lowercase column name that the layouts
 * read through small accessor functions. A value that does not fit its field raises an error
 * naming the invoice, which leaves the export before the file is committed.
 */
#include "consultation/nfeexport.h"

#include "common/record.h"
#include "data/database.h"
#include "data/sql.h"
#include "reports/engine/outputfile.h"

#include <QDir>
#include <QHash>
#include <QSqlRecord>
#include <optional>

namespace brasalis::consultation {

namespace {

// One invoice with its entry's columns (empty when the entry is missing), by the names selected.
using Row = QHash<QString, QVariant>;

constexpr common::Prim Text = common::Prim::Text, Digits = common::Prim::Whole,
                       Hundredths = common::Prim::Hundredths;

// Row keys are lowercased column names, so any spelling of a name finds its value. A column that
// was not selected gives an invalid QVariant.
QVariant column(const Row& row, const QString& name) {
    return row.value(name.toLower());
}
QString text(const Row& row, const QString& name) {
    const QVariant v = column(row, name);
    // A null value, such as any entry column of an invoice with no matching entry, gives an empty
    // string that a Text field pads with blanks.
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
    // An empty or all-blank CFOP gives 1101 when the producer's state is MG, and 2101 for any
    // other state, including none when the entry is missing.
    if (cfop.trimmed().isEmpty())
        return text(row, "Cod_uf_produtor") == QLatin1String("MG") ? QStringLiteral("1101")
                                                                   : QStringLiteral("2101");
    return cfop.left(1) + cfop.mid(2, 3);
}

// The producer of the invoice's entry.
const common::RecordLayout<Row>& producerLine() {
    // Contiguous fields covering positions 1 to 171. The 18-position date holds exportDate()'s
    // eight characters followed by blanks.
    static const common::RecordLayout<Row> fields{
        {1, 1, 1, Text, 0, 0, [](const Row&) { return QStringLiteral("1"); }, {}},
        {2, 2, 18, Text, 0, 0, dateOf("DAT_ENTRADA"), "DAT_ENTRADA"},
        {3, 20, 40, Text, 0, 0, textOf("Nom_produtor"), "Nom_produtor"},
        {4, 60, 40, Text, 0, 0, textOf("End_produtor"), "End_produtor"},
        {5, 100, 20, Text, 0, 0, textOf("End_produtor_bairro"), "End_produtor_bairro"},
        {6, 120, 2, Text, 0, 0, textOf("Cod_uf_produtor"), "Cod_uf_produtor"},
        {7, 122, 25, Text, 0, 0, textOf("Nom_munic_produtor"), "Nom_munic_produtor"},
        {8, 147, 10, Text, 0, 0, textOf("NRO_ENTRADA"), "NRO_ENTRADA"},
        {9, 157, 14, Text, 0, 0, textOf("CIC_PRODUTOR"), "CIC_PRODUTOR"},
        {10, 171, 1, Text, 0, 0, textOf("TIPO_PESS_PRODUTOR"), "TIPO_PESS_PRODUTOR"},
    };
    return fields;
}

// The invoice.
const common::RecordLayout<Row>& invoiceLine() {
    // Contiguous fields covering positions 1 to 111. Hundredths writes whole hundredths: 12.5 m3
    // gives 1250, written as "00001250" in field 4. Field 10 is always nine zeros, and the due
    // date's eight characters leave one blank in field 12.
    static const common::RecordLayout<Row> fields{
        {1, 1, 1, Text, 0, 0, [](const Row&) { return QStringLiteral("2"); }, {}},
        {2, 2, 8, Digits, 0, 0, [](const Row& row) { return column(row, "Nro_nfe"); }, "Nro_nfe"},
        {3, 10, 18, Text, 0, 0, dateOf("Dat_nfe"), "Dat_nfe"},
        {4, 28, 8, Hundredths, 0, 0, amountOf("Qtd_m3"), "Qtd_m3"},
        {5, 36, 9, Hundredths, 0, 0, amountOf("Vlr_m3"), "Vlr_m3"},
        {6, 45, 9, Hundredths, 0, 0, amountOf("Vlr_total"), "Vlr_total"},
        {7, 54, 9, Hundredths, 0, 0, amountOf("Vlr_tx_florestal"), "Vlr_tx_florestal"},
        {8, 63, 9, Hundredths, 0, 0, amountOf("Vlr_icms"), "Vlr_icms"},
        {9, 72, 9, Hundredths, 0, 0, amountOf("Vlr_inss"), "Vlr_inss"},
        {10, 81, 9, Digits, 0, 0, [](const Row&) { return 0; }, {}},
        {11, 90, 9, Hundredths, 0, 0, amountOf("Vr_base_iocms"), "Vr_base_iocms"},
        {12, 99, 9, Text, 0, 0, dateOf("Data_Vencto"), "Data_Vencto"},
        {13, 108, 4, Text, 0, 0, cfopCode, "CFOP"},
    };
    return fields;
}

// One line from its declaration; a value that does not fit its field stops the export.
QString line(const common::RecordLayout<Row>& fields, const Row& row) {
    // writeRecord fills in the overflowing field's number, width and name. This turns them into a
    // message that also names the invoice number.
    try {
        return common::writeRecord(fields, row);
    } catch (const common::FieldOverflow& overflow) {
        throw common::Error(
            QString("Nota fiscal %1: o valor %2 de %3 não cabe nas %4 posições do arquivo %5. "
                    "O arquivo não foi gerado.")
                .arg(text(row, "Nro_nfe").trimmed(), overflow.shown, overflow.name)
                .arg(overflow.width)
                .arg(kExportFileName));
    }
}

// id is selected only to break ties between invoices sharing a number in the keyset.
const QStringList kInvoiceColumns{"id",       "Nro_nfe",       "Dat_nfe",          "Qtd_m3",
                                  "Vlr_m3",   "Vlr_total",     "Vlr_tx_florestal", "Vlr_icms",
                                  "Vlr_inss", "Vr_base_iocms", "Data_Vencto",      "CFOP"};
const QStringList kEntryColumns{"DAT_ENTRADA",         "Nom_produtor",    "End_produtor",
                                "End_produtor_bairro", "Cod_uf_produtor", "Nom_munic_produtor",
                                "NRO_ENTRADA",         "CIC_PRODUTOR",    "TIPO_PESS_PRODUTOR"};

// An invoice's entry is the truckload of the same ticket and movement kind.
const QString kInvoicesWithEntries = QStringLiteral(
    "nfe LEFT JOIN ent_carvao ON ent_carvao.NRO_ENTRADA = nfe.Nro_entrada AND ent_carvao.Fato = nfe.Fato");

// Rows per query.
constexpr int kPageRows = 500;

class InvoiceReader {
  public:
    InvoiceReader(const QSqlDatabase& db, int first, std::optional<int> last)
        : m_db(db), m_sql(data::SqlDialect::of(db)), m_first(first), m_last(last) {
        // Column names qualified by table, invoice columns first. Their order is the order of the
        // query's values, which nextPage reads by index.
        for (const QString& c : kInvoiceColumns)
            m_columns << "nfe." + c;
        for (const QString& c : kEntryColumns)
            m_columns << "ent_carvao." + c;
    }

    // The next rows in number order after the last one read; empty at the end.
    QList<Row> nextPage(int limit = kPageRows) {
        // Keeps Nro_nfe >= first and, when a last number is given, <= last. After the first page,
        // reading resumes after the last (Nro_nfe, id) pair read instead of by offset, and id
        // keeps invoices that share a number from being repeated or skipped at a page boundary.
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
        // Remembers the last row's key for the next call. An empty page leaves the key as it was.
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
    // With no row the result is an invalid QVariant, whose toInt() is 0.
    return query.next() ? query.value(0) : QVariant();
}

} // namespace

QString exportDate(const QDateTime& date) {
    // An invalid date gives an empty text. A year from 2000 to 2050 gives its last two digits, so
    // 2007 gives "07"; any other year gives "99".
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
    // A blank or missing folder fails before any file is opened.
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
    // In that case the reader has no upper bound and takes one row, and progress counts against a
    // total of 1.
    const bool onlyFirst = total == 0;
    if (onlyFirst) total = 1;

    // The file is committed only after every invoice has been written.
    reports::OutputFile file(outcome.path);
    InvoiceReader reader(db, first, onlyFirst ? std::nullopt : std::optional<int>(last));
    for (;;) {
        const int limit = onlyFirst ? 1 : kPageRows;
        const QList<Row> rows = reader.nextPage(limit);
        for (const Row& row : rows) {
            file.write(common::recordBytes({line(producerLine(), row), line(invoiceLine(), row)},
                                           common::TextEncoding::Cp1252));
            file.check();
            ++outcome.invoices;
            // std::max keeps the reported total from falling below the count, for example when
            // invoices were added after the COUNT ran.
            if (progress) progress(outcome.invoices, std::max(total, outcome.invoices));
        }
        if (onlyFirst || rows.size() < limit) break; // a last page: asking again would only search
    }
    file.commit();
    return outcome;
}

} // namespace brasalis::consultation
