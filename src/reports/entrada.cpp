/*
 * Builds the charcoal entry listing for a period: one landscape row per invoice, with its entry's
 * weights and the first freight payment document, then a summary of costs, averages and planted or
 * native volume shares. The rows lambda loads the class, quota holder and income-tax look-ups,
 * then streams the invoice query through InvoiceRows. InvoiceRows works out each row's derived
 * values into one reused InvoiceRow, which answers both query columns and derived names. The
 * detail band prints those names, addTotals sums them into report-wide totals, and the summary
 * band combines the totals. The header band must exist before addHeader edits it.
 */
#include "reports/entrada.h"

#include "common/conversion.h"
#include "common/displaymask.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/schema.h"

#include <QHash>
#include <array>
#include <cmath>

namespace brasalis::reports {

namespace {

// Handed to startedReport with the row definition; when that gives no report, TFEntrada_rep
// returns before reading any options.
const QString kNoData = QStringLiteral("Não Existe entrada para este periodo");

// The invoices of the period with their entry and the entry's first freight payment document.
// Classes, quota holders and the income-tax table are small and read once per run.
const QString kInvoicesSql = QStringLiteral(
    "SELECT nfe.Nro_nfe, nfe.Qtd_m3, nfe.Vlr_m3, nfe.Vlr_inss, nfe.Vlr_total, nfe.Vlr_icms, nfe.Tipo_nf,"
    " e.NRO_PLACA, e.Nom_produtor, e.Cod_uf_produtor, e.Nom_munic_produtor, e.DES_CLASSE,"
    " e.TIPO_PESS_PRODUTOR, e.TIPO_PESS_MOTORISTA, e.QTD_KG_CARGA, e.PER_UMIDADE, e.Qtd_kg_m3,"
    " e.Vrl_outros, e.QTD_M3 AS ent_qtd_m3, e.Num_cota AS ent_num_cota,"
    " r.id AS rpa_id, r.Vlr_rpa"
    " FROM nfe"
    " LEFT JOIN ent_carvao e ON e.NRO_ENTRADA = nfe.Nro_entrada AND e.Fato = 'EF'"
    " LEFT JOIN rpa r ON r.id = (SELECT MIN(x.id) FROM rpa x"
    " WHERE x.Nro_entrada = e.NRO_ENTRADA AND x.Fato = e.Fato)"
    " WHERE nfe.Dat_nfe BETWEEN :p1 AND :p2 AND nfe.Fato = 'EF'"
    " ORDER BY nfe.Dat_nfe, nfe.Nro_nfe, nfe.id");

// Values computed once per invoice row, read by the items and totals by these names.
enum Derived {
    CalcSocialSecurity, // r
    ForestTax,          // printed in the row's column
    ForestTaxTotal,     // what the row adds to the forest tax total
    Commission,
    Nps,
    InssAutonomo,
    CostPerM3,
    PisBase,
    Measured, // 1 when the invoice has a volume
    NetWeight,
    Price,
    DensityVolume,
    HumidityVolume,
    EntryVolume,
    Others,
    Planted,
    Native,
    PlantedMg,
    NativeMg,
    PlantedOther,
    NativeOther,
    // Not a value but the count: it sizes the value arrays, and derivedIndex numbers the text
    // names from here on.
    DerivedCount
};

// In the same order as Derived, since an enum value indexes this array; the names are lower case
// because InvoiceRow::value falls back to a lower-cased column name.
const std::array<QString, DerivedCount> kDerivedNames = {"calc_seg_social",
                                                         "taxa_florestal",
                                                         "taxa_florestal_total",
                                                         "comissao",
                                                         "nps",
                                                         "inss_autonomo",
                                                         "custo_m3",
                                                         "base_pis",
                                                         "medida",
                                                         "peso_total",
                                                         "preco_total",
                                                         "densidade_total",
                                                         "umidade_total",
                                                         "volume_entrada",
                                                         "outros_total",
                                                         "plantada",
                                                         "nativa",
                                                         "plantada_mg",
                                                         "nativa_mg",
                                                         "plantada_outros",
                                                         "nativa_outros"};

// Step-4 texts: the entry's values in their edit formats, or fixed zeros for an invoice without volume.
enum DerivedText { WeightText, HumidityText, DensityText, OthersText, DerivedTextCount };
// In the same order as DerivedText; derivedIndex maps these names to DerivedCount + index.
const std::array<QString, DerivedTextCount> kDerivedTextNames = {"peso_texto", "umidade_texto",
                                                                 "densidade_texto", "outros_texto"};

// Read whole once per layout pass and then shared read-only with InvoiceRows through a shared_ptr
// to const.
struct Lookups {
    QHash<QString, double> classTax; // DES_CLASSE -> Vlr_taxa (first row of each class)
    QHash<qint64, std::pair<QString, double>> quotaHolders; // Num_cota -> name, Per_comissao
    double perSegSocialFis = 0;                             // first row of irenda

    // Clears both maps first, so a second call replaces what a first one read instead of adding to
    // it.
    void load(const QSqlDatabase& db) {
        classTax.clear();
        quotaHolders.clear();
        QSqlQuery q = data::exec(db, "SELECT DES_CLASSE, Vlr_taxa FROM classe ORDER BY id");
        while (q.next()) {
            const QString name = q.value(0).toString();
            // Rows come ordered by id, so the first row of a repeated class name wins.
            if (!classTax.contains(name)) classTax.insert(name, q.value(1).toDouble());
        }
        q = data::exec(db, "SELECT Num_cota, Nom_cotista, Per_comissao FROM cotista ORDER BY id");
        while (q.next()) {
            const double number = q.value(0).toDouble();
            // Quota holders are looked up by an integer number: only integral numbers can match.
            if (q.value(0).isNull() || number != std::trunc(number)) continue;
            // For example 12.0 becomes key 12, while 12.5 was skipped above.
            const auto key = static_cast<qint64>(number);
            if (!quotaHolders.contains(key))
                quotaHolders.insert(key, {q.value(1).toString(), q.value(2).toDouble()});
        }
        q = data::exec(db, "SELECT Per_seg_social_fis FROM irenda ORDER BY id");
        // With no irenda row the rate is 0, and every computed social security value is then 0.
        perSegSocialFis = q.next() ? q.value(0).toDouble() : 0;
    }
};

// Derived columns by lower-case name: texts after the numbers.
const QHash<QString, int>& derivedIndex() {
    // Built once: derived numbers take indices 0 to 20 and texts 21 to 24.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        for (int i = 0; i < DerivedCount; ++i)
            h.insert(kDerivedNames[i], i);
        for (int i = 0; i < DerivedTextCount; ++i)
            h.insert(kDerivedTextNames[i], DerivedCount + i);
        return h;
    }();
    return index;
}

// A view of the wrapped source's current row plus this row's derived values; base points into that
// source and is only as valid as its current row.
class InvoiceRow : public Row {
  public:
    const Row* base = nullptr;
    std::array<double, DerivedCount> values{};
    std::array<QString, DerivedTextCount> texts;

    // Looks up in three steps: an exact derived name, then a query column, then the lower-cased
    // derived name. For example "Medida" misses the first step, gets an invalid value from the
    // query row and then matches "medida". A query column spelled exactly like a derived name is
    // shadowed. An unknown name gives an invalid QVariant.
    QVariant value(const QString& column) const override {
        auto it = derivedIndex().constFind(column);
        if (it == derivedIndex().constEnd()) {
            const QVariant v = base->value(column);
            if (v.isValid()) return v;
            it = derivedIndex().constFind(column.toLower());
            if (it == derivedIndex().constEnd()) return {};
        }
        // For example "umidade_texto" has index 22, which is past the 21 numbers, so it reads
        // texts[1].
        return *it < DerivedCount ? QVariant(values[*it]) : QVariant(texts[*it - DerivedCount]);
    }
    // Lists the derived names too, so a copy kept for group footers or the summary keeps them.
    QStringList columns() const override {
        QStringList names = base->columns();
        for (const QString& name : kDerivedNames)
            names << name;
        for (const QString& name : kDerivedTextNames)
            names << name;
        return names;
    }
};

// The four entry columns printed as the entry window edits them; their definitions are found once.
enum EntryText { EntryNetWeight, EntryHumidity, EntryDensity, EntryOthers };
// The column definitions are found once; the list order matches EntryText, so which indexes it
// directly.
QString entryEditText(EntryText which, const QVariant& value) {
    static const QList<const data::ColumnDef*> columns = [] {
        const data::TableDef* entries = data::findTable("ent_carvao");
        return QList<const data::ColumnDef*>{entries->column("QTD_KG_CARGA"), entries->column("PER_UMIDADE"),
                                             entries->column("Qtd_kg_m3"), entries->column("Vrl_outros")};
    }();
    return data::editText(*columns.at(which), value);
}

// Wraps the invoice query and works out each row's values as it is read.
class InvoiceRows : public RowSource {
  public:
    InvoiceRows(std::unique_ptr<RowSource> invoices, std::shared_ptr<const Lookups> lookups)
        : m_invoices(std::move(invoices)), m_lookups(std::move(lookups)) {}

    // Computes after each move. When the query is exhausted m_row still points at its last row,
    // which the RowSource contract keeps valid for the summary.
    bool next() override {
        if (!m_invoices->next()) return false;
        compute(m_invoices->current());
        return true;
    }
    const Row& current() const override { return m_row; }

  private:
    // Clears every value first, so nothing from the previous invoice survives; the texts are
    // assigned in both branches below.
    void compute(const Row& in) {
        m_row.base = &in;
        auto& v = m_row.values;
        v.fill(0);
        const double q = in.number(QStringLiteral("Qtd_m3"));
        const double t = in.number(QStringLiteral("Vlr_total"));
        const QString producerType = in.text(QStringLiteral("TIPO_PESS_PRODUTOR")).trimmed();
        const bool mg = in.text(QStringLiteral("Cod_uf_produtor")).trimmed() == QLatin1String("MG");
        const double outros = in.number(QStringLiteral("Vrl_outros"));

        // Only an individual producer ("F") with more than 1 m3 gets it. For example a rate of
        // 2.3, 10 m3 and 150 per m3 give 2.3 × 1500 / 100 = 34.5.
        if (q != 0 && producerType == QLatin1String("F") && q > 1)
            v[CalcSocialSecurity] =
                m_lookups->perSegSocialFis * (q * in.number(QStringLiteral("Vlr_m3"))) / 100;

        // A non-zero volume, negative included, counts as measured and fills the weight, humidity,
        // density and others values and their edit texts.
        if (q != 0) {
            m_row.texts = {entryEditText(EntryNetWeight, in.value(QStringLiteral("QTD_KG_CARGA"))),
                           entryEditText(EntryHumidity, in.value(QStringLiteral("PER_UMIDADE"))) + "%",
                           entryEditText(EntryDensity, in.value(QStringLiteral("Qtd_kg_m3"))),
                           entryEditText(EntryOthers, in.value(QStringLiteral("Vrl_outros")))};
            const double entryVolume = in.number(QStringLiteral("ent_qtd_m3"));
            v[Measured] = 1;
            v[Price] = in.number(QStringLiteral("Vlr_m3"));
            v[NetWeight] = in.number(QStringLiteral("QTD_KG_CARGA"));
            // Volume-weighted, so the summary's DV / VE is a weighted mean. For example 10 m3 at
            // 250 kg/m3 and 30 m3 at 270 kg/m3 give 10600 / 40 = 265.
            v[DensityVolume] = entryVolume * in.number(QStringLiteral("Qtd_kg_m3"));
            v[HumidityVolume] = entryVolume * in.number(QStringLiteral("PER_UMIDADE"));
            v[EntryVolume] = entryVolume;
            v[Others] = outros;
        } else {
            // The invoice has no volume, so the fixed zero texts are shown instead of the entry's
            // values.
            m_row.texts = {"0", "0.00%", "0.00", "0.00"};
        }

        // The current class tax, computed for the column and totals only: stored invoices keep theirs.
        const double classTax = m_lookups->classTax.value(in.text(QStringLiteral("DES_CLASSE")), 0);
        // A Minas Gerais invoice that is not of type "C" puts the tax in both the column and the
        // forest tax total.
        if (mg && in.text(QStringLiteral("Tipo_nf")).trimmed() != QLatin1String("C")) {
            v[ForestTax] = q * classTax;
            v[ForestTaxTotal] = v[ForestTax];
        }
        // A type "C" Minas Gerais invoice with a non-zero total only gets the column. For example
        // 10 m3 at a class tax of 3 shows 30, but adds nothing to TX. The cost per m3 below still
        // includes it.
        if (t != 0 && mg) v[ForestTax] = q * classTax;

        // Only invoices with both a total and a volume count. Only "Nativo" or "NATIVO" is native
        // and every other class is planted. Each such row adds q to one overall value and one
        // state-split value.
        if (t != 0 && q != 0) {
            const QString cls = in.text(QStringLiteral("DES_CLASSE")).trimmed();
            const bool native = cls == QLatin1String("Nativo") || cls == QLatin1String("NATIVO");
            v[native ? Native : Planted] = q;
            v[native ? (mg ? NativeMg : NativeOther) : (mg ? PlantedMg : PlantedOther)] = q;
        }

        if (t != 0) {
            // The quota number is rounded to the nearest integer, so a null one becomes 0. For
            // example a holder at 5 % on a total of 2000 earns 100; a holder with a blank name
            // earns nothing.
            const auto quota = static_cast<qint64>(std::nearbyint(in.number(QStringLiteral("ent_num_cota"))));
            const auto holder = m_lookups->quotaHolders.constFind(quota);
            if (holder != m_lookups->quotaHolders.constEnd() && !holder->first.trimmed().isEmpty())
                v[Commission] = holder->second * t / 100;
        }

        // Only positive volumes reach this branch. With Vlr_rpa 1000, InssAutonomo is 1000 × 0.2 ×
        // 0.1171 = 23.42. The cost per m3 adds the column forest tax, NPS, total, INSS,
        // commission, autonomous INSS and others, then divides by q.
        if (q > 0) {
            if (!in.value(QStringLiteral("rpa_id")).isNull()) v[Nps] = in.number(QStringLiteral("Vlr_rpa"));
            v[InssAutonomo] = v[Nps] * 0.2 * 0.1171;
            v[CostPerM3] = (v[ForestTax] + v[Nps] + t + in.number(QStringLiteral("Vlr_inss")) +
                            v[Commission] + v[InssAutonomo] + outros) /
                           q;
        }

        // The PIS base exists only for "J" producers: total minus ICMS, for example 5000 − 600 =
        // 4400.
        if (producerType == QLatin1String("J")) v[PisBase] = t - in.number(QStringLiteral("Vlr_icms"));
    }

    std::unique_ptr<RowSource> m_invoices;
    std::shared_ptr<const Lookups> m_lookups;
    // One row object reused for every invoice; current() always hands out this same reference.
    InvoiceRow m_row;
};

double optionValue(const QVariantMap& options, const char* name) {
    const QVariant value = options.value(QLatin1String(name));
    if (value.typeId() != QMetaType::QString) return value.toDouble();
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return 0;
    try {
        return common::toFloat(text);
    } catch (const common::ConversionError& e) {
        throw data::DataError(e.message());
    }
}

struct Column {
    double x, width;
    QString heading;
    Qt::Alignment alignment;
};

// Columns from left to right; each value indexes the heading layout and columns().
enum Col {
    Placa,
    Produtor,
    Municipio,
    Nfe,
    Metragem,
    Classe,
    PesoLiquido,
    Umidade,
    PesoM3,
    PrecoM3,
    SegSocial,
    ValorPago,
    TaxaFlorestal,
    VrNps,
    InssAut,
    Outros,
    Comissao,
    PrMedio,
    VrPj,
    Pessoa,
    ColumnCount
};

// Column positions (mm) on a landscape page (276 of its 277 mm); headings in two lines. The
// widths hold a large yard's year totals and 40-letter names at the report's size.
const std::array<Column, ColumnCount>& columns() {
    // Built once. Each x is the sum of the widths before it: Placa starts at 0, Produtor at 10,
    // Municipio at 53, Nfe at 94, and the widths add up to 276. The bool right-aligns the numeric
    // columns.
    static const std::array<Column, ColumnCount> cols = [] {
        const std::array<std::tuple<double, QString, bool>, ColumnCount> headingLayout = {{
            {10, "Placa", false},
            {43, "Produtor", false},
            {41, "UF  /   Município", false},
            {10, "NFE", true},
            {11, "Metragem\n(m3)", true},
            {14, "Classe\nEssência", false},
            {12, "Peso\nLiquido", true},
            {9, "Umidade", true},
            {9, "Peso/m3", true},
            {10, "Preço/m3", true},
            {11, "Seg.\nSocial", true},
            {13, "Valor\nPago", true},
            {11, "Taxa\nFlorestal", true},
            {12, "Vr. Bruto\nNPS", true},
            {11, "INSS s/\nAutonomo", true},
            {10, "Outros", true},
            {11, "Comissão\nCotista", true},
            {9, "Pr.  Med.\np/ NFE", true},
            {13, "Vr. NFE\nPes. Jurid.", true},
            {6, "Pess.", false},
        }};
        std::array<Column, ColumnCount> out;
        double x = 0;
        for (int i = 0; i < ColumnCount; ++i) {
            const auto& [width, heading, right] = headingLayout[i];
            out[i] = {x, width, heading, right ? Qt::AlignRight : Qt::AlignLeft};
            x += width;
        }
        return out;
    }();
    return cols;
}

// Leaves 1 mm free at the right. For example Municipio gives {53, y, 40, 4}.
QRectF cell(Col c, double y = 0, double height = 4) {
    const Column& col = columns()[c];
    return {col.x, y, col.width - 1, height};
}

// Reads through the current row, so a total can sum a query column or a derived name.
std::function<double(const ReportContext&)> column(const QString& name) {
    return [name](const ReportContext& ctx) { return ctx.row().number(name); };
}

// Never returns nullopt, so a value from this formula is always printed.
Formula number(const QString& name) {
    return [name](const ReportContext& ctx) -> std::optional<double> { return ctx.row().number(name); };
}

// Names of the run totals.
namespace tot {
const QString V = "V", N = "N", P = "P", SP = "SP", DV = "DV", UV = "UV", VE = "VE", O = "O", T = "T",
              TX = "TX", NPS = "NPS", SSC = "SSC", PB = "PB", CO = "CO", SS = "SS", IA = "IA",
              Planted = "Plantada", Native = "Nativa", PlantedMg = "PlantadaMG", NativeMg = "NativaMG",
              PlantedOther = "PlantadaOutros", NativeOther = "NativaOutros";
}

// K: what the period's charcoal cost.
double charcoalCost(const ReportContext& c) {
    // Adds the invoices' own INSS (SS), not the computed social security (SSC); the calculated
    // cost at the bottom of the summary uses SSC instead.
    return c.total(tot::NPS) + c.total(tot::T) + c.total(tot::TX) + c.total(tot::SS) + c.total(tot::CO) +
           c.total(tot::O) + c.total(tot::IA);
}

// A zero volume prints "0.00%" before the percent is looked at, and a nullopt percent prints
// nothing. When capped, a formatted zero that reads "0,00" prints "0", and anything above 100
// prints "100".
QString percentText(double volume, std::optional<double> percent, bool capped) {
    if (volume == 0) return "0.00%";
    if (!percent) return {};
    QString text = common::formatDisplayMask("0.00", *percent);
    if (capped) {
        if (text == QLatin1String("0,00"))
            text = "0";
        else if (*percent > 100)
            text = "100";
    }
    return text + "%";
}

// Positions are in mm from the band's top; the band height is set at the end from the last line.
void addSummary(ReportDefinition& report, double authorisedPrice, double refundRate) {
    Band band;
    band.kind = BandKind::Summary;
    QList<Item>& items = band.items;
    // The right edge of Pessoa, which is 276 mm.
    const double width = columns()[Pessoa].x + columns()[Pessoa].width;
    items << rule(0, 0, width);
    // The label fills everything left of the volume column, minus the usual 1 mm gap.
    items << label({0, 1, columns()[Metragem].x - 1, 4},
                   "Totais    .........................................................");
    const auto total = [&](Col c, const QString& name, const QString& mask = "0.00") {
        items << totalField(cell(c, 1), name, mask);
    };
    total(Metragem, tot::V);
    total(PesoLiquido, tot::P, "000");
    // Weighted density DV / VE; with no entry volume, divide gives nullopt and the cell prints
    // empty.
    items << expression(
        cell(PesoM3, 1), [](const ReportContext& c) { return divide(c.total(tot::DV), c.total(tot::VE)); },
        "0.00");
    // Mean price over measured invoices, since N adds 1 per invoice with volume. For example
    // prices of 150 and 170 give 320 / 2 = 160.
    items << expression(
        cell(PrecoM3, 1), [](const ReportContext& c) { return divide(c.total(tot::SP), c.total(tot::N)); },
        "0.00");
    total(SegSocial, tot::SS);
    total(ValorPago, tot::T);
    total(TaxaFlorestal, tot::TX);
    total(VrNps, tot::NPS);
    total(InssAut, tot::IA);
    total(Outros, tot::O);
    total(Comissao, tot::CO);
    total(VrPj, tot::PB);

    // Label and value pairs, one block per column of the summary.
    const auto line = [&](double x, double labelWidth, double y, const QString& text, Formula formula,
                          const QString& mask = "0.00") {
        items << label({x, y, labelWidth, 4}, text);
        items << expression({x + labelWidth, y, 22, 4}, std::move(formula), mask);
    };
    // Starts below the totals line, which takes 1 to 5 mm.
    const double top = 8;
    line(0, 42, top, "Custo de Carvão Vegetal:", [](const ReportContext& c) { return charcoalCost(c); });
    // 9.25 % is the sum of the two rates below, 1.65 and 7.6. For example a PIS base of 10000
    // takes 925 off.
    line(0, 42, top + 4, "Custo Carvão sem PIS",
         [](const ReportContext& c) { return charcoalCost(c) - c.total(tot::PB) * 0.0925; });
    line(0, 42, top + 8,
         "Preço Médio:", [](const ReportContext& c) { return divide(charcoalCost(c), c.total(tot::V)); });
    line(0, 42, top + 12,
         "Valor do PIS Acumulativo:", [](const ReportContext& c) { return c.total(tot::PB) * 1.65 / 100; });
    line(0, 42, top + 16,
         "Valor Cofins Acumulativo:", [](const ReportContext& c) { return c.total(tot::PB) * 7.6 / 100; });

    line(72, 28, top,
         "Peso Médio:", [](const ReportContext& c) { return divide(c.total(tot::DV), c.total(tot::VE)); });
    line(
        72, 28, top + 4,
        "Umidade Média:", [](const ReportContext& c) { return divide(c.total(tot::UV), c.total(tot::VE)); },
        "0.00%");
    line(72, 28, top + 8,
         "Preço Autorizado:", [authorisedPrice](const ReportContext&) { return authorisedPrice; });
    // Counts every detail row, since V has no when filter.
    line(
        72, 28, top + 12,
        "Nº Recebimentos:", [](const ReportContext& c) { return double(c.totalCount(tot::V)); }, "0");

    // Planted and native volumes with their shares, for all states, Minas Gerais and the others.
    const double tableX = 130, labelWidth = 32, groupWidth = 38;
    const QStringList groups = {"Todos Estados", "Minas Gerais", "Outros  Estados"};
    for (int g = 0; g < groups.size(); ++g)
        items << label({tableX + labelWidth + g * groupWidth, top, groupWidth - 2, 4}, groups[g],
                       Qt::AlignCenter);
    struct Share {
        QString volume;
        std::function<std::optional<double>(const ReportContext&)> percent;
        bool capped;
    };
    // The share within one state grouping; nullopt when both volumes are zero, though percentText
    // shows "0.00%" first for a zero part.
    const auto shareOf = [](QString part, QString other) {
        return [part, other](const ReportContext& c) {
            return divide(c.total(part) * 100, c.total(part) + c.total(other));
        };
    };
    // The share of all volume. V also holds invoices without a total, which the class volumes
    // leave out, so these shares are capped at 100.
    const auto ofAll = [](QString part) {
        return [part](const ReportContext& c) { return divide(c.total(part) * 100, c.total(tot::V)); };
    };
    const QList<std::pair<QString, QList<Share>>> shareRows = {
        {"Volume de Plantada:",
         {{tot::Planted, ofAll(tot::Planted), true},
          {tot::PlantedMg, shareOf(tot::PlantedMg, tot::NativeMg), false},
          {tot::PlantedOther, shareOf(tot::PlantedOther, tot::NativeOther), false}}},
        {"Volume de Nativa:",
         {{tot::Native, ofAll(tot::Native), true},
          {tot::NativeMg, shareOf(tot::NativeMg, tot::PlantedMg), false},
          {tot::NativeOther, shareOf(tot::NativeOther, tot::PlantedOther), false}}},
    };
    // Share rows at 12 and 16 mm, under the group headings at 8.
    for (int r = 0; r < shareRows.size(); ++r) {
        const double y = top + 4 + r * 4;
        items << label({tableX, y, labelWidth, 4}, shareRows[r].first);
        for (int g = 0; g < shareRows[r].second.size(); ++g) {
            const Share& share = shareRows[r].second[g];
            const double x = tableX + labelWidth + g * groupWidth;
            items << totalField({x, y, 18, 4}, share.volume, "0.00");
            items << textExpression(
                {x + 18, y, 18, 4},
                [share](const ReportContext& c) {
                    return percentText(c.total(share.volume), share.percent(c), share.capped);
                },
                Qt::AlignRight | Qt::AlignVCenter);
        }
    }

    // Sits 30 mm down, below both share rows and the five cost lines.
    const double bottom = top + 22;
    // The refund is the rate times the number of measured invoices. For example 20 invoices at 15
    // give 300.
    const auto refund = [refundRate](const ReportContext& c) { return refundRate * c.total(tot::N); };
    // Adds the computed social security and the refund, divided by all volume.
    line(0, 52, bottom, "Custo de Carvão Vegetal Calculado:", [refund](const ReportContext& c) {
        return divide(c.total(tot::NPS) + c.total(tot::T) + c.total(tot::TX) + c.total(tot::SSC) +
                          c.total(tot::CO) + c.total(tot::O) + c.total(tot::IA) + refund(c),
                      c.total(tot::V));
    });
    line(0, 52, bottom + 4, "Total de Reembolso Florestal:", refund);
    line(0, 52, bottom + 8,
         "Taxa de Reembolso Florestal:", [refundRate](const ReportContext&) { return refundRate; });
    line(0, 52, bottom + 12, "Custo de Carvão sem PIS/Cofins:", [](const ReportContext& c) {
        return divide(charcoalCost(c) - c.total(tot::PB) * 0.0925, c.total(tot::V));
    });
    // Four lines of 4 mm from 30 mm end at 46; the band height of 48 leaves 2 mm below them.
    band.height = bottom + 18;
    report.bands << band;
}

// The common header takes one line of headings: the second lines go where its closing rule was, and
// the rule moves down under them.
void addHeader(ReportDefinition& report, const QString& title) {
    // Gives the common header only the first line of each heading.
    QList<Heading> firstLines;
    for (const Column& c : columns())
        firstLines << Heading{c.x, c.width - 1, c.heading.section('\n', 0, 0), c.alignment};
    addCommonPageHeader(report, title, firstLines);
    // The header is taken to be the report's first band, so this must run before the detail and
    // summary bands are added.
    Band& header = report.bands.first();
    const double lineHeight = 4;
    Item* closing = nullptr;
    // The lowest rule is taken as the closing one.
    for (Item& item : header.items)
        if (item.rule && (!closing || item.rect.top() > closing->rect.top())) closing = &item;
    // With no rule, the header keeps its single line of headings.
    if (!closing) return;
    // For example a rule at 20 mm puts the second lines at 19 to 23 and moves the rule to 24.
    const double top = closing->rect.top() - 1;
    closing->rect.translate(0, lineHeight);
    for (const Column& c : columns()) {
        const QString second = c.heading.section('\n', 1);
        if (second.isEmpty()) continue;
        Item item = label({c.x, top, c.width - 1, lineHeight}, second, c.alignment | Qt::AlignVCenter);
        item.bold = true;
        header.items << item;
    }
    header.height += lineHeight;
}

// Every total has report scope and no when filter, so each sums all invoice rows. TX sums
// ForestTaxTotal rather than the printed column.
void addTotals(ReportDefinition& report) {
    const QList<std::pair<QString, QString>> sums = {
        {tot::N, kDerivedNames[Measured]},
        {tot::P, kDerivedNames[NetWeight]},
        {tot::SP, kDerivedNames[Price]},
        {tot::DV, kDerivedNames[DensityVolume]},
        {tot::UV, kDerivedNames[HumidityVolume]},
        {tot::VE, kDerivedNames[EntryVolume]},
        {tot::O, kDerivedNames[Others]},
        {tot::TX, kDerivedNames[ForestTaxTotal]},
        {tot::NPS, kDerivedNames[Nps]},
        {tot::SSC, kDerivedNames[CalcSocialSecurity]},
        {tot::PB, kDerivedNames[PisBase]},
        {tot::CO, kDerivedNames[Commission]},
        {tot::IA, kDerivedNames[InssAutonomo]},
        {tot::Planted, kDerivedNames[Planted]},
        {tot::Native, kDerivedNames[Native]},
        {tot::PlantedMg, kDerivedNames[PlantedMg]},
        {tot::NativeMg, kDerivedNames[NativeMg]},
        {tot::PlantedOther, kDerivedNames[PlantedOther]},
        {tot::NativeOther, kDerivedNames[NativeOther]},
        {tot::V, "Qtd_m3"},
        {tot::T, "Vlr_total"},
        {tot::SS, "Vlr_inss"},
    };
    for (const auto& [name, source] : sums) {
        Total total;
        total.name = name;
        total.value = column(source);
        report.totals << total;
    }
}

void addDetail(ReportDefinition& report) {
    Band band;
    band.kind = BandKind::Detail;
    band.height = 4;
    QList<Item>& items = band.items;
    const auto text = [&](Col c, const QString& name) { items << field(cell(c), name); };
    const auto amount = [&](Col c, const QString& name) {
        items << expression(cell(c), number(name), "0.00");
    };
    text(Placa, "NRO_PLACA");
    text(Produtor, "Nom_produtor");
    // Prints state and town joined by "/", as the heading says.
    items << textExpression(cell(Municipio), [](const ReportContext& c) {
        return c.row().text(QStringLiteral("Cod_uf_produtor")) + "/" +
               c.row().text(QStringLiteral("Nom_munic_produtor"));
    });
    items << field(cell(Nfe), "Nro_nfe", {}, Qt::AlignRight | Qt::AlignVCenter);
    amount(Metragem, "Qtd_m3");
    text(Classe, "DES_CLASSE");
    // The edit texts are right-aligned like numbers but printed as given, with no mask.
    const auto shown = [&](Col c, DerivedText which) {
        items << field(cell(c), kDerivedTextNames[which], {}, Qt::AlignRight | Qt::AlignVCenter);
    };
    shown(PesoLiquido, WeightText);
    shown(Umidade, HumidityText);
    shown(PesoM3, DensityText);
    amount(PrecoM3, "Vlr_m3");
    amount(SegSocial, "Vlr_inss");
    amount(ValorPago, "Vlr_total");
    amount(TaxaFlorestal, kDerivedNames[ForestTax]);
    amount(VrNps, kDerivedNames[Nps]);
    amount(InssAut, kDerivedNames[InssAutonomo]);
    shown(Outros, OthersText);
    amount(Comissao, kDerivedNames[Commission]);
    amount(PrMedio, kDerivedNames[CostPerM3]);
    amount(VrPj, kDerivedNames[PisBase]);
    text(Pessoa, "TIPO_PESS_MOTORISTA");
    report.bands << band;
}

} // namespace

// The invoice query binds p1 and p2 to the period's start and end.
ReportRun TFEntrada_rep(const ReportInput& input) {
    const QVariantMap params = {{"p1", input.period.start()}, {"p2", input.period.end()}};
    const QSqlDatabase db = input.db;
    ReportDefinition rows;
    // Runs once per layout pass, so the look-ups are read again on each pass. They are read before
    // the invoice query starts streaming on the same connection.
    rows.rows = [db, params]() -> std::unique_ptr<RowSource> {
        // The look-ups are read whole before the invoices stream on the same connection.
        auto lookups = std::make_shared<Lookups>();
        lookups->load(db);
        return std::make_unique<InvoiceRows>(queryRows(db, kInvoicesSql, params), std::move(lookups));
    };
    // An empty period is told before the options are read.
    ReportRun run = startedReport(std::move(rows), kNoData);
    if (!run.report) return run;
    // Either option can throw data::DataError when its text is not a number.
    const double authorisedPrice = optionValue(input.options, kPrecoAutorizado);
    const double refundRate = optionValue(input.options, kTaxaReembolso);

    ReportDefinition& report = *run.report;
    report.name = "TFEntrada_rep";
    report.title = "Listagem das Entradas de Carvão";
    report.orientation = QPageLayout::Landscape;
    // Twenty columns across a landscape page: the narrow face keeps a large yard's totals and the
    // longest names whole at the normal size.
    report.font = QFont("Liberation Sans Narrow", 6);
    report.printedAt = input.printedAt;
    // Items read this through ReportContext::param.
    report.params.insert("companyName", input.companyName);
    addHeader(report, "Relatório de Recebimento de Carvão Vegetal de " +
                          common::formatDate(input.period.from) + " a " +
                          common::formatDate(input.period.to));
    // The detail band comes before the summary, after the header that addHeader edits in place.
    addDetail(report);
    addSummary(report, authorisedPrice, refundRate);
    // The totals are declared after the bands; the items find them by name.
    addTotals(report);
    return run;
}

} // namespace brasalis::reports
