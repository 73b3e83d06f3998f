/*
 * Describes the fixed-width records of the interchange files as tables of fields, each with its
 * number, start column, width, padding primitive, integer and decimal digits, and a function
 * drawing the value from a RowContext or TaxLine. computeRowTexts has to run on a RowContext
 * before its records are written, since several fields read the cfop, nature, observation texts
 * and operation value it stores. icmsLine and pisCofinsLine derive the tax lines that taxesLayout
 * prints. Each layout is built once as a function-local static and shared by every call.
 */
#include "nfe/layouts.h"

#include "common/currency.h"
#include "common/displaymask.h"

#include <cmath>

namespace brasalis::nfe {

namespace {

using R = RowContext;
using T = TaxLine;
// Short names for the padding primitives of the tables below: text, zeros on the left or right,
// fixed decimal and date.
constexpr Prim Tx = Prim::Text, ZL = Prim::ZeroLeft, ZR = Prim::ZeroRight, N = Prim::Decimal, D = Prim::Date;

// Contents used by many fields.
template <typename C> std::function<QVariant(const C&)> lit(const QString& text) {
    return [text](const C&) { return QVariant(text); };
}
std::function<QVariant(const R&)> col(Col c) {
    // col gives text without trailing blanks, folded also replaces accents, num and dat read
    // numbers and dates; each lambda captures its column by value.
    return [c](const R& r) { return QVariant(r.row.text(c)); };
}
std::function<QVariant(const R&)> folded(Col c) {
    return [c](const R& r) { return QVariant(FoldAccents(r.row.text(c))); };
}
std::function<QVariant(const R&)> num(Col c) {
    return [c](const R& r) { return QVariant(r.row.number(c)); };
}
std::function<QVariant(const R&)> dat(Col c) {
    return [c](const R& r) { return QVariant(r.row.date(c)); };
}
// A pointer to member lets one helper read any Issuer field of the run.
std::function<QVariant(const R&)> issuer(QString Issuer::*member) {
    return [member](const R& r) { return QVariant(r.run.issuer.*member); };
}
std::function<QVariant(const R&)> issuerFolded(QString Issuer::*member) {
    return [member](const R& r) { return QVariant(FoldAccents(r.run.issuer.*member)); };
}
// Shared blank and zero contents; the "0" ones are used in zero-left fields, which pad them to
// their width.
const auto blankR = lit<R>(QString());
const auto zerosR = lit<R>(QStringLiteral("0"));
const auto zerosT = lit<T>(QStringLiteral("0"));
const auto keyR = [](const R& r) { return QVariant(r.key); };

// Money with two decimals and group separators, used inside the free observation texts rather than
// in the fixed numeric fields.
QString amount(double value) {
    return common::formatDisplayMask(QStringLiteral("###,###,##0.00"), value);
}

QString dateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

const QString kDeferred = QStringLiteral("ICMS DIFERIDO CONF. ART. 148, DO ANEXO IX, DECRETO 43080/02.");

const QString kQuintaroNote = QStringLiteral(
    "ICMS DIFERIDO CONF.ART.148 DO ANEXO IX DO RICMS/02. AUTORIZACAO P/ UTILIZACAO DE No. DO CNPJ UNICO PARA "
    "PRs REGIME ESPECIAL/PTA No.16.000152095-86. NFPR EMITIDA NOS TERMOS DO REGIME ESPECIAL  PTA "
    "No 16.000166098-63ICMS S/ FRETE DIFERIDO CONF. ART.VII PARAG. UNICO DO DEC. 43.080/2002. VALOR DE "
    "PRESTACAO DE SERVICO CONF. ART. ");

} // namespace

// Settings are typed with a comma as decimal point: dots are removed as group separators and the
// comma becomes a point, so "1,65" gives 1.65 and "1.234,5" gives 1234.5; text that does not parse
// gives 0.
double settingNumber(const QString& text) {
    QString t = text.trimmed();
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double x = t.toDouble(&ok);
    return ok ? x : 0.0;
}

void computeRowTexts(RowContext& rc) {
    const InvoiceRow& row = rc.row;
    const RunState& run = rc.run;
    // An "EF" run is an entry; the issuer's model setting selects the alternative texts below.
    const bool entry = run.runFato == QLatin1String("EF");
    const bool quintaro = run.issuer.modeloNf.trimmed() == QLatin1String("Quintaro");
    const double qtd = row.number(Col::QTD_M3);

    // The nature is looked up from the dotless code, which fields 20 of the movement record and 19
    // of the items record also print.
    rc.cfop = cfopCode(row.text(Col::CFOP));
    rc.nature = natureText(rc.cfop, rc.complementary());

    QStringList obs;
    // The five observations are joined with single spaces, so blank ones leave extra spaces inside
    // the text.
    for (Col c : {Col::OBS1, Col::OBS2, Col::OBS3, Col::OBS4, Col::OBS5})
        obs << row.text(c).trimmed();
    const QString observations = FoldAccents(obs.join(QLatin1Char(' ')));

    QString fiscal;
    // Compared as stored, with its dot. An entry gets the deferral text, followed by the
    // observations when the quantity is zero and the model is not set; a non-entry with the model
    // set gets the observations alone; any other case leaves the text empty.
    if (row.text(Col::CFOP).trimmed() == QLatin1String("1.101")) {
        if (entry && quintaro)
            fiscal = kDeferred;
        else if (entry)
            fiscal = qtd == 0 ? kDeferred + QLatin1Char(' ') + observations : kDeferred;
        else if (quintaro)
            fiscal = observations;
    }
    // A zero-quantity row whose fiscal text is still blank falls back to the observations.
    if (fiscal.trimmed().isEmpty() && qtd == 0) fiscal = observations;
    rc.fiscalObservation = fiscal;

    // The rate and the INSS value each with two decimals, joined by "% - R$ ".
    const QString socialSecurity = amount(run.socialSecurityRate) + QStringLiteral("%") +
                                   QStringLiteral(" - R$ ") + amount(row.number(Col::VLR_INSS));
    QString info;
    if (entry) {
        info = QStringLiteral("No. ENTRADA: ") + row.plain(Col::NRO_ENTRADA) +
               QStringLiteral(" - AUT. DESMATE: ") + row.text(Col::COD_AUT_DESMATE) +
               QStringLiteral(" - GUIA: ") + row.plain(Col::NRO_GUIA) + QStringLiteral(" - SELO: ") +
               row.plain(Col::NRO_SELO) + QStringLiteral(" - NFPR.: ") + row.text(Col::NRO_NF_AVULSA) +
               QStringLiteral(" DE ") + dateText(row.date(Col::DAT_NF_AVULSA)) + QStringLiteral(" - ") +
               common::formatDisplayMask(QStringLiteral("#,##0.00"), row.number(Col::QTD_M3_AVULSA)) +
               QStringLiteral(" m3") + QStringLiteral(" VR.: ") +
               common::formatDisplayMask(QStringLiteral("##,###,##0.00"), row.number(Col::VLR_NF_AVULSA)) +
               QStringLiteral(" - COTA: ") + row.plain(Col::ENT_NUM_COTA) + QStringLiteral(" - UMIDADE: ") +
               common::formatDisplayMask(QStringLiteral("###,##0.00"), row.number(Col::PER_UMIDADE)) +
               QStringLiteral(" - DENSIDADE:") +
               common::formatDisplayMask(QStringLiteral("###,##0.00"), row.number(Col::QTD_KG_M3)) +
               QStringLiteral(" KG/M3");
        // The social-security part is added only when the producer's person type is "F".
        if (row.text(Col::TIPO_PESS_PRODUTOR).trimmed() == QLatin1String("F"))
            info += QStringLiteral(" - SEGURIDADE SOCIAL: ") + socialSecurity;
    } else if (quintaro) {
        // A non-entry run with the model set starts from the fixed note and then a freight clause,
        // with the amount only when freight is positive; other non-entry runs start empty.
        info = kQuintaroNote;
        const double freight = row.number(Col::VLR_FRETE);
        if (freight > 0)
            info += QStringLiteral("16 INSISO III DO  DEC. 43.080/2002 R$ ") + amount(freight);
        else
            info += QStringLiteral("16 INSISO III DO  DEC. 43.080/2002 R$.") +
                    QStringLiteral("CERTIFICAMOS QUE OS PRODUTOS ESTAO ADEQUADAMENTE ACONDICIONADOS PARA ") +
                    QStringLiteral("SUPORTAR OS RISCOS NORMAIS DE CARREGAMENTO, DESCARREGAMENTO E ") +
                    QStringLiteral("TRANSPORTE. DEC. 96044 ART.22 ");
    }
    // The fiscal observation always ends the text, after one space.
    info += QLatin1Char(' ') + fiscal;
    // A complementary row discards everything built above and keeps only the social-security
    // amount and the fiscal text.
    if (rc.complementary())
        info = QStringLiteral("SEGURIDADE SOCIAL: ") + socialSecurity + QLatin1Char(' ') + fiscal;
    rc.complementaryInfo = info;

    // With a quantity the value is quantity times unit price, so 30 m3 at 80 gives 2400; without
    // one the unit price column is taken as the whole value.
    rc.operationValue = qtd > 0 ? qtd * row.number(Col::VLR_M3) : row.number(Col::VLR_M3);
}

TaxLine icmsLine(const RowContext& rc) {
    const InvoiceRow& row = rc.row;
    // CFOP "1.101" returns at once with situation 051 and every other field as the line was
    // constructed.
    TaxLine t{rc, QStringLiteral("ICMS")};
    if (row.text(Col::CFOP).trimmed() == QLatin1String("1.101")) {
        t.situation = QStringLiteral("051");
        return t;
    }
    const double avulsa = row.number(Col::VLR_NF_AVULSA), base = row.number(Col::VR_BASE_IOCMS),
                 icms = row.number(Col::VLR_ICMS), total = row.number(Col::VLR_TOTAL), v = rc.operationValue;
    // taxed copies base and tax, sets situation 000 and clears the reduction; the rate is tax per
    // base in percent, so 18 on a base of 100 gives 18, and it is 0 when the flag's condition
    // fails.
    auto taxed = [&](bool rateWhenTaxPositive) {
        t.base = base;
        t.tax = icms;
        const bool rated = rateWhenTaxPositive ? icms > 0 && base != 0 : base > 0;
        t.rate = rated ? icms * 100 / base : 0;
        t.reduction = 0;
        t.reductionPercent = 0;
        t.situation = QStringLiteral("000");
    };
    // The checks run in order and a later one overwrites an earlier: a loose-invoice value above
    // the base taxes the line, a base below the operation value adds the reduction, zero tax and
    // zero base force situation 041, and the last check taxes again when the tax is positive, the
    // loose value exceeds the base and the total is zero.
    if (avulsa > base) taxed(false);
    if (base < v) {
        taxed(true);
        // Operation value 1000 and base 600 give a reduction of 400, which is 40 percent.
        t.reduction = v - base;
        t.reductionPercent = v != 0 ? t.reduction * 100 / v : 0;
    }
    if (icms == 0 && base == 0) {
        t.base = t.tax = t.rate = t.reduction = t.reductionPercent = 0;
        t.situation = QStringLiteral("041");
    }
    if (icms > 0 && avulsa > base && total == 0) taxed(false);
    return t;
}

TaxLine pisCofinsLine(const RowContext& rc, const QString& kind, const QString& rateText) {
    TaxLine t{rc, kind};
    // PIS and COFINS take the whole operation value as base: rate text "7,6" on a base of 2000
    // gives 7.6 times 20, a tax of 152.
    t.base = rc.operationValue;
    t.rate = settingNumber(rateText);
    t.tax = t.rate * (t.base / 100);
    t.situation = QStringLiteral("001");
    return t;
}

// Movement record, one per invoice: the header with key, dates, values, texts, counterpart, issuer
// and transport. Each start column is the previous start plus its width, so a change of width
// shifts every later field.
const RecordLayout<RowContext>& movementLayout() {
    static const RecordLayout<R> layout = [] {
        RecordLayout<R> l = {
            {1, 1, 2, Tx, 0, 0, lit<R>(QStringLiteral("EM"))},
            {2, 3, 2, Tx, 0, 0, [](const R& r) { return QVariant(r.run.operationCode); }},
            {3, 5, 60, Tx, 0, 0, blankR},
            {4, 65, 12, Tx, 0, 0, keyR},
            {5, 77, 3, Tx, 0, 0,
             [](const R& r) { return QVariant(r.run.settings.empresa.trimmed().left(3)); }},
            {6, 80, 4, Tx, 0, 0, [](const R& r) { return QVariant(r.run.runFato); }},
            {7, 84, 6, Tx, 0, 0, [](const R& r) { return QVariant(r.run.settings.filial.trimmed()); }},
            {8, 90, 4, Tx, 0, 0, [](const R& r) { return QVariant(r.run.settings.serie.trimmed()); }},
            {9, 94, 8, ZL, 0, 0,
             [](const R& r) { return QVariant(QString::number(r.row.integer(Col::NRO_NFE))); }},
            {10, 102, 8, D, 0, 0, dat(Col::DAT_NFE)},
            {11, 110, 8, D, 0, 0, dat(Col::DAT_NFE)},
            {12, 118, 8, D, 0, 0, dat(Col::DAT_NFE)},
            {13, 126, 8, D, 0, 0, dat(Col::DAT_NFE)},
            {14, 134, 1, Tx, 0, 0, lit<R>(QStringLiteral("N"))},
            {15, 135, 3, Tx, 0, 0, [](const R& r) { return QVariant(r.run.settings.condPagto.trimmed()); }},
            {16, 138, 40, Tx, 0, 0, [](const R& r) { return QVariant(r.run.settings.condPagtoNome); }},
            {17, 178, 15, N, 13, 2, num(Col::VLR_TOTAL)},
            {18, 193, 15, N, 13, 2,
             [](const R& r) {
                 // The goods value is the load value when there is a quantity, the invoice total
                 // otherwise, rounded half-even through Currency before printing.
                 const double v = r.row.number(Col::QTD_M3) != 0 ? r.row.number(Col::VLR_CARGA)
                                                                 : r.row.number(Col::VLR_TOTAL);
                 return QVariant(common::Currency::fromDouble(v, common::Rounding::HalfEven).toDouble());
             }},
            {19, 208, 15, N, 13, 2, lit<R>(QStringLiteral("0"))},
            {20, 223, 6, Tx, 0, 0, [](const R& r) { return QVariant(r.cfop); }},
            {21, 229, 23, Tx, 0, 0, [](const R& r) { return QVariant(r.nature.trimmed()); }},
            {22, 252, 6, Tx, 0, 0, blankR},
            {23, 258, 23, Tx, 0, 0, blankR},
            {24, 281, 1, Tx, 0, 0, lit<R>(QStringLiteral("I"))},
            {25, 282, 1, Tx, 0, 0, lit<R>(QStringLiteral("N"))},
            {26, 283, 6, Tx, 0, 0, [](const R& r) { return QVariant(r.run.settings.filial.trimmed()); }},
            {27, 289, 1, Tx, 0, 0, lit<R>(QStringLiteral("F"))},
            {28, 290, 15, ZL, 0, 0, zerosR},
            {29, 305, 15, ZL, 0, 0, zerosR},
            {30, 320, 1, Tx, 0, 0, lit<R>(QStringLiteral("P"))},
            {31, 321, 15, ZL, 0, 0, zerosR},
            {32, 336, 15, ZL, 0, 0, zerosR},
            {33, 351, 15, ZL, 0, 0, zerosR},
            {34, 366, 15, ZL, 0, 0, zerosR},
            {35, 381, 15, ZL, 0, 0, zerosR},
            {36, 396, 15, N, 13, 2, num(Col::VLR_INSS)},
            {37, 411, 180, Tx, 0, 0, [](const R& r) { return QVariant(r.fiscalObservation); }},
            {38, 591, 180, Tx, 0, 0, blankR},
            {39, 771, 4, Tx, 0, 0, blankR},
            {40, 775, 4, Tx, 0, 0, lit<R>(QStringLiteral("NFE"))},
            {41, 779, 14, Tx, 0, 0, [](const R& r) { return QVariant(r.counterpart); }},
            {42, 793, 40, Tx, 0, 0, folded(Col::NOM_PRODUTOR)},
            {43, 833, 15, Tx, 0, 0, folded(Col::NOM_PRODUTOR)},
            {44, 848, 14, Tx, 0, 0, col(Col::CIC_PRODUTOR)},
            {45, 862, 14, Tx, 0, 0, col(Col::INSC_EST_PRODUTOR)},
            {46, 876, 3, Tx, 0, 0, blankR},
            {47, 879, 14, Tx, 0, 0, blankR},
            {48, 893, 14, Tx, 0, 0, blankR},
            {49, 907, 40, Tx, 0, 0, folded(Col::END_PRODUTOR)},
            {50, 947, 5, ZL, 0, 0, [](const R& r) { return QVariant(r.row.plain(Col::END_NUM_PRODUTOR)); }},
            {51, 952, 22, Tx, 0, 0, folded(Col::END_COMPLEMENTO_PRODUTOR)},
            {52, 974, 35, Tx, 0, 0, folded(Col::END_PRODUTOR_BAIRRO)},
            {53, 1009, 35, Tx, 0, 0, folded(Col::NOM_MUNIC_PRODUTOR)},
            {54, 1044, 7, Tx, 0, 0, col(Col::COD_MUNICIPIO)},
            {55, 1051, 10, Tx, 0, 0, col(Col::CEP_PRODUTOR)},
            {56, 1061, 4, Tx, 0, 0, col(Col::COD_UF_PRODUTOR)},
            {57, 1065, 60, Tx, 0, 0, col(Col::END_PAIS_PRODUTOR)},
            {58, 1125, 4, Tx, 0, 0, col(Col::END_PAIS_COD_PRODUTOR)},
            {59, 1129, 14, Tx, 0, 0, blankR},
            {60, 1143, 7, Tx, 0, 0, blankR},
            {61, 1150, 40, Tx, 0, 0, blankR},
            {62, 1190, 60, Tx, 0, 0, issuerFolded(&Issuer::nome)},
            {63, 1250, 14, Tx, 0, 0, issuer(&Issuer::cic)},
            {64, 1264, 14, Tx, 0, 0, issuer(&Issuer::inscEstadual)},
            {65, 1278, 14, Tx, 0, 0, blankR},
            {66, 1292, 14, Tx, 0, 0, blankR},
            {67, 1306, 14, Tx, 0, 0, blankR},
            {68, 1320, 40, Tx, 0, 0, issuerFolded(&Issuer::rua)},
            {69, 1360, 5, ZL, 0, 0, issuer(&Issuer::numero)},
            {70, 1365, 22, Tx, 0, 0, issuerFolded(&Issuer::complemento)},
            {71, 1387, 35, Tx, 0, 0, issuerFolded(&Issuer::bairro)},
            {72, 1422, 35, Tx, 0, 0, issuer(&Issuer::municipio)},
            {73, 1457, 7, Tx, 0, 0, issuer(&Issuer::codMunicipio)},
            {74, 1464, 10, Tx, 0, 0, issuer(&Issuer::cep)},
            {75, 1474, 4, Tx, 0, 0, issuer(&Issuer::uf)},
            {76, 1478, 60, Tx, 0, 0, issuer(&Issuer::pais)},
            {77, 1538, 4, Tx, 0, 0, issuer(&Issuer::paisCod)},
            {78, 1542, 40, Tx, 0, 0, issuer(&Issuer::telefone)},
            {79, 1582, 6, ZL, 0, 0, zerosR},
            {80, 1588, 60, Tx, 0, 0, folded(Col::NOM_MOTORISTA)},
            {81, 1648, 8, Tx, 0, 0, col(Col::NRO_PLACA)},
            {82, 1656, 60, Tx, 0, 0, folded(Col::END_MOTORISTA)},
            {83, 1716, 60, Tx, 0, 0, col(Col::NUN_MOTORISTA)},
            {84, 1776, 4, Tx, 0, 0, col(Col::UF_MOTORISTA)},
            {85, 1780, 6, Tx, 0, 0, lit<R>(QStringLiteral("BRASIL"))},
            {86, 1786, 1, Tx, 0, 0, lit<R>(QStringLiteral("R"))},
            {87, 1787, 1, Tx, 0, 0,
             [](const R& r) {
                 // Freight "F" prints as "T", anything else as "P".
                 return QVariant(r.row.text(Col::FRETE_C_F).trimmed() == QLatin1String("F")
                                     ? QStringLiteral("T")
                                     : QStringLiteral("P"));
             }},
            {88, 1788, 15, N, 13, 2, num(Col::VLR_FRETE)},
            {89, 1803, 15, ZL, 0, 0, zerosR},
            {90, 1818, 16, N, 13, 3, num(Col::QTD_KG_BRUTO)},
            {91, 1834, 16, N, 13, 3, num(Col::QTD_KG_CARGA)},
            {92, 1850, 15, ZL, 0, 0,
             [](const R& r) {
                 // A complementary row carries no volume and a zero quantity prints 1000;
                 // otherwise only the whole part of the quantity is printed, so 30.75 is passed on
                 // as 30.
                 if (r.complementary()) return QVariant(QStringLiteral("0"));
                 const double qtd = r.row.number(Col::QTD_M3);
                 if (qtd == 0) return QVariant(QStringLiteral("1000"));
                 return QVariant(FixedDecimal(std::trunc(qtd), 12, 3));
             }},
            {93, 1865, 60, Tx, 0, 0,
             [](const R& r) { return QVariant(r.complementary() ? QString() : QStringLiteral("GRANEL")); }},
            {94, 1925, 60, Tx, 0, 0,
             [](const R& r) { return QVariant(r.row.text(Col::DES_CLASSE).trimmed()); }},
            {95, 1985, 60, Tx, 0, 0, blankR},
            {96, 2045, 14, Tx, 0, 0, col(Col::CGCCPF_MOTORISTA)},
            {97, 2059, 14, Tx, 0, 0, col(Col::INC_EST_MOTORISTA)},
            {98, 2073, 5000, Tx, 0, 0, [](const R& r) { return QVariant(r.complementaryInfo); }},
        };
        return l;
    }();
    return layout;
}

// Items record: one line per invoice, always item number 1, describing the product with its
// quantity and values.
const RecordLayout<RowContext>& itemsLayout() {
    static const RecordLayout<R> layout = {
        {1, 1, 12, Tx, 0, 0, keyR},
        {2, 13, 6, ZL, 0, 0, lit<R>(QStringLiteral("1"))},
        {3, 19, 16, Tx, 0, 0, [](const R& r) { return QVariant(r.row.text(Col::COD_PRODUTO).trimmed()); }},
        {4, 35, 16, Tx, 0, 0, [](const R& r) { return QVariant(r.product.gtin.trimmed()); }},
        {5, 51, 40, Tx, 0, 0,
         [](const R& r) {
             // A complementary row gets a fixed description in place of the product name and
             // class.
             if (r.complementary()) return QVariant(QStringLiteral("NOTA FISCAL COMPLEMENTAR"));
             return QVariant(FoldAccents(r.product.nome.trimmed() + QStringLiteral(" - ") +
                                         r.row.text(Col::DES_CLASSE).trimmed()));
         }},
        {6, 91, 32, Tx, 0, 0, blankR},
        {7, 123, 180, Tx, 0, 0, blankR},
        {8, 303, 3, Tx, 0, 0, [](const R& r) { return QVariant(r.product.unidade.trimmed()); }},
        {9, 306, 15, ZL, 0, 0,
         [](const R& r) {
             const double qtd = r.row.number(Col::QTD_M3);
             // A zero quantity prints 1 instead of a zero amount.
             return QVariant(qtd == 0 ? QStringLiteral("1") : FixedDecimal(qtd, 7, 8));
         }},
        {10, 321, 15, N, 7, 8, num(Col::VLR_M3)},
        {11, 336, 15, N, 13, 2, num(Col::VLR_CARGA)},
        {12, 351, 10, Tx, 0, 0, [](const R& r) { return QVariant(r.product.nbm.trimmed()); }},
        {13, 361, 10, Tx, 0, 0, [](const R& r) { return QVariant(r.product.nbmReduzida.trimmed()); }},
        {14, 371, 9, Tx, 0, 0, blankR},
        {15, 380, 3, Tx, 0, 0, blankR},
        {16, 383, 2, Tx, 0, 0, [](const R& r) { return QVariant(r.product.nbm.trimmed().left(2)); }},
        {17, 385, 15, N, 7, 8, num(Col::QTD_KG_BRUTO)},
        {18, 400, 15, ZL, 0, 0, zerosR},
        {19, 415, 6, Tx, 0, 0, [](const R& r) { return QVariant(r.cfop); }},
        {20, 421, 1, Tx, 0, 0, lit<R>(QStringLiteral("I"))},
        {21, 422, 1, Tx, 0, 0, lit<R>(QStringLiteral("P"))},
        {22, 423, 15, ZL, 0, 0, zerosR},
        {23, 438, 15, ZL, 0, 0, zerosR},
        {24, 453, 15, ZL, 0, 0, zerosR},
        {25, 468, 6, Tx, 0, 0,
         [](const R& r) {
             // A sale run prints the seller code from the settings; every other run prints the
             // buyer code.
             return QVariant(
                 (r.run.runFato == QLatin1String("SC") ? r.run.settings.vendedor : r.run.settings.comprador)
                     .trimmed());
         }},
    };
    return layout;
}

// Tax record: one per TaxLine, keyed like the other records of its invoice; base, tax, rates and
// situation come from icmsLine or pisCofinsLine.
const RecordLayout<TaxLine>& taxesLayout() {
    // IPI carries zeros in the value fields; every kind goes through the same table.
    static const RecordLayout<T> layout = {
        {1, 1, 12, Tx, 0, 0, [](const T& t) { return QVariant(t.rc.key); }},
        {2, 13, 6, ZL, 0, 0, lit<T>(QStringLiteral("1"))},
        {3, 19, 4, Tx, 0, 0, [](const T& t) { return QVariant(t.kind); }},
        {4, 23, 15, N, 13, 2, [](const T& t) { return QVariant(t.base); }},
        {5, 38, 15, N, 13, 2, [](const T& t) { return QVariant(t.tax); }},
        {6, 53, 8, N, 4, 4, [](const T& t) { return QVariant(t.rate); }},
        {7, 61, 15, N, 7, 8, [](const T& t) { return QVariant(t.reductionPercent); }},
        {8, 76, 4, Tx, 0, 0, [](const T& t) { return QVariant(t.situation); }},
        {9, 80, 1, Tx, 0, 0, lit<T>(QStringLiteral("3"))},
        {10, 81, 2, ZL, 0, 0, [](const T& t) { return QVariant(t.rc.run.settings.quadroLF.trimmed()); }},
        {11, 83, 15, N, 7, 8, [](const T& t) { return QVariant(t.reduction); }},
        {12, 98, 15, ZL, 0, 0, zerosT},
        {13, 113, 8, ZR, 0, 0, lit<T>(QStringLiteral("0100"))},
        {14, 121, 15, ZL, 0, 0, zerosT},
        {15, 136, 15, ZL, 0, 0, zerosT},
        {16, 151, 8, ZL, 0, 0, zerosT},
        {17, 159, 15, ZL, 0, 0, zerosT},
        {18, 174, 15, ZL, 0, 0, zerosT},
        {19, 189, 1, Tx, 0, 0, lit<T>(QString())},
        {20, 190, 15, ZL, 0, 0, zerosT},
        {21, 205, 15, ZL, 0, 0, zerosT},
        {22, 220, 15, ZL, 0, 0, zerosT},
        {23, 235, 8, ZL, 0, 0, zerosT},
    };
    return layout;
}

const RecordLayout<RowContext>& deductionsLayout() {
    // Deduction record: the invoice's social-security amount, marked with "-" as subtracted.
    static const RecordLayout<R> layout = {
        {1, 1, 12, Tx, 0, 0, keyR},
        {2, 13, 6, Tx, 0, 0, lit<R>(QStringLiteral("PREV"))},
        {3, 19, 15, N, 13, 2, num(Col::VLR_INSS)},
        {4, 34, 1, Tx, 0, 0, lit<R>(QStringLiteral("-"))},
    };
    return layout;
}

const RecordLayout<RowContext>& financialLayout() {
    // Financial record: one instalment per invoice, numbered "001", for the whole invoice total.
    static const RecordLayout<R> layout = {
        {1, 1, 12, Tx, 0, 0, keyR},
        {2, 13, 8, ZL, 0, 0,
         [](const R& r) { return QVariant(QString::number(r.row.integer(Col::NRO_NFE))); }},
        {3, 21, 3, Tx, 0, 0, lit<R>(QStringLiteral("001"))},
        {4, 24, 8, Tx, 0, 0, lit<R>(QStringLiteral("P"))},
        {5, 32, 1, Tx, 0, 0, lit<R>(QStringLiteral("A"))},
        {6, 33, 8, D, 0, 0,
         [](const R& r) {
             // A due date left empty (null or the zero date) falls back to the issue date.
             const QDate due = r.row.date(Col::DATA_VENCTO);
             return QVariant(due.isValid() && due > QDate(1899, 12, 30) ? due : r.row.date(Col::DAT_NFE));
         }},
        {7, 41, 15, N, 13, 2, num(Col::VLR_TOTAL)},
    };
    return layout;
}

} // namespace brasalis::nfe
