/*
 * Computes, prepares and prints the complementary invoice of a charcoal entry, working on two
 * data::Dataset rows: the invoice row and the entry row it belongs to. startEntryInvoice or
 * startComplement insert the invoice row; enterComplementWithholding and computeComplementForIssue
 * fill the withholding, total and ICMS; prepareComplementForIssue and adjustForPrinting set forest
 * tax, CFOP and printed values. ComplementPrint::from then snapshots both rows plus the state's
 * ICMS rate, and complementLines picks a layout by model name for layOut to fill a PrintedForm.
 * Money goes through Currency with half-even rounding, and totals are rounded to cents half away
 * from zero.
 */
#include "documents/complementaryinvoice.h"

#include "common/currency.h"
#include "common/displaymask.h"
#include "common/invoicerules.h"
#include "common/record.h"
#include "data/database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace brasalis::documents {

using common::Currency;
using common::pattern;
using common::Piece;
using common::PrintedForm;
using common::Rounding;
using common::sp;
using common::text;

// MAX over an empty series yields one row holding NULL, which toInt turns into 0, so the first
// number is 1; with 57 as the highest, the result is 58.
int nextInvoiceNumber(const QSqlDatabase& db, const QString& series) {
    QSqlQuery q =
        data::exec(db, "SELECT MAX(Nro_nfe) AS numero FROM nfe WHERE Serie = ?", {series.trimmed()});
    return (q.next() ? q.value(0).toInt() : 0) + 1;
}

double personSocialSecurityRate(const QSqlDatabase& db) {
    // Both rates are selected, but only column 1 (the person's rate) of the lowest-id row is
    // returned; with no row the result is 0.
    QSqlQuery q = data::exec(db, "SELECT Per_seg_social_jur, Per_seg_social_fis FROM irenda ORDER BY id");
    return q.next() ? q.value(1).toDouble() : 0;
}

namespace {
// Every amount enters Currency with half-even rounding, so all products below round the same way.
Currency money(double value) {
    return Currency::fromDouble(value, Rounding::HalfEven);
}
// Used for stored totals: two decimals, rounded half away from zero.
double cents(Currency value) {
    return value.roundTo(2, Rounding::HalfAwayFromZero).toDouble();
}
} // namespace

// The withholding comes back as common::socialSecurityWithholding returns it; only the total is
// forced to cents here.
double complementWithholding(double amount, double rate) {
    return common::socialSecurityWithholding(money(amount), rate).toDouble();
}

double complementTotal(double amount, double withholding) {
    return cents(money(amount) - money(withholding));
}

std::optional<IcmsValues> complementIcms(const QString& modeloNf, double total) {
    const QString model = modeloNf.trimmed();
    // The model is trimmed before comparing. For "Quintaro" the base is the total and the tax is
    // 12 % of it, so a total of 977 gives 117.24; "Montelavra" zeroes both, and any other model
    // yields nullopt, which leaves the row's ICMS fields untouched.
    if (model == QLatin1String("Quintaro"))
        return IcmsValues{total, money(total).multipliedBy(money(0.12), Rounding::HalfEven).toDouble()};
    if (model == QLatin1String("Montelavra")) return IcmsValues{0, 0};
    return std::nullopt;
}

// The invoice number is not set here. The date is the entry's date cut to the start of the day,
// and the withholding is zeroed along with quantity and amount.
void startEntryInvoice(data::Dataset& invoice, data::Dataset& entry, const QString& series) {
    invoice.insert();
    invoice.setValue("Serie", series);
    invoice.setValue("Fato", QStringLiteral("EF"));
    invoice.setValue("Nro_entrada", entry.value("NRO_ENTRADA"));
    invoice.setValue("Dat_nfe", entry.field("DAT_ENTRADA").asDateTime().date().startOfDay());
    for (const char* column : {"Qtd_m3", "Vlr_m3", "Vlr_inss"})
        invoice.setValue(column, 0.0);
    invoice.setValue("Nro_selo", 0);
    invoice.setValue("Nro_guia", 0);
}

// The number is queried after insert(), so it counts whatever that insert stored. Obs5 carries the
// cotista's name, and kind "V" marks a value complement; Vlr_inss is left for
// enterComplementWithholding.
void startComplement(data::Dataset& invoice, data::Dataset& entry, const QString& series,
                     const QDate& today) {
    invoice.insert();
    invoice.setValue("Fato", QStringLiteral("EF"));
    invoice.setValue("TIPO_NFE", QStringLiteral("N"));
    invoice.setValue("Nro_entrada", entry.value("NRO_ENTRADA"));
    invoice.setValue("Qtd_m3", 0.0);
    invoice.setValue("Vlr_m3", 0.0);
    invoice.setValue("Nro_guia", 0);
    invoice.setValue("Nro_selo", 0);
    invoice.setValue("Serie", series);
    invoice.setValue("Dat_nfe", today.startOfDay());
    invoice.setValue("Obs5", QStringLiteral("Cotista: ") + entry.field("Nom_cotista").asString());
    invoice.setValue("Nro_nfe", nextInvoiceNumber(invoice.database(), series));
    invoice.setValue("TIPO_COMPLEMENTO_NFE", QStringLiteral("V"));
}

// Only "F" after trimming counts as a person; any other value, empty included, means no
// withholding.
bool withholdsSocialSecurity(data::Dataset& entry) {
    return entry.field("TIPO_PESS_PRODUTOR").asString().trimmed() == QLatin1String("F");
}

// Guide, seal and quantity are reset on every call. The withholding is computed from the Vlr_m3
// currently in the row, and only for persons; for others the existing Vlr_inss stays.
void enterComplementWithholding(data::Dataset& invoice, data::Dataset& entry, double rate) {
    invoice.setValue("Nro_guia", 0);
    invoice.setValue("Nro_selo", 0);
    invoice.setValue("Qtd_m3", 0.0);
    if (withholdsSocialSecurity(entry))
        invoice.setValue("Vlr_inss", complementWithholding(invoice.field("Vlr_m3").asFloat(), rate));
}

// Both conditions must hold. A blank producer state counts as not "MG".
bool complementCarriesIcms(data::Dataset& entry) {
    return entry.field("VLR_ICMS_AVULSA").asFloat() > 0 &&
           entry.field("Cod_uf_produtor").asString().trimmed() != QLatin1String("MG");
}

// Kind "N" skips all recomputation; every other kind, empty included, recomputes. For a non-person
// the stored Vlr_inss still feeds the total. Example: Vlr_m3 1000 and Vlr_inss 23 give total
// 977.00, and under "Quintaro" a base of 977 with ICMS 117.24.
QString computeComplementForIssue(data::Dataset& invoice, data::Dataset& entry, double socialSecurityRate,
                                  const QString& modeloNf) {
    if (!invoice.isEditing()) invoice.edit();
    const QString kind = invoice.field("TIPO_COMPLEMENTO_NFE").asString().trimmed();
    if (kind != QLatin1String("N")) {
        const double amount = invoice.field("Vlr_m3").asFloat();
        if (withholdsSocialSecurity(entry))
            invoice.setValue("Vlr_inss", complementWithholding(amount, socialSecurityRate));
        invoice.setValue("Vlr_total", complementTotal(amount, invoice.field("Vlr_inss").asFloat()));
        // When the model yields no values, the ICMS typed before is kept.
        if (complementCarriesIcms(entry))
            if (const auto icms = complementIcms(modeloNf, invoice.field("Vlr_total").asFloat())) {
                invoice.setValue("Vr_base_iocms", icms->base);
                invoice.setValue("Vlr_icms", icms->icms);
            }
    }
    // An empty string means the invoice may be issued. Otherwise the kEmptyTotal text names the
    // field; kind "I" is exempt from this check.
    if (kind != QLatin1String("I") &&
        (invoice.field("Vlr_total").isNull() || invoice.field("Vlr_total").asFloat() <= 0))
        return common::kEmptyTotal.arg(QStringLiteral("Vr. Total"));
    return {};
}

// A class with no row gives a tax of 0, so the forest tax becomes 0.
double classForestTax(const QSqlDatabase& db, const QString& desClasse) {
    QSqlQuery q = data::exec(db, "SELECT Vlr_taxa FROM classe WHERE DES_CLASSE = ?", {desClasse});
    return q.next() ? q.value(0).toDouble() : 0;
}

// The forest tax is Qtd_m3 × rate, rounded half-even; 30 m³ at 2.5 gives 75. A non-"MG" producer
// only gets CFOP 2.101, its ICMS is untouched and the result is false.
bool prepareComplementForIssue(data::Dataset& invoice, data::Dataset& entry, double forestTaxPerM3) {
    if (!invoice.isEditing()) invoice.edit();
    invoice.setValue("Vlr_tx_florestal", money(invoice.field("Qtd_m3").asFloat())
                                             .multipliedBy(money(forestTaxPerM3), Rounding::HalfEven)
                                             .toDouble());
    const bool mg = entry.field("Cod_uf_produtor").asString().trimmed() == QLatin1String("MG");
    if (!mg) {
        invoice.setValue("CFOP", QStringLiteral("2.101"));
        return false;
    }
    // The result is true only when a positive ICMS was there before zeroing; an ICMS already at 0
    // returns false.
    const bool zeroed = invoice.field("Vlr_icms").asFloat() > 0;
    invoice.setValue("Vlr_icms", 0.0);
    invoice.setValue("CFOP", QStringLiteral("1.101"));
    return zeroed;
}

// The base is copied before the total is cleared, so a row with ICMS and Vlr_m3 of 0 takes its old
// total as base and then shows a total of 0.
void adjustForPrinting(data::Dataset& invoice) {
    if (invoice.field("Vlr_icms").asFloat() > 0 && invoice.field("Vr_base_iocms").asFloat() == 0)
        invoice.setValue("Vr_base_iocms", invoice.value("Vlr_total"));
    if (invoice.field("Vlr_m3").asFloat() == 0) invoice.setValue("Vlr_total", 0.0);
}

namespace {
// Keys are upper-cased, which is why layOut reads names such as "NRO_NFE" whatever the dataset's
// casing.
QVariantMap rowValues(data::Dataset& table) {
    QVariantMap values;
    for (data::Field* f : table.fields())
        if (!f->isLookup()) values.insert(f->name().toUpper(), f->value());
    return values;
}
} // namespace

// statePerIcms stays nullopt when the producer's trimmed state has no uf row; stateValues relies
// on that.
ComplementPrint ComplementPrint::from(data::Dataset& invoice, data::Dataset& entry, const QSqlDatabase& db,
                                      double socialSecurityRate, const QDate& today) {
    ComplementPrint p;
    p.entry = rowValues(entry);
    p.invoice = rowValues(invoice);
    p.socialSecurityRate = socialSecurityRate;
    p.today = today;
    QSqlQuery q = data::exec(db, "SELECT PER_ICMS FROM uf WHERE COD_UF = ?",
                             {entry.field("Cod_uf_produtor").asString().trimmed()});
    if (q.next()) p.statePerIcms = q.value(0).toDouble();
    return p;
}

// 42 becomes 1000042, then "000042", then "  000042". Numbers of a million or more lose their
// leading digits.
QString invoiceNumberText(int number) {
    return QString::number(number + 1000000).right(6).rightJustified(8, QLatin1Char(' '));
}

namespace {

// complementLines maps the company models onto these layouts.
enum class Layout { CA, CB, CC };

// The values the forms take from the producer's state.
struct StateValues {
    QString cfop, rate, code, legal1, legal2;
};

// Layout defaults come first, and the "MG" block or the known-rate block overrides them. A
// non-"MG" state missing from uf keeps the defaults, so CA then prints an empty CFOP. The test is
// on the optional's presence, so a stored rate of 0 still takes the second branch.
StateValues stateValues(Layout layout, const ComplementPrint& p) {
    const QString state = p.entry.value("COD_UF_PRODUTOR").toString().trimmed();
    StateValues v;
    if (layout == Layout::CB) v.cfop = "1.101";
    if (layout == Layout::CC) {
        v.cfop = "2.101";
        v.code = "00";
    }
    if (state == QLatin1String("MG")) {
        v.cfop = "1.101";
        v.rate = "   ";
        v.code = "05";
        if (layout == Layout::CB) {
            v.legal1 = "ICMS DIFERIDO CONF. ART. 148, DO ANEXO IX, DECRETO 43080/02.";
        } else {
            v.legal1 = "ICMS DIF CONF. ART. 148 INCISO III";
            v.legal2 = "DO DEC. 43.080 DE 13/12/2002";
        }
    } else if (p.statePerIcms) {
        v.cfop = "2.101";
        v.code = "00";
        const QString perIcms = common::formatFloat(*p.statePerIcms);
        // CA prints the rate bare, CB adds "%", and CC always prints "12".
        v.rate = layout == Layout::CA ? perIcms : layout == Layout::CB ? perIcms + "%" : QStringLiteral("12");
        v.legal1 = " ";
        v.legal2 = layout == Layout::CB ? QString() : QStringLiteral(" ");
    }
    return v;
}

// A value that is not a valid date prints as an empty string.
QString dateText(const QVariant& value) {
    const QDateTime d = data::fromDbDateTime(value);
    return d.isValid() ? d.date().toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// The goods and taxes rows are shared by all layouts. CA and CC share one form and differ only in
// line offsets and column widths, while CB has its own longer form with a driver block.
QStringList layOut(Layout layout, const ComplementPrint& p) {
    const QVariantMap& e = p.entry;
    const QVariantMap& n = p.invoice;
    const auto s = [](const QVariantMap& m, const char* column) { return m.value(column).toString(); };
    const auto d = [](const QVariantMap& m, const char* column) { return m.value(column).toDouble(); };
    const StateValues st = stateValues(layout, p);
    const QString number = invoiceNumberText(n.value("NRO_NFE").toInt());
    const QString today = p.today.toString(QStringLiteral("dd/MM/yyyy"));
    // The withholding line appears only for a person producer, matching withholdsSocialSecurity.
    const bool person = s(e, "TIPO_PESS_PRODUTOR").trimmed() == QLatin1String("F");
    const QString amount = QStringLiteral("###,###,##0.00");
    const QList<Piece> goods = {text("NF complementar "),
                                sp(17),
                                text("015 "),
                                text(st.code),
                                sp(11),
                                sp(12),
                                pattern("######,##0.00", d(n, "VLR_M3")),
                                sp(2),
                                text(st.rate)};
    const QList<Piece> taxes = {pattern(amount, d(n, "VR_BASE_IOCMS")), pattern(amount, d(n, "VLR_ICMS"))};

    if (layout == Layout::CA || layout == Layout::CC) {
        const bool ca = layout == Layout::CA;
        PrintedForm form(ca ? 70 : 71, QString());
        const int o = ca ? 0 : -1; // CC runs a line earlier up to the producer's block
        form.line(2, {sp(ca ? 84 : 85), text(number)});
        form.line(9 + o, {text("Nota Fiscal Complementar      "), text(st.cfop)});
        form.line(12 + o, {text(s(e, "NOM_PRODUTOR"), 60), text(s(e, "CIC_PRODUTOR"), ca ? 24 : 23),
                           text(dateText(n.value("DAT_NFE")))});
        form.line(14 + o, {text(s(e, "END_PRODUTOR"), ca ? 49 : 48), text(s(e, "END_PRODUTOR_BAIRRO"), 35),
                           text(dateText(e.value("DAT_ENTRADA")))});
        form.line(16 + o, {text(s(e, "NOM_MUNIC_PRODUTOR"), 56), text(s(e, "COD_UF_PRODUTOR")), sp(2),
                           text(s(e, "INSC_EST_PRODUTOR"))});
        form.line(ca ? 21 : 19, goods);
        if (person)
            form.line(ca ? 24 : 22,
                      {text(ca ? "Retenção Seguridade Social:        " : "Retenção Seguridade Social: "),
                       pattern(amount, p.socialSecurityRate), text("%  "), sp(ca ? 9 : 27),
                       pattern(amount, d(n, "VLR_INSS"))});
        form.line(ca ? 42 : 26, taxes + QList<Piece>{sp(ca ? 51 : 48), pattern(amount, d(n, "VLR_TOTAL"))});
        form.line(ca ? 44 : 28, {sp(ca ? 79 : 76), pattern(amount, d(n, "VLR_TOTAL"))});
        const int obs = ca ? 54 : 38;
        for (int i = 0; i < 5; ++i)
            form.line(obs + i, {sp(10), text(n.value(QStringLiteral("OBS%1").arg(i + 1)).toString(), 50)});
        form.line(obs + 5, {sp(10), text(st.legal1)});
        form.line(obs + 6, {sp(10), text(st.legal2)});
        // Only CA repeats the date and number at the foot.
        if (ca) form.line(70, {text(today), sp(78), text(number)});
        return form.lines();
    }

    PrintedForm form(77, QString());
    form.line(1, {sp(84), text(number)});
    form.line(8, {text("Compra de Carvão Vegetal        "), text(st.cfop)});
    form.line(11, {text(s(e, "NOM_PRODUTOR"), 60), text(s(e, "CIC_PRODUTOR"), 24),
                   text(dateText(n.value("DAT_NFE")))});
    form.line(13, {text(s(e, "END_PRODUTOR"), 49), text(s(e, "END_PRODUTOR_BAIRRO"), 35),
                   text(dateText(e.value("DAT_ENTRADA")))});
    form.line(15, {text(s(e, "NOM_MUNIC_PRODUTOR"), 57), text(s(e, "COD_UF_PRODUTOR")), sp(2),
                   text(s(e, "INSC_EST_PRODUTOR"))});
    form.line(21, goods);
    if (person)
        form.line(24, {text("Retenção Seguridade Social: "), pattern(amount, p.socialSecurityRate),
                       text("%  "), pattern(amount, d(n, "VLR_INSS"))});
    form.line(42, taxes + QList<Piece>{sp(51), pattern(amount, d(n, "VLR_TOTAL"))});
    form.line(44, {sp(78), pattern(amount, d(n, "VLR_TOTAL"))});
    form.line(47, {text(s(e, "NOM_MOTORISTA"), 61), text(s(e, "NRO_PLACA"), 10),
                   text(s(e, "UF_MOTORISTA"), 4), text(s(e, "CGCCPF_MOTORISTA"))});
    form.line(49, {text(s(e, "END_MOTORISTA"), 50), text(s(e, "NUN_MOTORISTA"), 21),
                   text(s(e, "UF_MOTORISTA"), 4), text(s(e, "INC_EST_MOTORISTA"), 12)});
    for (int i = 0; i < 5; ++i)
        form.line(54 + i, {sp(5), text(n.value(QStringLiteral("OBS%1").arg(i + 1)).toString(), 50)});
    form.line(59, {sp(5), text(st.legal1)});
    form.line(76, {sp(86), text(number)});
    form.line(77, {text(today), sp(80)});
    return form.lines();
}

} // namespace

// The model is trimmed and matched exactly; any other model yields no lines.
QStringList complementLines(const QString& modeloNf, const ComplementPrint& print) {
    const QString model = modeloNf.trimmed();
    if (model == QLatin1String("Quintaro")) return layOut(Layout::CA, print);
    if (model == QLatin1String("Montelavra")) return layOut(Layout::CB, print);
    if (model == QLatin1String("N.Varzena -Qui")) return layOut(Layout::CC, print);
    return {};
}

} // namespace brasalis::documents
