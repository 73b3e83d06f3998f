/*
 * Builds the payment receipt from helpers that fill a recibo row (payee columns, voucher
 * reference, net), text helpers for masks, month names and wrapping, and two report definitions.
 * fillInReceipt places recibo fields on a pre-printed form, using one of two geometries chosen by
 * FillInForm. plainPaperReceipt draws the whole framed receipt twice on one page and appends the
 * company's parametro columns to the row. Both read their rows into memory once and give the
 * report a rows callback over that copy. Texts that may run long go through wrapped, which spreads
 * wrapText's lines over fixed boxes.
 */
#include "documents/receipt.h"

#include "common/displaymask.h"
#include "common/funcoes.h"
#include "data/database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace brasalis::documents {

using reports::Item;
using reports::ReportContext;

namespace {

// Pattern shared by the fill-in form's amounts and by the volume, density and humidity in the
// voucher text.
const QString kAmount = QStringLiteral("###,###,##0.00");

// The receipt's columns as the layouts read them, in one order.
const QStringList kReceiptColumns = {
    "Nro_entrada", "Fato",    "Data",       "Cpf",          "Nome",        "Endereco",
    "Cidade",      "Uf",      "Vlr_bruto",  "Desc_outros1", "Vlr_outros1", "Desc_outros2",
    "Vrl_outros2", "Vlr_Liq", "Referencia", "Cheque",       "Banco"};

// Copies the first columns values of each row in select order; no rows gives an empty list.
QList<QVariantList> readRows(QSqlQuery& q, int columns) {
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

// Callers print nothing for the day, month or year when this date is invalid.
QDate receiptDate(const ReportContext& c) {
    return data::fromDbDateTime(c.row().value("Data")).date();
}

} // namespace

void applyPayee(data::Dataset& receipt, data::Dataset& entry, Payee payee) {
    // from and to pair up by position (CPF, name, address, town, state), so both lists must keep
    // the same order and length.
    const bool producer = payee == Payee::Producer;
    const QStringList from = producer ? QStringList{"CIC_PRODUTOR", "Nom_produtor", "End_produtor",
                                                    "Nom_munic_produtor", "Cod_uf_produtor"}
                                      : QStringList{"CGCCPF_MOTORISTA", "NOM_MOTORISTA", "END_MOTORISTA",
                                                    "NUN_MOTORISTA", "UF_MOTORISTA"};
    const QStringList to = {"Cpf", "Nome", "Endereco", "Cidade", "Uf"};
    for (int i = 0; i < to.size(); ++i)
        receipt.setValue(to[i], entry.value(from[i]));
}

bool isVoucherType(const QString& tipoRecibo) {
    return tipoRecibo.trimmed() == QLatin1String("VRC");
}

std::optional<double> voucherVolume(const QVariant& bagged, const QVariant& bulk) {
    // Both parts must be present; 0 counts as a value, so 0 and 12 give 12.
    if (bagged.isNull() || bulk.isNull()) return std::nullopt;
    return bagged.toDouble() + bulk.toDouble();
}

QString voucherReference(double volume, int voucher, double density, double humidity, const QString& plate) {
    // Example: volume 12, voucher 7, density 0, humidity 3 and a blank plate give the volume text,
    // "VRC No. 7", then only the humidity part, then a final period; density and humidity appear
    // only when positive.
    QString text = "PAGTO DE " + common::formatDisplayMask(kAmount, volume) + " M3 DE CARVAO, VRC No. " +
                   QString::number(voucher);
    if (density > 0) text += " - DENSIDADE: " + common::formatDisplayMask(kAmount, density);
    if (humidity > 0) text += " - UMIDADE: " + common::formatDisplayMask(kAmount, humidity);
    if (!plate.trimmed().isEmpty()) text += " - PLACA : " + plate.trimmed();
    return text.trimmed() + ".";
}

double receiptNet(double gross, double deduction1, double deduction2) {
    // Example: gross 1000 with deductions 50 and 30 gives 920.
    return gross - deduction1 - deduction2;
}

QString monthName(int month) {
    static const QStringList names = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                                      "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
    // Example: 3 gives MARÇO; 0 or 13 give an empty string.
    return month >= 1 && month <= 12 ? names[month - 1] : QString();
}

namespace {
// The characters of the text fill the mask's digit places from the left; places left over stay blank.
QString throughMask(const QString& mask, const QString& text) {
    QString out;
    int next = 0;
    // Example: mask 000.000.000-00 with 12345 gives "123.45 .   -  ". Any character fills a digit
    // place, and text beyond the mask's digit places is cut.
    for (const QChar m : mask) {
        if (m == QLatin1Char('0'))
            out += next < text.size() ? text[next++] : QLatin1Char(' ');
        else
            out += m;
    }
    return out;
}
} // namespace

QString maskedCnpj(const QString& number) {
    return throughMask(QStringLiteral("00.000.000/0000-00"), number.trimmed());
}

QString maskedTaxpayer(const QString& number) {
    const QString n = number.trimmed();
    // More than 13 characters takes the 14-place company mask, otherwise the 11-place personal
    // mask, so a 12- or 13-character number loses its last characters.
    return n.size() > 13 ? maskedCnpj(n) : throughMask(QStringLiteral("000.000.000-00"), n);
}

QStringList wrapText(const QFont& font, const QString& text, double widthMm, int maxLines) {
    QStringList lines;
    QString current;
    // Whitespace is collapsed first, then lines fill greedily while the measured width stays
    // within widthMm; a single word wider than the box still gets a line of its own.
    for (const QString& word : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (current.isEmpty() || reports::textWidthMm(font, candidate) <= widthMm) {
            current = candidate;
        } else {
            lines << current;
            current = word;
        }
    }
    if (!current.isEmpty()) lines << current;
    // What does not fit the last line stays on it: the engine shrinks or cuts it there.
    while (lines.size() > maxLines && maxLines > 0) {
        const QString last = lines.takeLast();
        lines.last() += QLatin1Char(' ') + last;
    }
    return lines;
}

FillInForm fillInFormFor(const QString& modeloNf) {
    // Only one model string selects the second geometry; any other model, including an empty one,
    // gets the default.
    return modeloNf.trimmed() == QLatin1String("Montelavra") ? FillInForm::Montelavra : FillInForm::Default;
}

namespace {

constexpr double kW = 196;    // the plain-paper page inside its margins
constexpr double kCopy = 140; // each copy's height

// Lines of a text cut to a box, each an item of its own.
QList<Item> wrapped(const QFont& font, QRectF box, double lineMm, int maxLines,
                    std::function<QString(const ReportContext&)> text) {
    // One item per line slot at y + i × lineMm. Each item re-wraps the whole text for its row and
    // takes line i, and value(i) gives an empty string where the text has fewer lines.
    QList<Item> items;
    for (int i = 0; i < maxLines; ++i)
        items << reports::textExpression(
            QRectF(box.x(), box.y() + i * lineMm, box.width(), lineMm),
            [=](const ReportContext& c) { return wrapText(font, text(c), box.width(), maxLines).value(i); });
    return items;
}

} // namespace

reports::ReportDefinition fillInReceipt(const QSqlDatabase& db, int nroEntrada, const QString& fato,
                                        FillInForm form) {
    QSqlQuery q = data::exec(db,
                             "SELECT " + kReceiptColumns.join(", ") +
                                 " FROM recibo WHERE Nro_entrada = ? AND Fato = ? ORDER BY id",
                             {nroEntrada, fato});
    QList<QVariantList> rows = readRows(q, kReceiptColumns.size());
    // With no recibo row the report still gets one row of nulls, so the blank form prints once.
    if (rows.isEmpty()) rows << QVariantList(kReceiptColumns.size());

    const bool montelavra = form == FillInForm::Montelavra;
    reports::ReportDefinition report;
    report.name = montelavra ? "TFrecibo_repi" : "TFrecibo_rep";
    report.title = QStringLiteral("Recibo");
    report.font = QFont("Liberation Sans", 9);
    // Margins and page size follow the form; only the second geometry sets a page size here.
    report.marginsMm = montelavra ? QMarginsF(10, 5, 5, 10) : QMarginsF(5, 5, 5, 5);
    if (montelavra) report.pageSize = QPageSize(QPageSize::Quarto);
    // The lambda holds its own copy of the rows, so the definition does not need the query after
    // returning.
    report.rows = [rows] { return reports::memoryRows(kReceiptColumns, rows); };

    constexpr double kLine = 4.5;     // the height of a printed line
    constexpr double kAmountW = 23.8; // the boxes of the amounts
    // Every box is one printed line high.
    const auto at = [](double x, double y, double w) { return QRectF(x, y, w, kLine); };
    const auto amount = [&](double x, double y, const QString& column) {
        return reports::field(at(x, y, kAmountW), column, kAmount, Qt::AlignRight | Qt::AlignVCenter);
    };
    const auto text = [&](double x, double y, double w, const QString& column) {
        return reports::field(at(x, y, w), column);
    };
    const auto words = [](const ReportContext& c) {
        return common::ValorPorExtenso(c.row().number("Vlr_Liq"));
    };
    const auto reference = [](const ReportContext& c) { return c.row().text("Referencia"); };
    const auto day = [](const ReportContext& c) {
        const QDate d = receiptDate(c);
        return d.isValid() ? QString::number(d.day()) : QString();
    };
    const auto year = [](const ReportContext& c) {
        const QDate d = receiptDate(c);
        return d.isValid() ? QString::number(d.year()) : QString();
    };
    // The second geometry prints the month's number, the default one its name from monthName.
    const auto month = [montelavra](const ReportContext& c) {
        const QDate d = receiptDate(c);
        if (!d.isValid()) return QString();
        return montelavra ? QString::number(d.month()) : monthName(d.month());
    };

    QList<Item> items;
    // Coordinates are millimetres inside the margins, each set measured for its own pre-printed
    // form.
    if (!montelavra) {
        items << amount(175.4, 20.6, "Vlr_bruto") << text(40.7, 21.2, 100, "Nome")
              << text(148.4, 25.9, 26, "Desc_outros1") << amount(175.4, 25.9, "Vlr_outros1")
              << text(40.2, 28.0, 60, "Endereco") << text(100.5, 27.5, 33, "Cidade")
              << text(134.4, 27.5, 10, "Uf") << text(148.4, 31.2, 26, "Desc_outros2")
              << amount(175.4, 31.2, "Vrl_outros2") << text(40.7, 34.4, 60, "Cpf")
              << amount(175.4, 37.6, "Vlr_Liq")
              << reports::field(at(29.9, 54.5, 26.5), "Vlr_Liq", kAmount, Qt::AlignRight | Qt::AlignVCenter);
        // Amount in words on up to two lines; anything longer piles onto the second line through
        // wrapText.
        items << wrapped(report.font, QRectF(70.9, 54.5, 131.5, 2 * kLine), kLine, 2, words);
        // The reference gets five lines inside a 23.5 mm box.
        items << wrapped(report.font, QRectF(58.7, 64.8, 141.6, 23.5), kLine, 5, reference);
        items << reports::textExpression(at(136.0, 93, 20), day)
              << reports::textExpression(at(157.2, 93, 40), month)
              << reports::textExpression(at(197.9, 93, 7), year) << text(51.3, 99.5, 80, "Cheque")
              << text(51.3, 104.2, 80, "Banco");
        report.bands << reports::makeBand(reports::BandKind::Detail, 141.3, items);
    } else {
        // Unlike the default form, this one has no second net amount, cheque or bank.
        items << amount(184.4, 42.3, "Vlr_bruto") << text(30.2, 127.5, 90, "Nome")
              << text(141.0, 49.2, 43, "Desc_outros1") << amount(184.4, 49.2, "Vlr_outros1")
              << text(29.6, 133.9, 90, "Endereco") << text(30.2, 140.2, 60, "Cidade")
              << text(90.5, 140.8, 10, "Uf") << text(141.0, 56.1, 43, "Desc_outros2")
              << amount(184.4, 56.1, "Vrl_outros2") << text(30.7, 146.6, 60, "Cpf")
              << amount(183.9, 63.5, "Vlr_Liq");
        items << wrapped(report.font, QRectF(30.7, 72.5, 177.3, 2 * kLine), kLine, 2, words);
        items << wrapped(report.font, QRectF(40.2, 84.9, 167.7, 23.5), kLine, 5, reference);
        items << reports::textExpression(at(120.7, 145.3, 10), day)
              << reports::textExpression(at(132.3, 145.3, 10), month)
              << reports::textExpression(at(142.3, 145.3, 12), year);
        report.bands << reports::makeBand(reports::BandKind::Detail, 140.2, items);
    }
    return report;
}

reports::ReportDefinition plainPaperReceipt(const QSqlDatabase& db, qint64 receiptId) {
    const QStringList companyColumns = {"NOM_EMPRESA",     "CIC_EMPRESA",        "INS_ESTADUAL",
                                        "END_EMPRESA_RUA", "END_EMPRESA_BAIRRO", "END_EMPRESA_NOM_MUNIC",
                                        "END_CEP",         "END_EMPRESA_UF"};
    QSqlQuery q =
        data::exec(db, "SELECT " + kReceiptColumns.join(", ") + " FROM recibo WHERE id = ?", {receiptId});
    QList<QVariantList> rows = readRows(q, kReceiptColumns.size());
    // Company columns come from the first parametro row by id; with none, par is a list of nulls
    // of the same length.
    QSqlQuery p = data::exec(db, "SELECT " + companyColumns.join(", ") + " FROM parametro ORDER BY id");
    const QList<QVariantList> company = readRows(p, companyColumns.size());
    const QVariantList par = company.value(0, QVariantList(companyColumns.size()));
    // Each receipt row gets the company values appended in companyColumns order, matching the
    // column list below; an unknown id leaves rows empty.
    for (QVariantList& row : rows)
        row += par;
    const QStringList columns = kReceiptColumns + companyColumns;

    reports::ReportDefinition report;
    report.name = "TFRecibo_Laser_rep";
    report.title = QStringLiteral("Recibo");
    report.font = QFont("Liberation Sans", 9);
    report.marginsMm = QMarginsF(7, 7, 7, 7);
    report.rows = [columns, rows] { return reports::memoryRows(columns, rows); };

    // A bold copy of the report font for captions and titles.
    const QFont bold = [&] {
        QFont f = report.font;
        f.setBold(true);
        return f;
    }();
    const auto trimmed = [](const ReportContext& c, const char* column) {
        return c.row().text(column).trimmed();
    };
    const auto center = Qt::AlignHCenter | Qt::AlignVCenter;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;

    QList<Item> items;
    // Two identical copies stacked: copy 0 starts at 0 mm, copy 1 at 141.5 mm.
    for (int copy = 0; copy < 2; ++copy) {
        const double y0 = copy * (kCopy + 1.5);
        // Boxes are 5 mm high unless h is given, and are shifted down by the copy's y0.
        const auto r = [y0](double x, double y, double w, double h = 5) { return QRectF(x, y0 + y, w, h); };
        // Full page width by default; x1 and x2 shorten the rule.
        const auto line = [&](double y, double x1 = 0, double x2 = kW) {
            items << reports::rule(y0 + y, x1, x2);
        };
        const auto put = [&](QRectF rect, std::function<QString(const ReportContext&)> f,
                             Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter, bool strong = false) {
            Item item = reports::textExpression(rect, std::move(f), a);
            if (strong) item.font = bold;
            items << item;
        };
        // Wraps a constant text as an expression item, so it takes the same alignment and bold
        // options as put.
        const auto fixed = [&](QRectF rect, const QString& text,
                               Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter, bool strong = false) {
            put(
                rect, [text](const ReportContext&) { return text; }, a, strong);
        };

        line(0); // the frame's top
        // Issuer and title
        put(
            r(2, 2, 126), [=](const ReportContext& c) { return trimmed(c, "NOM_EMPRESA"); }, center, true);
        put(
            r(2, 8, 126),
            [=](const ReportContext& c) {
                return "CNPJ.: " + maskedCnpj(c.row().text("CIC_EMPRESA")) +
                       "    Inscriçao Estadual: " + trimmed(c, "INS_ESTADUAL");
            },
            center);
        put(
            r(2, 13, 126),
            [=](const ReportContext& c) {
                return trimmed(c, "END_EMPRESA_RUA") + " - " + trimmed(c, "END_EMPRESA_BAIRRO");
            },
            center);
        put(
            r(2, 18, 126),
            [=](const ReportContext& c) {
                return trimmed(c, "END_CEP") + " - " + trimmed(c, "END_EMPRESA_NOM_MUNIC") + " - " +
                       trimmed(c, "END_EMPRESA_UF");
            },
            center);
        // The only text that differs between the two copies.
        fixed(r(176, 1, 18), copy == 0 ? QStringLiteral("1ª Via ") : QStringLiteral("2ª Via "), right);
        fixed(r(132, 7, 62), QStringLiteral("RECIBO DE PAGAMENTO"), center, true);
        fixed(r(132, 13, 62), QStringLiteral("A FORNECEDOR"), center, true);
        line(24);

        // Payee and amounts
        fixed(r(2, 26, 20), QStringLiteral("NOME:"), Qt::AlignLeft | Qt::AlignVCenter, true);
        items << reports::field(r(22, 26, 100), "Nome");
        fixed(r(2, 32, 20), QStringLiteral("END.:"), Qt::AlignLeft | Qt::AlignVCenter, true);
        put(r(22, 32, 100), [=](const ReportContext& c) {
            return trimmed(c, "Endereco") + " - " + trimmed(c, "Cidade") + " - " + trimmed(c, "Uf");
        });
        fixed(r(2, 38, 20), QStringLiteral("CPF/CNPJ:"), Qt::AlignLeft | Qt::AlignVCenter, true);
        put(r(22, 38, 100), [](const ReportContext& c) { return maskedTaxpayer(c.row().text("Cpf")); });
        // Caption and amount column for the rows at 26, 32, 38 and 44 mm; the two deduction
        // captions come from the receipt row.
        const QList<std::tuple<double, std::function<QString(const ReportContext&)>, QString>> amounts = {
            {26, [](const ReportContext&) { return QStringLiteral("Vr. Bruto - R$"); }, "Vlr_bruto"},
            {32, [](const ReportContext& c) { return c.row().text("Desc_outros1"); }, "Vlr_outros1"},
            {38, [](const ReportContext& c) { return c.row().text("Desc_outros2"); }, "Vrl_outros2"},
            {44, [](const ReportContext&) { return QStringLiteral("Vr. Líquido - R$"); }, "Vlr_Liq"}};
        for (const auto& [y, caption, column] : amounts) {
            put(r(130, y, 36), caption);
            items << reports::field(r(166, y, 28), column, "#,##0.00", right);
            // A rule 5 mm under each amount spans only the amounts' column from 130 to 194; the
            // last one lies at 49 mm, just above the full rule at 51.
            line(y + 5, 130, 194);
        }
        line(51);

        // The sentence, the amount in words and what it refers to
        put(
            r(2, 53, 192),
            [=](const ReportContext& c) {
                return "Recebi(emos) de " + trimmed(c, "NOM_EMPRESA") + " a importância de";
            },
            center);
        fixed(r(2, 60, 8), QStringLiteral("R$"), Qt::AlignLeft | Qt::AlignVCenter, true);
        // Not placed through r, so y0 is added here; two lines of 4.5 mm fill its 9 mm height.
        items << wrapped(report.font, QRectF(12, y0 + 59, 182, 9), 4.5, 2, [](const ReportContext& c) {
            return "(" + common::ValorPorExtenso(c.row().number("Vlr_Liq")) + ")";
        });
        fixed(r(2, 70, 25), QStringLiteral("Relativo a:"), Qt::AlignLeft | Qt::AlignVCenter, true);
        // Three lines of 4.5 mm inside a 14 mm box.
        items << wrapped(report.font, QRectF(28, y0 + 70, 166, 14), 4.5, 3,
                         [](const ReportContext& c) { return c.row().text("Referencia"); });
        line(86);

        // Cashier, cheque and bank; place, date and signature
        fixed(r(2, 88, 40), QStringLiteral("O Caixa"), Qt::AlignLeft | Qt::AlignVCenter, true);
        fixed(r(2, 95, 20), QStringLiteral("O Cheque"));
        items << reports::field(r(24, 95, 70), "Cheque");
        fixed(r(2, 101, 20), QStringLiteral("Banco"));
        items << reports::field(r(24, 101, 70), "Banco");
        put(
            r(100, 90, 94),
            [](const ReportContext& c) {
                // The day is padded to two digits, so 5 prints as 05, and the month name comes
                // from the Brazilian Portuguese locale.
                const QDate d = data::fromDbDateTime(c.row().value("Data")).date();
                QString text = c.row().text("END_EMPRESA_NOM_MUNIC").trimmed() + " - " +
                               QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) + " de " +
                               QLocale(QLocale::Portuguese, QLocale::Brazil).standaloneMonthName(d.month()) +
                               " de " + QString::number(d.year());
                // Only a to z are raised: accented letters keep their case, as the form always showed them.
                for (QChar& ch : text)
                    if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ch = ch.toUpper();
                return text;
            },
            center);
        // Signature rule from 110 to 186 mm, with its caption just below it.
        line(104, 110, 186);
        fixed(r(110, 104.5, 76), QStringLiteral("ASSINATURA"), center);
        line(112);

        fixed(r(2, 113, 90), QStringLiteral("CONTABILIZAÇAO"), Qt::AlignLeft | Qt::AlignVCenter, true);
        fixed(r(100, 113, 94), QStringLiteral("OBSERVAÇOES"), Qt::AlignLeft | Qt::AlignVCenter, true);
        // Each copy's frame runs 140 mm from its top rule to its bottom rule.
        line(kCopy); // the frame's bottom
    }
    // At 140.75 mm, between the first copy's bottom at 140 and the second's top at 141.5.
    items << reports::rule(kCopy + 0.75, 0, kW); // the cut between the copies
    // 282 mm holds both copies: the second one ends at 141.5 + 140 = 281.5.
    report.bands << reports::makeBand(reports::BandKind::Detail, 2 * kCopy + 2, items);
    return report;
}

} // namespace brasalis::documents
