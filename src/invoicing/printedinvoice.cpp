/*
 * Produces the text lines of a printed entry invoice on one of three pre-printed forms, chosen by
 * the company's invoice model name. printInputs copies the current entry and invoice rows and
 * reads the state's ICMS rate and the social-security rate; layoutValues turns these into one map
 * of lower-case names, the invoice's fields prefixed "nfe.", plus the derived texts the forms
 * print; printedInvoiceLines picks the layout and writes each piece at its line. A model with no
 * layout gives no lines.
 */
#include "invoicing/printedinvoice.h"

#include "common/displaymask.h"
#include "common/funcoes.h"
#include "common/record.h"
#include "data/database.h"
#include "data/tdm.h"

#include <QDateTime>
#include <QSqlQuery>

namespace brasalis::invoicing {

namespace {

// A value as printed text: numbers in their plain decimal text, dates dd/mm/yyyy.
QString valueText(const QVariant& v) {
    // Null and invalid values, including names absent from the map, print as empty text.
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return common::formatFloat(v.toDouble());
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    default:
        return v.toString();
    }
}

QString dateText(const QVariant& v) {
    // Dates print as dd/MM/yyyy, ten characters; a value that gives no valid date time prints
    // empty.
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QDateTime d = v.toDateTime();
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Keys are lowered so the layouts' mixed-case names find their values, and the prefix lets the
// invoice's fields sit beside the entry's in one map. Example: the invoice field Nro_guia becomes
// "nfe.nro_guia".
QVariantMap lowerKeys(const QVariantMap& values, const QString& prefix = {}) {
    QVariantMap r;
    for (auto it = values.begin(); it != values.end(); ++it)
        r.insert(prefix + it.key().toLower(), it.value());
    return r;
}

// The house number as printed: "S/N" for 0.
QString houseNumber(const QVariant& v) {
    // Only the exact text "0" becomes "S/N"; an empty number stays empty.
    const QString text = valueText(v).trimmed();
    return text == QLatin1String("0") ? QStringLiteral("S/N") : text;
}

using Piece = common::FieldDef<QVariantMap>;
using PrintedLine = common::PrintedLine<QVariantMap>;

// Values are read by their lower-case names.
Piece lit(const QString& text) {
    return common::literal<QVariantMap>(text);
}
Piece sp(int count) {
    return common::blanks<QVariantMap>(count);
}
// Each piece lowers its name once when built, matching the keys lowerKeys makes.
Piece txt(const QString& name, int width = 0) {
    return common::padded<QVariantMap>(
        [key = name.toLower()](const QVariantMap& v) { return QVariant(valueText(v.value(key))); }, width);
}
// An absent value becomes 0.0 before the mask is applied.
Piece num(const QString& name, const QString& mask) {
    return common::masked<QVariantMap>(
        mask, [key = name.toLower()](const QVariantMap& v) { return QVariant(v.value(key).toDouble()); });
}
Piece dt(const QString& name) {
    // Width 10 fits a dd/MM/yyyy date.
    return common::verbatim<QVariantMap>(
        [key = name.toLower()](const QVariantMap& v) { return QVariant(dateText(v.value(key))); }, 10);
}
// onlyIf names a value that must be true for the line to be printed.
PrintedLine line(int number, common::RecordLayout<QVariantMap> pieces, const QString& onlyIf = {}) {
    // Without onlyIf the condition stays empty; with it, an absent or false value leaves the line
    // out.
    std::function<bool(const QVariantMap&)> condition;
    if (!onlyIf.isEmpty())
        condition = [key = onlyIf.toLower()](const QVariantMap& v) { return v.value(key).toBool(); };
    return common::printedLine<QVariantMap>(number, std::move(pieces), std::move(condition));
}

const QString kAmount = QStringLiteral("###,###,##0.00");

// The lines the layouts share: the entry's references (A 24 to 30, C 43 to 49, B 23 to 26).
QList<PrintedLine> referenceLines(int first, bool withRuralInvoice) {
    // Four lines always; with the rural invoice three more follow, seven in all from first to
    // first + 6.
    QList<PrintedLine> lines{
        line(first, {lit("Nro entrada:"), txt("NRO_ENTRADA")}),
        line(first + 1, {lit("Aut desmate:"), txt("Cod_aut_desmate")}),
        line(first + 2, {lit("Guia       :"), txt("nfe.Nro_guia")}),
        line(first + 3, {lit("Selo       :"), txt("nfe.Nro_selo")}),
    };
    if (withRuralInvoice) {
        lines << line(first + 4,
                      {lit("NF P.Rural :"), txt("NRO_NF_AVULSA"), lit(" -  "), dt("Dat_nf_avulsa")})
              << line(first + 5,
                      {sp(10), num("QTD_M3_AVULSA", "#,#0.0 m3"), num("VLR_NF_AVULSA", "##,###,##0.00")})
              << line(first + 6, {lit("Nro Cota   :"), txt("Num_cota")});
    }
    return lines;
}

QList<PrintedLine> observationLines(int first, int indent) {
    QList<PrintedLine> lines;
    // Obs1 to Obs5 on five consecutive lines, each 50 wide after the indent.
    for (int i = 0; i < 5; ++i)
        lines << line(first + i, {sp(indent), txt(QStringLiteral("nfe.Obs%1").arg(i + 1), 50)});
    return lines;
}

// The producer's block and the goods of the Quintaro and N.Varzena forms: the latter prints a line
// higher and a column narrower.
QList<PrintedLine> producerLines(int first, int taxpayerWidth, int addressWidth) {
    // The three lines skip a line between them: first, first + 2 and first + 4.
    return {
        line(first, {txt("Nom_produtor", 60), txt("CIC_PRODUTOR", taxpayerWidth), dt("nfe.Dat_nfe")}),
        line(first + 2,
             {txt("End_produtor", addressWidth), txt("End_produtor_bairro", 35), dt("DAT_ENTRADA")}),
        line(first + 4,
             {txt("Nom_munic_produtor", 56), txt("Cod_uf_produtor"), sp(2), txt("INSC_EST_PRODUTOR")}),
    };
}

// blank widens the gap before the fixed "015 " text: Quintaro uses 17 and N.Varzena 16.
QList<PrintedLine> goodsLines(int first, int blank) {
    return {
        line(first, {lit("Carvao vegetal  "), sp(blank), lit("015 "), txt("icms_codigo"), sp(2), lit("m3 "),
                     num("nfe.Qtd_m3", "##0.00"), num("nfe.Vlr_m3", "#####,##0.00"),
                     num("valor_mercadoria", "######,##0.00"), lit("  "), txt("aliquota")}),
        line(first + 1, {txt("DES_CLASSE")}),
    };
}

// The taxes, the total and the transporter of the Quintaro and Montelavra forms.
QList<PrintedLine> totalAndTransporterLines(int totalIndent, const QString& driverAddress) {
    return {
        line(41, {num("nfe.Vr_base_iocms", kAmount), num("nfe.Vlr_icms", kAmount), sp(51),
                  num("nfe.Vlr_total", kAmount)}),
        line(43, {sp(totalIndent), num("nfe.Vlr_total", kAmount)}),
        line(46, {txt("NOM_MOTORISTA", 61), txt("NRO_PLACA", 10), txt("UF_MOTORISTA", 4),
                  txt("CGCCPF_MOTORISTA")}),
        line(48, {txt(driverAddress, 50), txt("NUN_MOTORISTA", 21), txt("UF_MOTORISTA", 4),
                  txt("INC_EST_MOTORISTA", 12)}),
    };
}

PrintedLayout layoutA() {
    PrintedLayout l{QStringLiteral("Quintaro"), {69}};
    l.form.lines = {
        line(2, {sp(84), txt("numero")}),
        line(9, {txt("natureza_a")}),
    };
    l.form.lines << producerLines(12, 24, 49) << goodsLines(21, 17);
    l.form.lines << referenceLines(24, true);
    // Printed only when pessoa_fisica is true; the rate prints as a bare number followed by "%".
    l.form.lines << line(31,
                         {lit("Retencao Seguridade Social: "), num("seg_social", "0.00"), lit("%  "), sp(27),
                          num("nfe.Vlr_inss", kAmount)},
                         "pessoa_fisica")
                 << line(32, {lit("%Umidade   :"), num("PER_UMIDADE", "###,##0.00")})
                 << totalAndTransporterLines(79, "END_MOTORISTA")
                 << line(50, {num("nfe.Qtd_m3", "##0.00 m3 "), sp(5), txt("DES_CLASSE", 20), sp(36),
                              num("QTD_KG_BRUTO", "##0.00 "), sp(4), num("QTD_KG_CARGA", "##0.00 ")});
    l.form.lines << observationLines(53, 10);
    l.form.lines << line(58, {sp(10), txt("legal1")}) << line(59, {sp(10), txt("legal2")})
                 << line(61, {num("Moinha", "###,##0.00"), sp(1), num("Qtd_kg_m3", "###,##0.00"), sp(4),
                              num("QTD_KG_CARGA", "##0.00 "), sp(5), lit("Kg")})
                 << line(63, {sp(30), num("VLR_NF_AVULSA", kAmount)})
                 << line(65, {num("VLR_ICMS_AVULSA", kAmount)})
                 << line(69, {dt("hoje"), sp(78), txt("numero")});
    return l;
}

PrintedLayout layoutB() {
    PrintedLayout l{QStringLiteral("Montelavra"), {74}};
    l.form.lines = {
        line(1, {sp(84), txt("numero")}),
        line(8, {txt("natureza_b")}),
        line(9, {lit(" ")}),
        line(11, {txt("Nom_produtor", 60), txt("CIC_PRODUTOR", 24), dt("nfe.Dat_nfe")}),
        line(13, {txt("endereco_produtor", 49), txt("End_produtor_bairro", 21), txt("CEP_produtor", 14),
                  dt("DAT_ENTRADA")}),
        line(15, {txt("Nom_munic_produtor", 57), txt("Cod_uf_produtor"), sp(2), txt("INSC_EST_PRODUTOR")}),
        line(20, {lit("Carvao vegetal  "), sp(20), txt("icms_codigo_b"), sp(2), lit("m3 "),
                  num("nfe.Qtd_m3", "##0.00"), num("nfe.Vlr_m3", "#####,##0.00"),
                  num("valor_mercadoria", "######,##0.00"), lit(" "), txt("aliquota_b")}),
        line(21, {txt("DES_CLASSE")}),
    };
    l.form.lines << referenceLines(23, false);
    l.form.lines << line(27, {lit("NF P. Rural:"), txt("NRO_NF_AVULSA"), lit(" -  "), dt("Dat_nf_avulsa"),
                              num("QTD_M3_AVULSA", "#,##0.00 m3"), num("VLR_NF_AVULSA", kAmount)})
                 << line(28,
                         {lit("Retencao Seguridade Social: "), num("seg_social", kAmount), lit("%  "),
                          num("nfe.Vlr_inss", kAmount)},
                         "pessoa_fisica")
                 << totalAndTransporterLines(78, "endereco_motorista")
                 << line(50, {num("nfe.Qtd_m3", "##0.00 m3"), sp(5), txt("DES_CLASSE", 20), sp(36),
                              num("QTD_KG_BRUTO", "##0.00"), sp(2), num("QTD_KG_CARGA", "##0.00")});
    l.form.lines << observationLines(53, 5);
    l.form.lines << line(58, {sp(5), txt("legal1_b")})
                 << line(66, {num("Moinha", "###,##0.00"), sp(1), num("Qtd_kg_m3", "###,##0.00"), lit("m3"),
                              sp(1), num("QTD_KG_CARGA", "##0.00"), sp(1), num("PER_UMIDADE", "###,##0.00")})
                 << line(68, {sp(30), num("VLR_NF_AVULSA", kAmount)})
                 << line(70, {num("VLR_ICMS_AVULSA", kAmount)})
                 << line(74, {dt("hoje"), sp(76), txt("numero")});
    return l;
}

PrintedLayout layoutC() {
    PrintedLayout l{QStringLiteral("N.Varzena -Qui"), {68}};
    l.form.lines = {
        line(2, {sp(85), txt("numero")}),
        line(8, {txt("natureza_c")}),
        line(24, {num("nfe.Vr_base_iocms", kAmount), num("nfe.Vlr_icms", kAmount), sp(48),
                  num("nfe.Vlr_total", kAmount)}),
        line(26, {sp(76), num("nfe.Vlr_total", kAmount)}),
        line(29, {txt("NOM_MOTORISTA", 60), txt("NRO_PLACA", 10), txt("UF_MOTORISTA", 6),
                  txt("CGCCPF_MOTORISTA")}),
        line(30, {txt("END_MOTORISTA", 47), txt("NUN_MOTORISTA", 25), txt("UF_MOTORISTA", 3),
                  txt("INC_EST_MOTORISTA", 12)}),
        line(32, {num("nfe.Qtd_m3", "##0.00 m3 "), sp(5), txt("DES_CLASSE", 20), sp(35),
                  num("QTD_KG_BRUTO", "##0.00 "), sp(4), num("QTD_KG_CARGA", "##0.00 ")}),
    };
    l.form.lines << producerLines(11, 23, 48) << goodsLines(18, 16);
    l.form.lines << observationLines(35, 10);
    l.form.lines << line(40, {sp(10), txt("legal1")}) << line(41, {sp(10), txt("legal2")});
    l.form.lines << referenceLines(43, true);
    l.form.lines << line(50,
                         {lit("Retencao Seguridade Social: "), num("seg_social", "0.00"), lit("%  "), sp(2),
                          num("nfe.Vlr_inss", kAmount)},
                         "pessoa_fisica")
                 << line(51, {lit("%Umidade   :"), num("PER_UMIDADE", "###,##0.00")})
                 << line(52, {lit("Moinha:"), num("Moinha", "###,##0.00"), sp(1), lit("Densidade: "),
                              num("Qtd_kg_m3", "###,##0.00"), lit(" M3 "), sp(2), lit("P. Liq.(Kg):"),
                              num("QTD_KG_CARGA", "##0.00 "), sp(1), lit("Kg")})
                 << line(53, {lit("Vr. NF Avulsa:"), num("VLR_NF_AVULSA", kAmount)})
                 << line(55, {lit("ICMS NF Avulsa:"), num("VLR_ICMS_AVULSA", kAmount)});
    return l;
}

} // namespace

const PrintedLayout* printedLayout(const QString& invoiceModel) {
    // Built once on first call, so the returned pointer stays valid for the program's life; the
    // model text must match exactly.
    static const QList<PrintedLayout> layouts{layoutA(), layoutB(), layoutC()};
    for (const PrintedLayout& l : layouts)
        if (l.model == invoiceModel) return &l;
    return nullptr;
}

QStringList writeLayout(const PrintedLayout& layout, const QVariantMap& values) {
    // Keys are lowered again, so a map built by hand need not be lower-case.
    return common::writeLines(layout.form, lowerKeys(values));
}

QVariantMap layoutValues(const PrintInputs& in) {
    // The invoice's keys are inserted after the entry's, and their "nfe." prefix keeps them from
    // replacing entry values.
    QVariantMap v = lowerKeys(in.entry);
    const QVariantMap invoice = lowerKeys(in.invoice, QStringLiteral("nfe."));
    for (auto it = invoice.begin(); it != invoice.end(); ++it)
        v.insert(it.key(), it.value());

    const qint64 number = in.invoice.value(QStringLiteral("Nro_nfe")).toLongLong();
    // Example: number 123 becomes 1000123, drops its first digit to "000123" and is
    // right-justified to "  000123"; number 0 prints "  000000".
    v["numero"] = QString::number(number + 1000000).mid(1).rightJustified(8);

    // Only the exact CFOP "2.151" selects the transfer wording; each form's text is padded to that
    // form's column before the CFOP is appended. Example: "1.101" gives "Compra de Carvao Vegetal
    // 1.101" on the Quintaro form.
    const bool transfer = in.cfop == QLatin1String("2.151");
    v["natureza_a"] = (transfer ? QStringLiteral("Transferencia p/ Industrializacao")
                                : QStringLiteral("Compra de Carvao Vegetal        ")) +
                      in.cfop;
    v["natureza_b"] = (transfer ? QStringLiteral("Transferencia p/ Industrializacao")
                                : QStringLiteral("Compra de Carvao Vegetal       ")) +
                      in.cfop;
    v["natureza_c"] = (transfer ? QStringLiteral("Transferencia p/ Indust.   ")
                                : QStringLiteral("Compra de Carvao Vegetal   ")) +
                      in.cfop;

    const QString state = in.entry.value(QStringLiteral("Cod_uf_produtor")).toString().trimmed();
    // Exactly "MG", after trimming, gives the deferred-ICMS codes and legal texts.
    if (state == QLatin1String("MG")) {
        v["icms_codigo"] = QStringLiteral("05");
        v["aliquota"] = QStringLiteral("   ");
        v["legal1"] = QStringLiteral("ICMS DIF CONF. ART. 148 INCISO III");
        v["legal2"] = QStringLiteral("DO DEC. 43.080 DE 13/12/2002");
        v["icms_codigo_b"] = QStringLiteral("051");
        v["aliquota_b"] = QStringLiteral("   ");
        v["legal1_b"] = QStringLiteral("ICMS DIFERIDO CONF. ART. 148, DO ANEXO IX, DECRETO 43080/02.");
    } else if (in.stateFound) {
        v["icms_codigo"] = QStringLiteral("00");
        v["aliquota"] = QStringLiteral("12");
        v["legal1"] = QStringLiteral(" ");
        v["legal2"] = QStringLiteral(" ");
        v["icms_codigo_b"] = QStringLiteral("000");
        v["aliquota_b"] = common::formatFloat(in.statePerIcms) + QStringLiteral("%");
        v["legal1_b"] = QStringLiteral(" ");
    } else {
        // A state not found sets only the code; the other names stay absent and print empty.
        v["icms_codigo"] = QStringLiteral("00");
    }

    v["endereco_produtor"] = in.entry.value(QStringLiteral("End_produtor")).toString().trimmed() +
                             QStringLiteral(", ") +
                             houseNumber(in.entry.value(QStringLiteral("END_NUM_PRODUTOR")));
    v["endereco_motorista"] = in.entry.value(QStringLiteral("END_MOTORISTA")).toString().trimmed() +
                              QStringLiteral(", ") +
                              houseNumber(in.entry.value(QStringLiteral("END_NUM_MOTORISTA")));
    // A plain double product, not the Currency amount rounded to cents that the invoice stores.
    v["valor_mercadoria"] = in.invoice.value(QStringLiteral("Qtd_m3")).toDouble() *
                            in.invoice.value(QStringLiteral("Vlr_m3")).toDouble();
    v["seg_social"] = in.socialSecurityRate;
    // Only "F" counts as a natural person, and this value gates the withholding line.
    v["pessoa_fisica"] =
        in.entry.value(QStringLiteral("TIPO_PESS_PRODUTOR")).toString().trimmed() == QLatin1String("F");
    v["hoje"] = in.today;
    return v;
}

QStringList printedInvoiceLines(const PrintInputs& inputs) {
    const PrintedLayout* layout = printedLayout(inputs.invoiceModel);
    // An unknown or empty model gives an empty list, not an error.
    return layout ? writeLayout(*layout, layoutValues(inputs)) : QStringList();
}

PrintInputs printInputs(data::TDm& dm, const QString& cfop, const QDate& today) {
    // Copies every field under its dataset name; lowering happens later in layoutValues.
    const auto rowOf = [](data::Dataset& table) {
        QVariantMap row;
        for (data::Field* f : table.fields())
            row.insert(f->name(), f->value());
        return row;
    };
    PrintInputs in;
    in.entry = rowOf(dm.Ent_carvao());
    in.invoice = rowOf(dm.NFE());
    in.cfop = cfop;
    data::Dataset& p = dm.Parametro();
    in.invoiceModel = p.isEmpty() ? QString() : p.field("Modelo_NF").asString().trimmed();
    QSqlQuery state = data::exec(dm.database(), "SELECT PER_ICMS FROM uf WHERE COD_UF = ?",
                                 {in.entry.value(QStringLiteral("Cod_uf_produtor")).toString().trimmed()});
    // Only a uf row for the trimmed state sets stateFound and statePerIcms.
    if (state.next()) {
        in.stateFound = true;
        in.statePerIcms = state.value(0).toDouble();
    }
    QSqlQuery rate = data::exec(dm.database(), "SELECT per_seg_social_jur, per_seg_social_fis FROM irenda");
    // Same rule as EntryInvoice::socialSecurityRate: the second column of the first irenda row.
    if (rate.next()) in.socialSecurityRate = rate.value(1).toDouble();
    in.today = today;
    return in;
}

} // namespace brasalis::invoicing
