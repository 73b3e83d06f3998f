/*
 * Builds the invoices-by-supplier report. A SQL text assembled from fixed pieces selects the
 * period's entry invoices with a positive volume, optionally for one state, sorted so that state,
 * municipality and producer form contiguous groups. The class and municipality filters run in C++
 * through MatchingRows, which wraps the query's row source and copies each accepted row into a
 * KeptRow. The row factory reruns the query on each call, and startedReport reads the first row
 * once before layout. The three list helpers feed the selection choices from the uf, classe and
 * municipio tables.
 */
#include "reports/rel_nfe_forn.h"

#include "data/database.h"
#include "data/tdm.h"

#include <QSqlQuery>

namespace brasalis::reports {

namespace {

// Joins each entry to its invoice by entry number and fact, keeps fact 'EF' only and drops
// invoices whose volume is not above zero. The text ends in a line break so kByState or kOrder can
// be appended directly.
const QString kSelect = QStringLiteral(" select des_classe , nro_nf_avulsa, dat_nf_avulsa \n"
                                       " ,cod_aut_desmate , qtd_m3_avulsa , nro_nfe ,dat_nfe \n"
                                       " ,ent_carvao.qtd_m3 ,nro_guia ,nfe.Vlr_m3,cic_produtor \n"
                                       " ,Nom_munic_produtor ,Cod_uf_produtor ,Nom_produtor, Vlr_total\n"
                                       " from ent_carvao, nfe \n"
                                       " where  dat_nfe between :p1 and :p2  \n"
                                       " and ent_carvao.nro_entrada = nfe.nro_entrada \n"
                                       " and ent_carvao.Fato = nfe.fato  \n"
                                       " and ent_carvao.fato =  'EF'\n"
                                       "and nfe.qtd_m3 > 0 \n");
const QString kByState = QStringLiteral(" and cod_uf_produtor = :p3 \n");
// The sort keys are the group keys in order: state and municipality, then producer. The groups
// below need this so that each group's rows arrive together, and the invoice number orders the
// rows inside a producer.
const QString kOrder = QStringLiteral("order by Cod_uf_produtor, Nom_munic_produtor ,Nom_produtor, nro_nfe ");

const QString kMunicipality = QStringLiteral("municipio");
const QString kProducer = QStringLiteral("produtor");

// Without accents and case, as a clerk types a name.
QString folded(const QString& text, bool accents) {
    // With accents true, only case is folded. With false, the text is first decomposed (NFD) and
    // its non-spacing marks are dropped, so "São João" becomes "sao joao" and matches a typed "Sao
    // Jo".
    QString result;
    for (const QChar c : accents ? text : text.normalized(QString::NormalizationForm_D))
        if (accents || c.category() != QChar::Mark_NonSpacing) result += c;
    return result.toCaseFolded();
}

// A row kept by value, so the summary can still read the last row kept.
class KeptRow : public Row {
  public:
    QVariant value(const QString& column) const override { return m_values.value(column.toLower()); }
    QStringList columns() const override { return m_values.keys(); }
    // Replaces the previous copy entirely. Keys are lower-cased here and in value(), so a lookup
    // by "Nom_produtor" finds a column reported as "NOM_PRODUTOR".
    void keep(const Row& row) {
        m_values.clear();
        for (const QString& column : row.columns())
            m_values.insert(column.toLower(), row.value(column));
    }

  private:
    QVariantMap m_values;
};

// The rows whose class begins with the chosen class's initial (case aside) and whose municipality
// begins with the typed text (case and accents aside). Compared here rather than in SQL: SQLite
// folds only ASCII letters, neither database ignores accents without extensions, and a typed "%" or
// "_" stays plain text.
class MatchingRows : public RowSource {
  public:
    // The class initial is folded for case only and the municipality text for case and accents,
    // once here rather than for every row.
    MatchingRows(std::unique_ptr<RowSource> rows, const QString& classInitial, const QString& municipality)
        : m_rows(std::move(rows)), m_class(folded(classInitial, true)),
          m_municipality(folded(municipality, false)) {}
    // Advances the wrapped source until a row passes both prefix tests, copying that row before
    // returning true. current() only ever returns the copy, never the wrapped source's own current
    // row.
    bool next() override {
        while (m_rows->next()) {
            const Row& row = m_rows->current();
            if (folded(row.text("des_classe"), true).startsWith(m_class) &&
                folded(row.text("Nom_munic_produtor"), false).startsWith(m_municipality)) {
                m_kept.keep(row);
                return true;
            }
        }
        return false;
    }
    const Row& current() const override { return m_kept; }

  private:
    std::unique_ptr<RowSource> m_rows;
    QString m_class, m_municipality;
    KeptRow m_kept;
};

// Runs sql with its positional values and returns the first column of every result row as text, in
// the query's order.
QStringList firstColumn(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q = data::exec(db, sql, values);
    QStringList list;
    while (q.next())
        list << q.value(0).toString();
    return list;
}

} // namespace

ReportRun buildRelNfeForn(const ReportInput& input) {
    const QString uf = input.options.value("uf").toString();
    const QString classe = input.options.value("classe").toString();
    const QString municipio = input.options.value("municipio").toString();

    // p3 is bound only when the SQL names it, so an empty state lists the rows of all states.
    QString sql = kSelect;
    QVariantMap params{{"p1", input.period.start()}, {"p2", input.period.end()}};
    if (!uf.isEmpty()) {
        sql += kByState;
        params.insert("p3", uf);
    }
    sql += kOrder;

    const QSqlDatabase db = input.db;

    ReportDefinition r;
    r.name = "TFRel_Nfe_Forn_rep";
    r.title = "Relatório de NF's por Fornecedor / Município";
    r.printedAt = input.printedAt;
    r.params.insert("companyName", input.companyName);
    // Only the first character of the chosen class filters: "Eucalipto" keeps every row whose
    // class starts with "e" or "E".
    const QString classInitial = classe.left(1);
    // The factory captures everything by value and runs the query anew on every call. When neither
    // filter is set, the query's own rows are used without the copying wrapper.
    r.rows = [db, sql, params, classInitial, municipio]() -> std::unique_ptr<RowSource> {
        if (classInitial.isEmpty() && municipio.isEmpty()) return queryRows(db, sql, params);
        return std::make_unique<MatchingRows>(queryRows(db, sql, params), classInitial, municipio);
    };

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const QRectF nfe(20, 0, 25, 5), date(48, 0, 35, 5), value(86, 0, 40, 5), volume(130, 0, 30, 5);
    const auto moved = [](QRectF rect, double y) { return rect.translated(0, y); };

    Band header = makeBand(BandKind::PageHeader, 30);
    header.items << printDateTime({0, 0, 40, 5}, "dd/MM/yyyy", Qt::AlignLeft | Qt::AlignVCenter)
                 << label({40, 0, 110, 5}, "Relatório de NF's por Fornecedor / Município", Qt::AlignCenter)
                 << label({150, 0, 20, 5}, "Número:", right) << pageNumber({170, 0, 20, 5})
                 << label({40, 6, 110, 5}, input.companyName, Qt::AlignCenter)
                 << label({0, 12, 120, 5}, " PERÍODO: " + input.period.from.toString("dd/MM/yyyy") + "  a  " +
                                               input.period.to.toString("dd/MM/yyyy"))
                 << rule(18.5, 0, 190) << label(moved(nfe, 19), "Num. NF", right)
                 << label(moved(date, 19), "Data Emissão       ") << label(moved(value, 19), "Valor", right)
                 << label(moved(volume, 19), "Volume ", right) << rule(25, 0, 190);
    // Item 1 is the centred report title.
    header.items[1].bold = true;
    r.bands << header;

    r.groups << Group{kMunicipality,
                      [](const Row& row) {
                          // The state is part of the key, so a municipality name found in two
                          // states forms two groups. The unit separator keeps state and name apart
                          // within the key.
                          return QVariant(row.text("Cod_uf_produtor") + '\x1f' +
                                          row.text("Nom_munic_produtor"));
                      },
                      true}
             << Group{kProducer, [](const Row& row) { return row.value("Nom_produtor"); }, false};

    Band municipalityHeader = makeBand(BandKind::GroupHeader, 7, {}, kMunicipality);
    municipalityHeader.items << textExpression({0, 1, 150, 5}, [](const ReportContext& c) {
        return c.row().text("Nom_munic_produtor") + "  / " + c.row().text("Cod_uf_produtor");
    });
    municipalityHeader.items.first().bold = true;
    Band producerHeader = makeBand(BandKind::GroupHeader, 6, {}, kProducer);
    producerHeader.items << textExpression({5, 0.5, 180, 5}, [](const ReportContext& c) {
        return c.row().text("cic_produtor") + "/" + c.row().text("Nom_produtor");
    });
    r.bands << municipalityHeader << producerHeader;

    // The printed value is computed per row as price per m3 times volume, e.g. 80.00 × 12.5 =
    // 1000.00. The same lambda feeds the value totals.
    const auto amount = [](const ReportContext& c) {
        return c.row().number("Vlr_m3") * c.row().number("qtd_m3");
    };
    const auto m3 = [](const ReportContext& c) { return c.row().number("qtd_m3"); };
    Band detail = makeBand(BandKind::Detail, 5);
    detail.items << field(nfe, "nro_nfe", {}, right)
                 << textExpression(
                        date,
                        [](const ReportContext& c) {
                            return data::fromDbDateTime(c.row().value("dat_nfe")).toString("dd/MM/yyyy");
                        })
                 << expression(value, amount, "###,##0.00") << field(volume, "qtd_m3", "0.00", right);
    r.bands << detail;

    // Registers six running totals: value and volume for the producer group, for the municipality
    // group and for the whole report. The suffix ties each total to the footer that prints it.
    for (const auto& [suffix, scope, group] :
         {std::tuple{QStringLiteral("_p"), TotalScope::Group, kProducer},
          std::tuple{QStringLiteral("_m"), TotalScope::Group, kMunicipality},
          std::tuple{QStringLiteral("_r"), TotalScope::Report, QString()}})
        r.totals << makeTotal("valor" + suffix, amount, group) << makeTotal("volume" + suffix, m3, group);
    // Builds one footer line. A rule is drawn just above the figures, from the value column's left
    // edge (86) to the volume column's right edge (160), followed by the two totals with the given
    // suffix.
    const auto sums = [&](const QString& suffix, double y) {
        return QList<Item>{rule(y - 0.5, value.x(), volume.right()),
                           totalField(moved(value, y), "valor" + suffix, "###,##0.00"),
                           totalField(moved(volume, y), "volume" + suffix, "###,##0.00")};
    };
    Band producerFooter = makeBand(BandKind::GroupFooter, 7, {}, kProducer);
    producerFooter.items = sums("_p", 1);
    Band municipalityFooter = makeBand(BandKind::GroupFooter, 7, {}, kMunicipality);
    municipalityFooter.items = sums("_m", 1);
    Band summary = makeBand(BandKind::Summary, 8);
    summary.items = sums("_r", 2);
    summary.items << label({0, 2, 25, 5}, "TOTAL  ->") << label({25, 2, 25, 5}, "Geral");
    // Bolds the labels, the rule and both report totals alike.
    for (Item& item : summary.items)
        item.bold = true;
    r.bands << producerFooter << municipalityFooter << summary;

    return startedReport(std::move(r), QStringLiteral("Não existe entrada para esta selecão"));
}

// State codes, class names and the municipality names of one state are each returned in ascending
// order for the selection choices.
QStringList stateCodes(const QSqlDatabase& db) {
    return firstColumn(db, "SELECT COD_UF FROM uf ORDER BY COD_UF");
}

QStringList classNames(const QSqlDatabase& db) {
    return firstColumn(db, "SELECT DES_CLASSE FROM classe ORDER BY DES_CLASSE");
}

QStringList municipalityNames(const QSqlDatabase& db, const QString& codUf) {
    return firstColumn(db, "SELECT NOM_MUNICIPIO FROM municipio WHERE COD_UF = ? ORDER BY NOM_MUNICIPIO",
                       {codUf});
}

} // namespace brasalis::reports
