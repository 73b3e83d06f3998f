/*
 * Turns EF charcoal entries that carry a registered guide into the SIAM accounting file.
 * selectSiamRows appends each chosen filter to the statement and its value to the bound list in
 * the same order, then keys every column by its lowercase name; siamCompany reads the company
 * separately. siamLines writes the XML prologue, one account per row (Minas Gerais rows in one
 * shape, all others in another) and the closing tag. siamFileBytes encodes those lines, and
 * writeSiamFile writes, checks and commits them. siamGridColumns only names the columns a grid
 * shows.
 */
#include "environment/siamexport.h"

#include "common/funcoes.h"
#include "common/record.h"
#include "common/textencoding.h"
#include "data/database.h"
#include "reports/engine/outputfile.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <utility>

namespace brasalis::environment {

namespace {

// Every filter is a placeholder: a class or a state typed with a quote is a value, never SQL.
const QString kSelect = QStringLiteral(
    "SELECT Guia.Tipo_Autorizacao, Guia.Nro_Autorizacao, Guia.NRO_GUIA, Guia.Nro_GCA_GC, Guia.Serie_GCA_GC,\n"
    " Guia.Nom_Municipio, Guia.Essencia_GCA_GC, Guia.Tipo_Doc_Transporte, Guia.Orgao_Expedidor,\n"
    " Ent_carvao.QTD_M3_AVULSA, Nfe.Qtd_m3, Ent_carvao.Nom_produtor, Ent_carvao.CIC_PRODUTOR,\n"
    " Ent_carvao.NRO_NF_AVULSA, Ent_carvao.Dat_nf_avulsa, Nfe.Nro_selo, Nfe.Dat_nfe,\n"
    " Ent_carvao.NOM_MOTORISTA, Ent_carvao.CGCCPF_MOTORISTA, Ent_carvao.UF_PLACA, Ent_carvao.NRO_PLACA,\n"
    " Ent_carvao.Tipo_pess_motorista, Ent_carvao.Cod_uf_produtor, Ent_carvao.nom_Produto,\n"
    " Ent_carvao.NRO_ENTRADA, Ent_carvao.Des_CLASSE, Guia.COD_UF\n"
    "FROM Guia, Nfe, Ent_carvao\n"
    "WHERE (Nfe.Nro_entrada = Ent_carvao.NRO_ENTRADA)\n"
    "  AND (Guia.NRO_GUIA = Nfe.Nro_guia)\n"
    "  AND (Guia.COD_UF = Ent_carvao.Cod_uf_produtor)\n"
    "  AND (Nfe.qtd_m3 > 0)\n"
    "  AND (Nfe.dat_nfe BETWEEN ? AND ?)\n"
    "  AND (Ent_carvao.Fato = Nfe.fato)\n"
    "  AND (Ent_carvao.fato = 'EF')\n");
// Each filter adds one positional placeholder. The values must be appended in the same order as
// these pieces, or a class would be bound where the authorization belongs.
const QString kByClass = QStringLiteral("  AND Ent_carvao.des_classe = ?\n");
const QString kByAuthorization = QStringLiteral("  AND Guia.Tipo_Autorizacao = ?\n");
const QString kByState = QStringLiteral("  AND Ent_carvao.cod_uf_produtor = ?\n");
// The entry number only settles ties, so both databases list the same rows in the same order.
const QString kByGuide = QStringLiteral("ORDER BY Guia.COD_UF, Nfe.nro_guia, Ent_carvao.NRO_ENTRADA");
// Used for SiamOrder::Nfe, the default; any order other than Guia lands here.
const QString kByInvoice = QStringLiteral("ORDER BY Guia.COD_UF, Nfe.nro_nfe, Ent_carvao.NRO_ENTRADA");

const QString kDtd = QStringLiteral("http://www.siam.mg.gov.br/siam/dtd/prestacao-contas.dtd");

// Rows are keyed in lower case, so a column may be named in any case here: "Dat_nfe" and "DAT_NFE"
// read the same value.
QVariant value(const SiamRow& row, const QString& column) {
    return row.value(column.toLower());
}

QString text(const SiamRow& row, const QString& column) {
    return value(row, column).toString().trimmed();
}

// An empty or unreadable date gives an empty element rather than an invalid-date text.
QString date(const SiamRow& row, const QString& column) {
    const QDateTime when = data::fromDbDateTime(value(row, column));
    return when.isValid() ? when.toString("dd/MM/yyyy") : QString();
}

QString volume(const SiamRow& row, const QString& column) {
    return common::FormataAlinhado("##0.00", value(row, column).toDouble());
}

// The characters XML reserves, so a name with "&" still gives a well-formed file; control characters,
// which XML does not allow or would fold, become blanks and keep each element on its line.
QString escaped(const QString& value) {
    QString result;
    result.reserve(value.size());
    // Apostrophes pass unchanged, because every attribute is quoted with double quotes; that is
    // also why the double quote is escaped.
    for (const QChar c : common::blankControls(value)) {
        switch (c.unicode()) {
        case '&':
            result += QStringLiteral("&amp;");
            break;
        case '<':
            result += QStringLiteral("&lt;");
            break;
        case '>':
            result += QStringLiteral("&gt;");
            break;
        case '"':
            result += QStringLiteral("&quot;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

using Attribute = std::pair<QString, QString>;

// close is ">" for an element with content or " />" for an empty one. Each attribute value goes
// through escaped, but attribute names do not.
QString openTag(const QString& name, const QList<Attribute>& attributes, const QString& close) {
    QString tag = '<' + name;
    for (const auto& [attribute, value] : attributes)
        tag += ' ' + attribute + "=\"" + escaped(value) + '"';
    return tag + close;
}

// Each line is its indentation and one piece of XML.
class Writer {
  public:
    // Indentation is a count of blanks put before the piece. Nothing here pairs start and end
    // tags, so each writer below closes what it opens.
    void line(int blanks, const QString& piece) { m_lines << common::Brancos(blanks) + piece; }
    void start(int blanks, const QString& name, const QList<Attribute>& attributes = {}) {
        line(blanks, openTag(name, attributes, ">"));
    }
    void end(int blanks, const QString& name) { line(blanks, "</" + name + '>'); }
    void text(int blanks, const QString& name, const QString& value,
              const QList<Attribute>& attributes = {}) {
        line(blanks, openTag(name, attributes, ">") + escaped(value) + "</" + name + '>');
    }
    void empty(int blanks, const QString& name, const QList<Attribute>& attributes) {
        line(blanks, openTag(name, attributes, " />"));
    }
    QStringList lines() const { return m_lines; }

  private:
    QStringList m_lines;
};

// The fields both accounts carry; their indentation differs here and there, and the agency's reader has
// always been given it so.
void writeIssuer(Writer& w, const SiamCompany& company) {
    w.start(25, "emitente", {{"nome", company.name}});
    w.text(33, "documento", formatTaxpayer(company.taxpayer), {{"tipo", "CNPJ"}});
    w.end(25, "emitente");
}

// closing sets the indentation of the closing tag alone, since the two account shapes close it at
// different depths.
void writeInvoices(Writer& w, const SiamRow& row, int closing) {
    w.start(25, "nota-fiscal");
    w.start(33, "produtor", {{"numero", text(row, "NRO_NF_AVULSA")}});
    w.text(41, "data", date(row, "Dat_nf_avulsa"));
    w.end(33, "produtor");
    w.start(33, "entrada", {{"numero", text(row, "NRO_ENTRADA")}});
    w.text(41, "data", date(row, "Dat_nfe"));
    w.end(33, "entrada");
    w.end(closing, "nota-fiscal");
}

// transported and closing vary with the account shape; the received volume is always at 33.
void writeVolume(Writer& w, const SiamRow& row, int transported, int closing) {
    w.start(25, "volume");
    w.text(transported, "transportado", volume(row, "QTD_M3_AVULSA"));
    w.text(33, "recebido", volume(row, "Qtd_m3"));
    w.end(closing, "volume");
}

// The plate is written as an empty element after the driver element closes, at the truck
// indentation.
void writeDriver(Writer& w, const SiamRow& row, int document, int truck) {
    w.start(25, "motorista", {{"nome", text(row, "NOM_MOTORISTA")}});
    w.text(document, "documento", formatTaxpayer(text(row, "CGCCPF_MOTORISTA")), {{"tipo", "CPF"}});
    w.end(25, "motorista");
    w.empty(truck, "placa-caminhao", {{"numero", text(row, "NRO_PLACA")}});
}

// Writes the Minas Gerais account: authorization, an empty process number, the municipality, a
// fixed product and the GCA with its series. The parts shared with other states follow, plus the
// class as essencia.
void writeMinasGerais(Writer& w, const SiamRow& row, const SiamCompany& company) {
    w.start(7, "minas-gerais");
    w.start(14, "prestacaoMG");
    w.start(25, "autorizacao-exploracao", {{"numero", text(row, "Nro_Autorizacao")}});
    w.text(32, "tipo-autorizacao", text(row, "Tipo_Autorizacao"));
    w.end(24, "autorizacao-exploracao");
    w.empty(25, "processo", {{"numero", QString()}});
    w.empty(25, "municipio", {{"nome", text(row, "Nom_Municipio")}});
    w.empty(25, "produto", {{"nome", QStringLiteral("CARVÃO")}});
    w.start(25, "gca", {{"numero", text(row, "Nro_GCA_GC")}});
    // The agency expects this series whatever the guide records.
    w.text(33, "serie", "Y");
    w.end(25, "gca");
    writeIssuer(w, company);
    writeInvoices(w, row, 25);
    w.empty(25, "essencia", {{"tipo", text(row, "DES_CLASSE")}});
    writeVolume(w, row, 33, 25);
    writeDriver(w, row, 33, 25);
    w.end(17, "prestacaoMG");
    w.end(9, "minas-gerais");
}

// Writes the account for any other state: the transport document and its state instead of the
// authorization and GCA, and no essencia element.
void writeOtherState(Writer& w, const SiamRow& row, const SiamCompany& company) {
    w.start(9, "outros-estados");
    w.start(17, "prestacaoOE");
    w.start(25, "documento-transporte", {{"numero", text(row, "NRO_GUIA")}});
    w.text(33, "tipo", text(row, "Tipo_Doc_Transporte"));
    w.text(33, "orgao-expeditor", text(row, "Orgao_Expedidor"));
    w.end(25, "documento-transporte");
    w.empty(25, "estado", {{"valor", text(row, "COD_UF")}});
    writeIssuer(w, company);
    writeInvoices(w, row, 33);
    writeVolume(w, row, 25, 33);
    writeDriver(w, row, 25, 33);
    w.end(17, "prestacaoOE");
    w.end(10, "outros-estados");
}

} // namespace

const QList<SiamColumn>& siamGridColumns() {
    static const QList<SiamColumn> columns{
        {"Tipo_Autorizacao", "Tipo Autorizacao"},
        {"Nro_Autorizacao", "Nro Autorizacao"},
        {"NRO_GUIA", "NRO GUIA"},
        {"Nro_GCA_GC", "Nro_GCA_GC"},
        {"Serie_GCA_GC", "Serie GCA_GC"},
        {"Cod_uf_produtor", "Cod_uf_produtor"},
        {"Nom_Municipio", "Municipio"},
        {"Essencia_GCA_GC", "Essencia GCA_GC"},
        {"Tipo_Doc_Transporte", "Tipo Docto Transporte"},
        {"Orgao_Expedidor", "Orgao Expedidor"},
        {"QTD_M3_AVULSA", "QTD_M3_AVULSA"},
        {"Qtd_m3", "Qtd_m3"},
        {"Nom_produtor", "Nom_produtor"},
        {"CIC_PRODUTOR", "CIC_PRODUTOR"},
        {"NRO_NF_AVULSA", "NRO_NF_AVULSA"},
        {"Dat_nf_avulsa", "Dat_nf_avulsa"},
        {"Nro_selo", "Nro_selo"},
        {"Dat_nfe", "Dat_nfe"},
        {"NOM_MOTORISTA", "NOM_MOTORISTA"},
        {"CGCCPF_MOTORISTA", "CGCCPF_MOTORISTA"},
        {"UF_PLACA", "UF_PLACA"},
        {"NRO_PLACA", "NRO_PLACA"},
        {"Tipo_pess_motorista", "Tipo_pess_motorista"},
        {"nom_Produto", "nom_Produto"},
    };
    return columns;
}

QList<SiamRow> selectSiamRows(const QSqlDatabase& db, const SiamSelection& selection) {
    QString sql = kSelect;
    // Runs the first day from midnight and the last up to 23:59:59, so an invoice at any time of
    // the last day falls within the BETWEEN.
    QVariantList values{QDateTime(selection.from, QTime(0, 0, 0)),
                        QDateTime(selection.to, QTime(23, 59, 59))};
    // The class is matched as given, untrimmed, while the authorization and state are trimmed
    // before they are tested and bound.
    if (!selection.classe.isEmpty()) {
        sql += kByClass;
        values << selection.classe;
    }
    if (!selection.authorization.trimmed().isEmpty()) {
        sql += kByAuthorization;
        values << selection.authorization.trimmed();
    }
    if (!selection.uf.trimmed().isEmpty()) {
        sql += kByState;
        values << selection.uf.trimmed();
    }
    sql += selection.order == SiamOrder::Guia ? kByGuide : kByInvoice;

    QSqlQuery q = data::exec(db, sql, values, true);
    QList<SiamRow> rows;
    while (q.next()) {
        const QSqlRecord record = q.record();
        SiamRow row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i).toLower(), record.value(i));
        rows << row;
    }
    return rows;
}

SiamCompany siamCompany(const QSqlDatabase& db) {
    QSqlQuery q = data::exec(db, "SELECT NOM_EMPRESA, CIC_EMPRESA FROM parametro");
    // With no parametro row the company is empty, and the file then carries an empty name and
    // document.
    if (!q.next()) return {};
    return {q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
}

QString formatTaxpayer(const QString& number) {
    const QString n = number.trimmed();
    // A number stored already punctuated is written as stored, not punctuated again.
    static const QRegularExpression digits("^[0-9]+$");
    // Anything containing a non-digit, such as a number already punctuated or an empty value, is
    // returned trimmed and otherwise unchanged.
    if (!digits.match(n).hasMatch()) return n;
    // For example, "12345678901" gives "123.456.789-01", and the fourteen digits "12345678901234"
    // give "12.345.678/9012-34".
    if (n.size() == 11) return n.left(3) + '.' + n.mid(3, 3) + '.' + n.mid(6, 3) + '-' + n.mid(9);
    if (n.size() == 14)
        return n.left(2) + '.' + n.mid(2, 3) + '.' + n.mid(5, 3) + '/' + n.mid(8, 4) + '-' + n.mid(12);
    return n;
}

QStringList siamLines(const QList<SiamRow>& rows, const SiamCompany& company) {
    Writer w;
    w.line(0, "<?xml version='1.0' encoding=\"iso-8859-1\" ?>");
    w.line(0, "<!DOCTYPE prestacao-contas SYSTEM \"" + kDtd + "\">");
    w.line(1, QString());
    w.start(0, "prestacao-contas");
    for (const SiamRow& row : rows) {
        // The producer's state decides the shape. Since the query joins the guide's state to it,
        // this is also the guide's state.
        if (text(row, "Cod_uf_produtor") == "MG")
            writeMinasGerais(w, row, company);
        else
            writeOtherState(w, row, company);
    }
    w.end(2, "prestacao-contas");
    return w.lines();
}

QByteArray siamFileBytes(const QStringList& lines) {
    return common::recordBytes(lines, common::TextEncoding::Latin1);
}

void writeSiamFile(const QString& path, const QStringList& lines) {
    reports::OutputFile file(path);
    const QByteArray bytes = siamFileBytes(lines);
    // The write is checked before commit, so an incomplete file is not put under the name.
    file.write(bytes);
    file.check();
    file.commit();
}

} // namespace brasalis::environment
