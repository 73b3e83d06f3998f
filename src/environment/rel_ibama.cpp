/*
 * Builds both Annex II control forms with one builder. The two public entry points differ only in
 * the perSupplier flag. Both queries share the kConditions clause and differ in columns and order.
 * The per-supplier one also returns producer address fields and is ordered by supplier for a
 * "fornecedor" group. The flag also changes several other things. The two totals are reset per
 * supplier or run over the whole report. The footer is a page footer or a per-supplier group
 * footer. The form number comes from the supplier's page count instead of "page / count". The line
 * height leaves room for the taller supplier footer.
 */
#include "environment/rel_ibama.h"

#include "data/tdm.h"

namespace brasalis::environment {

using namespace reports;

namespace {

// The state (:p3) and the class pattern (:p4) are always bound here, unlike the supplier report,
// where the state condition is optional.
const QString kConditions = QStringLiteral(" FROM ent_carvao, nfe"
                                           " WHERE nfe.dat_nfe BETWEEN :p1 AND :p2"
                                           " AND ent_carvao.nro_entrada = nfe.nro_entrada"
                                           " AND ent_carvao.Fato = nfe.fato"
                                           " AND ent_carvao.fato = 'EF'"
                                           " AND ent_carvao.cod_uf_produtor = :p3"
                                           " AND UPPER(ent_carvao.des_classe) LIKE :p4 ESCAPE '\\'"
                                           " AND nfe.qtd_m3 > 0");
// The volume received is the entry's here, the invoice's in the per-supplier form.
const QString kAll =
    QStringLiteral(
        "SELECT ent_carvao.des_classe, ent_carvao.nro_nf_avulsa, ent_carvao.dat_nf_avulsa,"
        " ent_carvao.cod_aut_desmate, ent_carvao.qtd_m3_avulsa, nfe.nro_nfe, nfe.dat_nfe, ent_carvao.qtd_m3,"
        " nfe.nro_guia") +
    kConditions + QStringLiteral(" ORDER BY ent_carvao.des_classe, nfe.nro_guia, nfe.nro_nfe");
// This query selects nfe.qtd_m3, where kAll selects ent_carvao.qtd_m3. It is ordered by
// Nom_produtor first so each supplier's rows are consecutive, matching the supplier group's key.
// It also selects the address columns that the supplier footer prints.
const QString kPerSupplier =
    QStringLiteral("SELECT ent_carvao.Nom_produtor, ent_carvao.End_produtor, ent_carvao.End_produtor_bairro,"
                   " ent_carvao.Nom_munic_produtor, ent_carvao.Cod_uf_produtor, ent_carvao.des_classe,"
                   " ent_carvao.nro_nf_avulsa, ent_carvao.dat_nf_avulsa, ent_carvao.cod_aut_desmate,"
                   " ent_carvao.qtd_m3_avulsa, nfe.nro_nfe, nfe.dat_nfe, nfe.qtd_m3, nfe.nro_guia") +
    kConditions +
    QStringLiteral(" ORDER BY ent_carvao.Nom_produtor, ent_carvao.des_classe, nfe.nro_guia, nfe.nro_nfe");

// One name is shared by the supplier Group, both totals and the group footer; it is only used when
// perSupplier is set.
const QString kSupplier = QStringLiteral("fornecedor");

constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr auto kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

// Fills one ReportDefinition from top to bottom: the row query, an optional group, the page
// header, the totals, the footer, and then the detail band. The detail band comes last because its
// line height depends on the bands already added.
ReportRun buildAnnexII(const ReportInput& input, bool perSupplier) {
    const QVariantMap company = companyParameters(input.db);
    // The state from chosenState is both the bound :p3 and the "Estado:" text in the header.
    const QString uf = chosenState(input);

    ReportDefinition r;
    r.name = perSupplier ? "TFRel_ibamaForn_rep" : "TFRel_ibama_rep";
    r.title = perSupplier ? "Ibama - AnexoII p/ Fornecedor" : "IBAMA - Anexo II";
    r.font = QFont("Liberation Sans", 7);
    r.printedAt = input.printedAt;
    // Needed for the combined form, whose header prints the current page over the page count.
    r.usesPageCount = true;
    const QVariantMap params{{"p1", input.period.start()},
                             {"p2", input.period.end()},
                             {"p3", uf},
                             {"p4", classInitialPattern(input.options.value("classe").toString())}};
    // The same params map serves both queries, since both use :p1 to :p4 through kConditions.
    const QString sql = perSupplier ? kPerSupplier : kAll;
    const QSqlDatabase db = input.db;
    r.rows = [db, sql, params] { return queryRows(db, sql, params); };
    if (perSupplier)
        r.groups << Group{kSupplier, [](const Row& row) { return row.value("Nom_produtor"); }, true, false};

    // Guide, authorization, species, industrialization; volume and producer's invoice in; invoice
    // date and volume received out.
    const QList<QRectF> cols = columnsAt(0, 1, {20, 32, 28, 28, 18, 18, 20, 19}, 4);
    const auto at = [](QRectF rect, double y) { return rect.translated(0, y); };
    // Builds one rectangle from a's left edge to b's right edge. It is used to centre "Entrada"
    // over columns 4 and 5 and "Saída" over columns 6 and 7.
    const auto span = [](QRectF a, QRectF b, double y) { return QRectF(a.x(), y, b.right() - a.x(), 4); };
    const double width = 190;

    QFont big("Liberation Sans", 12);
    big.setBold(true);
    Band header = makeBand(BandKind::PageHeader, 62);
    Item annex = label({0, 0, 50, 6}, "ANEXO II");
    annex.font = big;
    // mid(3, 7) of a "dd/MM/yyyy" text drops the day and its slash, leaving "MM/yyyy" of the
    // period's last day.
    const QString monthYear = input.period.to.toString("dd/MM/yyyy").mid(3, 7);
    header.items << annex << label({60, 1, 40, 4}, "Estado: " + uf)
                 << textExpression(
                        {140, 1, 50, 4},
                        [perSupplier](const ReportContext& c) {
                            // The per-supplier form leaves this slot empty and prints its own
                            // number under "Mês/Ano" instead.
                            return perSupplier ? QString()
                                               : QString("%1 / %2").arg(c.pageNumber()).arg(c.pageCount());
                        },
                        kRight)
                 << bold(label({0, 7, width, 5}, "FICHA DE CONTROLE MENSAL", kCentre));
    if (perSupplier)
        header.items << label({140, 7, 50, 4}, "Mês/Ano: " + monthYear, kRight)
                     << textExpression(
                            {140, 11.5, 50, 4},
                            [](const ReportContext& c) {
                                // The per-supplier form's number is c.groupPageNumber(), not the
                                // page number of the whole report.
                                return QString("Número: %1").arg(c.groupPageNumber());
                            },
                            kRight);
    else
        header.items << label({140, 7, 50, 4}, "Número:", kRight)
                     << label({140, 11.5, 50, 4}, "Mês/Ano: " + monthYear, kRight);
    header.items << bold(label({0, 13, 130, 4}, "MINISTÉRIO DO MEIO AMBIENTE"))
                 << label({0, 17.5, 150, 4},
                          "Instituto Brasileiro do Meio Ambiente e dos Recursos Naturais Renovaveis - IBAMA")
                 << label({0, 22, 150, 4}, "Diretória de Controle e Fiscalização") << rule(27, 0, width)
                 << label({0, 28, 120, 4}, "Registro no IBAMA  No.: " + parameter(company, "Ins_ibama"))
                 << label({0, 32.5, 150, 4}, "Empresa/Pessoa Física: " + parameter(company, "NOM_EMPRESA"))
                 << label({0, 37, 150, 4}, "Endereço: " + parameter(company, "END_EMPRESA_RUA"))
                 << label({150, 37, 40, 4}, "UF: " + parameter(company, "END_EMPRESA_UF"))
                 << label({0, 41.5, 120, 4}, "Categoria: Siderúrgica")
                 << label({120, 41.5, 70, 4}, "CGC/CPF: " + parameter(company, "CIC_EMPRESA"))
                 << rule(46.5, 0, width);
    // Headings run in rows at 48, 52 and 56, with 51, 54 and 57 for the three-line fiscal-document
    // and date headings. All of them fit above the rule at 61 in the 62-high header.
    const QList<Item> headings{
        label(at(cols[0], 48), "Nº da ATPF"),
        label(at(cols[0], 52), "ou RET"),
        label(at(cols[1], 48), "Nº da Autorização"),
        label(at(cols[1], 52), "Desmate, Explor."),
        label(at(cols[1], 56), "Manejo e Corte"),
        label(at(cols[2], 48), "Nome da"),
        label(at(cols[2], 52), "Espécie"),
        label(at(cols[3], 48), "Grau de"),
        label(at(cols[3], 52), "Industrialização"),
        label(span(cols[4], cols[5], 47.5), "Entrada", kCentre),
        label(at(cols[4], 52), "Volume ", kRight),
        label(at(cols[5], 51), "Nº do"),
        label(at(cols[5], 54), "Documento"),
        label(at(cols[5], 57), "Fiscal"),
        label(span(cols[6], cols[7], 47.5), "Saída", kCentre),
        label(at(cols[6], 51), "Data da"),
        label(at(cols[6], 54), "Emissão"),
        label(at(cols[6], 57), "da NF"),
        label(at(cols[7], 52), "Volume ", kRight),
        label(at(cols[7], 56), "Recebido", kRight),
    };
    for (const Item& item : headings)
        header.items << bold(item);
    header.items << rule(61, 0, width);
    r.bands << header;

    // An empty name is passed for the combined form, so its totals are tied to no group, while the
    // per-supplier totals use kSupplier.
    const QString group = perSupplier ? kSupplier : QString();
    r.totals << makeTotal(
                    "recebido", [](const ReportContext& c) { return c.row().number("qtd_m3"); }, group)
             << makeTotal(
                    "diferenca",
                    [](const ReportContext& c) {
                        // The difference is received minus transported per row. For example, 30.00
                        // received against 28.50 on the guide adds 1.50, and 27.00 against 28.50
                        // adds -1.50.
                        return c.row().number("qtd_m3") - c.row().number("qtd_m3_avulsa");
                    },
                    group);

    // The totals, the signatures and the form's number: at the foot of every page, or once per
    // supplier with that supplier's totals.
    Band footer = makeBand(perSupplier ? BandKind::GroupFooter : BandKind::PageFooter, perSupplier ? 38 : 33,
                           {}, group);
    footer.items << rule(0.5, 0, width)
                 << label({0, 1, 160, 4},
                          "Diferença entre VOLUME transportado e recebido na EMPRESA (+ ou -)  ->")
                 << totalField({cols[7].x() - 10, 1, cols[7].width() + 10, 4}, "diferenca", "###,##0.00")
                 << bold(label({cols[6].x() - 10, 5.5, cols[6].width() + 10, 4}, "TOTAL  ->", kRight))
                 << totalField({cols[7].x() - 10, 5.5, cols[7].width() + 10, 4}, "recebido", "###,##0.00")
                 << rule(11, 0, width) << label({0, 12, 60, 4}, "Local/Data")
                 << label({65, 12, 55, 4}, "Código UNIDADE/CONVÊNIO")
                 << label({125, 12, 65, 4}, "ASSINATURA e CARIMBO do RESPONSÁVEL") << rule(22, 0, 60)
                 << rule(22, 65, 120) << rule(22, 125, width)
                 << label({0, 24, width, 4},
                          "MOD.07.016           1ª VIA - POCOF            2ª VIA - SUPES            3ª VIA - "
                          "EMPRESA/PESSOA FÍSICA");
    // The supplier's name and address are read from c.row() when the group footer is printed, not
    // from the group key.
    if (perSupplier)
        footer.items << bold(textExpression({0, 30, width, 4}, [](const ReportContext& c) {
            const Row& row = c.row();
            // Each part is trimmed and the parts are joined as "name - address - municipality/UF".
            return row.text("Nom_produtor").trimmed() + " - " + row.text("End_produtor").trimmed() + " - " +
                   row.text("Nom_munic_produtor").trimmed() + "/" + row.text("Cod_uf_produtor").trimmed();
        }));
    r.bands << footer;

    // Twenty-three lines a page; a supplier's form keeps room for its totals under them.
    r.linesPerPage = 23;
    // The line height divides the body by 23.5, leaving half a line of slack under the 23 lines.
    // On the per-supplier form the footer's height is taken off first; for example, a body of 200
    // gives (200 - 38) / 23.5 ≈ 6.89. bodyHeight takes r, so this comes after the header and
    // footer are in it.
    const double line = (bodyHeight(r) - (perSupplier ? footer.height : 0)) / 23.5;
    const auto cell = [line](QRectF rect) { return QRectF(rect.x(), 0, rect.width(), line); };
    Band detail = makeBand(BandKind::Detail, line);
    // The industrialization column is the fixed text "CARVÃO VEGETAL". The producer's invoice date
    // goes through dateText instead of a plain field.
    detail.items << field(cell(cols[0]), "nro_guia") << field(cell(cols[1]), "cod_aut_desmate")
                 << field(cell(cols[2]), "des_classe") << label(cell(cols[3]), "CARVÃO VEGETAL")
                 << field(cell(cols[4]), "qtd_m3_avulsa", "0.00", kRight)
                 << field(cell(cols[5]), "nro_nf_avulsa")
                 << textExpression(
                        cell(cols[6]),
                        [](const ReportContext& c) { return dateText(c.row().value("dat_nf_avulsa")); })
                 << field(cell(cols[7]), "qtd_m3", "0.00", kRight);
    r.bands << detail;

    return startedReport(std::move(r), QStringLiteral("Não existe entrada para esta selecão"));
}

} // namespace

// The combined form: all suppliers of the state together, with totals running over the whole
// report.
ReportRun buildRelIbama(const ReportInput& input) {
    return buildAnnexII(input, false);
}

// One form per supplier, with totals and footer per supplier.
ReportRun buildRelIbamaForn(const ReportInput& input) {
    return buildAnnexII(input, true);
}

} // namespace brasalis::environment
