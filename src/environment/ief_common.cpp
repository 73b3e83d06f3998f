/*
 * Helpers the environmental report builders share: they read the company's single parametro row
 * into a lower-cased map for headings, pick the state a run covers, turn a class name into a LIKE
 * pattern, sort classes into the three forestry totals, and size forms that must hold a set number
 * of lines. Builders call companyParameters and chosenState before rows start. They add class
 * totals and size the detail band from lineHeightFor only after the page header and footer bands
 * are in the definition, since bodyHeight reads just the bands present.
 */
#include "environment/ief_common.h"

#include "common/editmask.h"
#include "common/funcoes.h"
#include "data/database.h"
#include "data/tdm.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace brasalis::environment {

using namespace reports;

QVariantMap companyParameters(const QSqlDatabase& db) {
    QSqlQuery q = data::exec(db, "SELECT * FROM parametro");
    QVariantMap row;
    // Only the first row is read; with no row the map stays empty, so every parameter() lookup
    // then yields an empty string.
    if (!q.next()) return row;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i).toLower(), q.value(i));
    return row;
}

QString parameter(const QVariantMap& parameters, const QString& column) {
    // Lower-cases the column to match the map's keys, so "END_EMPRESA_nom_MUNIC" is looked up as
    // "end_empresa_nom_munic"; a missing column gives an empty string.
    return parameters.value(column.toLower()).toString().trimmed();
}

QString chosenState(const ReportInput& input) {
    const QString uf = input.options.value("uf").toString().trimmed();
    if (!uf.isEmpty()) return uf;
    // Unattended runs without a state report on the company's own, as its forms are filed there.
    QSqlQuery company = data::exec(input.db, "SELECT END_EMPRESA_UF FROM parametro");
    if (company.next() && !company.value(0).toString().trimmed().isEmpty())
        return company.value(0).toString().trimmed();
    // Last fallback: the lowest state code; an empty uf table gives an empty state.
    QSqlQuery q = data::exec(input.db, "SELECT COD_UF FROM uf ORDER BY COD_UF");
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

QString classInitialPattern(const QString& classe) {
    const QString initial = classe.trimmed().left(1).toUpper();
    // The two LIKE wildcards and the escape character get a backslash so they match literally:
    // "%x" gives "\%%", while "eucalipto" gives "E%". A blank class has an empty initial and
    // yields "%", matching every class.
    if (initial == "%" || initial == "_" || initial == "\\") return "\\" + initial + "%";
    return initial + "%";
}

QString dateText(const QVariant& value) {
    const QDateTime when = data::fromDbDateTime(value);
    return when.isValid() ? when.toString("dd/MM/yyyy") : QString();
}

ClassTotal ClassLists::of(const QString& classe) const {
    const QString name = classe.trimmed().toUpper();
    // Checked in the order nativa, plantada, manejada, so a name in more than one list counts into
    // the first of them.
    if (nativa.contains(name)) return ClassTotal::Nativa;
    if (plantada.contains(name)) return ClassTotal::Plantada;
    if (manejada.contains(name)) return ClassTotal::Manejada;
    return othersManejada ? ClassTotal::Manejada : ClassTotal::None;
}

void addClassTotals(ReportDefinition& report, const ClassLists& lists, const QString& classColumn,
                    std::function<double(const ReportContext&)> value,
                    std::function<bool(const ReportContext&)> counted) {
    const std::pair<const char*, ClassTotal> totals[] = {{"nativa", ClassTotal::Nativa},
                                                         {"plantada", ClassTotal::Plantada},
                                                         {"manejada", ClassTotal::Manejada}};
    for (const auto& [name, kind] : totals)
        report.totals << makeTotal(
            name, value, {}, [lists, classColumn, counted, kind = kind](const ReportContext& c) {
                return (!counted || counted(c)) && lists.of(c.row().text(classColumn)) == kind;
            });
}

Item classTotalField(QRectF rect, const QString& total) {
    return textExpression(
        rect,
        [total](const ReportContext& c) { return common::FormataAlinhado("###,##0.00", c.total(total)); },
        Qt::AlignRight | Qt::AlignVCenter);
}

double bodyHeight(const ReportDefinition& report) {
    double used = report.marginsMm.top() + report.marginsMm.bottom();
    // Only bands already in the definition are counted, so a band added after this call does not
    // shrink the result.
    for (const Band& band : report.bands)
        if (band.kind == BandKind::PageHeader || band.kind == BandKind::ColumnHeader ||
            band.kind == BandKind::PageFooter)
            used += band.height;
    return pageSizeMm(report).height() - used;
}

double lineHeightFor(const ReportDefinition& report, int lines) {
    // Half a line to spare: lines rows fit, one more does not, whatever the rounding.
    return bodyHeight(report) / (lines + 0.5);
}

Item bold(Item item) {
    item.bold = true;
    return item;
}

QList<QRectF> columnsAt(double x, double gap, const QList<double>& widths, double height) {
    QList<QRectF> rects;
    for (double width : widths) {
        rects << QRectF(x, 0, width, height);
        // Each rect starts at y 0 with the given height; x moves past the width and the gap, so
        // widths {18, 20} from 0 with gap 2 sit at x 0 and 20.
        x += width + gap;
    }
    return rects;
}

} // namespace brasalis::environment
