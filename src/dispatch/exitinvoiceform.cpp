/*
 * Turns the current exit and its invoice into the printed exit invoice in two steps.
 * exitInvoicePrintFrom copies the columns of Sai_Carvao, NFS and Parametro into a plain
 * ExitInvoicePrint value, and exitInvoiceLines lays that value out with PrintedForm at fixed
 * positions and returns the lines. The second step reads no table, so its output depends only on
 * the value passed in. The buyer's state decides the tax code, rate and legal notes that are
 * printed.
 */
#include "dispatch/exitinvoiceform.h"

#include "common/funcoes.h"
#include "common/record.h"

#include <QSqlQuery>

namespace brasalis::dispatch {

using common::Brancos;
using common::FormataAlinhado;
using common::pattern;
using common::PrintedForm;
using common::raw;
using common::sp;
using common::text;

namespace {

// A null or invalid date prints blank rather than as a malformed string.
QString dateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// A closed object or one with no row reads as empty text, so the print never fails on a missing
// exit or parameter row.
QString text(data::Dataset& t, const char* column) {
    return t.isOpen() && !t.isEmpty() ? t.field(QString::fromLatin1(column)).asString() : QString();
}

} // namespace

// Adding a million and dropping the first digit zero-pads to six: 42 becomes 1000042, then
// "000042", then "  000042" once right-justified to eight.
QString invoiceNumberText(int number) {
    return QString::number(number + 1000000).mid(1).rightJustified(8, QLatin1Char(' '));
}

ExitInvoicePrint exitInvoicePrintFrom(data::TDm& dm, const QString& cfopText) {
    data::Dataset& e = dm.Sai_Carvao();
    data::Dataset& nf = dm.NFS();
    ExitInvoicePrint v;
    // NFS columns are read directly, unlike the exit's, so the invoice is expected to have a
    // current row.
    v.nroNfe = nf.field("Nro_nfe").asInteger();
    v.cfop = cfopText;
    v.nomProdutor = text(e, "Nom_produtor");
    v.cicProdutor = text(e, "CIC_PRODUTOR");
    v.endProdutor = text(e, "End_produtor");
    v.bairroProdutor = text(e, "End_produtor_bairro");
    v.cepProdutor = text(e, "CEP_produtor");
    v.municProdutor = text(e, "Nom_munic_produtor");
    v.ufProdutor = text(e, "Cod_uf_produtor");
    v.inscEstProdutor = text(e, "INSC_EST_PRODUTOR");
    v.codAutDesmate = text(e, "Cod_aut_desmate");
    QSqlQuery state = data::exec(e.database(), "SELECT 1 FROM uf WHERE COD_UF = ?", {v.ufProdutor.trimmed()});
    // A state counts as known only when it is non-empty and found in uf; exitInvoiceLines prints
    // rate 12 only for a known state other than MG.
    v.buyerStateKnown = !v.ufProdutor.trimmed().isEmpty() && state.next();
    v.freteCF = text(e, "FRETE_C_F");
    v.nomMotorista = text(e, "NOM_MOTORISTA");
    v.placa = text(e, "NRO_PLACA");
    v.ufMotorista = text(e, "UF_MOTORISTA");
    v.cgcCpfMotorista = text(e, "CGCCPF_MOTORISTA");
    v.endMotorista = text(e, "END_MOTORISTA");
    v.municMotorista = text(e, "NUN_MOTORISTA");
    v.inscEstMotorista = text(e, "INC_EST_MOTORISTA");
    v.nomProduto = text(e, "nom_Produto");
    v.desClasse = text(e, "DES_CLASSE");
    v.datNfe = nf.field("Dat_nfe").asDateTime().date();
    v.datSaida = nf.field("Dat_saida").asDateTime().date();
    v.horaSaida = nf.field("Hora_saida").asString();
    v.qtdM3 = nf.field("Qtd_m3").asFloat();
    v.vlrM3 = nf.field("Vlr_m3").asFloat();
    v.baseIcms = nf.field("Vr_base_iocms").asFloat();
    v.vlrIcms = nf.field("Vlr_icms").asFloat();
    v.vlrTotal = nf.field("Vlr_total").asFloat();
    v.vlrFrete = nf.field("Vlr_frete").asFloat();
    v.nroGuia = nf.field("Nro_guia").asInteger();
    for (int i = 1; i <= 5; ++i)
        v.obs << nf.field(QStringLiteral("Obs%1").arg(i)).asString();
    data::Dataset& p = dm.Parametro();
    v.nomEmpresa = text(p, "NOM_EMPRESA");
    return v;
}

QStringList exitInvoiceLines(const ExitInvoicePrint& v) {
    const QString number = invoiceNumberText(v.nroNfe);
    // Freight code 2 when FRETE_C_F is "F"; 1 for anything else, empty included.
    const QString freightCode = v.freteCF == QLatin1String("F") ? QStringLiteral("2") : QStringLiteral("1");
    QString icmsCode = QStringLiteral("00");
    QString rate;
    // Six note slots, left empty unless the state sets them; an unknown non-MG state keeps an
    // empty rate and ICMS code 00.
    QStringList notes(6);
    // An MG buyer gets a three-blank rate, code 05 and six legal notes; the third carries the
    // freight value only when it is positive.
    if (v.ufProdutor == QLatin1String("MG")) {
        rate = Brancos(3);
        icmsCode = QStringLiteral("05");
        notes[0] = QStringLiteral(" ICMS S/ FRETE DIFERIDO CONF. ART.VII PARAG. UNICO ");
        notes[1] = QStringLiteral(" DO DEC. 43.080/2002. VALOR DE PRESTACAO DE SERVICO CONF. ART.");
        notes[2] = v.vlrFrete > 0 ? QStringLiteral(" 16 INSISO III DO  DEC. 43.080/2002 R$ ") +
                                        FormataAlinhado(QStringLiteral("0.00"), v.vlrFrete).trimmed() + "."
                                  : QStringLiteral(" 16 INSISO III DO  DEC. 43.080/2002 R$.");
        notes[3] = QStringLiteral(" CERTIFICAMOS QUE OS PRODUTOS ESTAO ADEQUADAMENTE ACONDICIONADOS PARA  ");
        notes[4] = QStringLiteral(" SUPORTAR OS RISCOS NORMAIS DE CARREGAMENTO, DESCARREGAMENTO E ");
        notes[5] = QStringLiteral(" TRANSPORTE. DEC. 96044 ART.22 ");
    } else if (v.buyerStateKnown) {
        rate = QStringLiteral("12");
        notes[0] = notes[1] = Brancos(1);
    }
    const double goods = v.qtdM3 * v.vlrM3;

    const QString amount = QStringLiteral("###,###,##0.00");
    PrintedForm form(77);
    form.line(3, {sp(51), raw("X"), sp(18), raw(number)});
    form.line(9, {sp(2),
                  text(v.cfop == QLatin1String("6.151") ? QStringLiteral("Transferencia ")
                                                        : QStringLiteral("VENDA     "),
                       24),
                  raw(v.cfop)});
    form.line(12, {sp(2), text(v.nomProdutor, 46), sp(3), text(v.cicProdutor, 19), raw(dateText(v.datNfe))});
    form.line(14, {sp(2), text(v.endProdutor, 40), text(v.bairroProdutor, 17), sp(1), text(v.cepProdutor, 9),
                   sp(1), raw(dateText(v.datSaida))});
    form.line(16, {sp(2), text(v.municProdutor, 44), sp(2), raw(v.ufProdutor), sp(2),
                   text(v.inscEstProdutor, 14), sp(5), raw(v.horaSaida.left(5))});
    form.line(20, {sp(2), text(v.nomProduto, 29), sp(14), raw(icmsCode), sp(1), raw("MDC"),
                   pattern("##0.00", v.qtdM3), pattern("##,##0.00", v.vlrM3), pattern("####,##0.00", goods),
                   sp(2), raw(rate)});
    form.line(28, {sp(19), pattern(amount, v.baseIcms), pattern(amount, v.vlrIcms)});
    form.line(30, {sp(63), pattern(amount, v.vlrTotal)});
    form.line(33, {sp(2), text(v.nomMotorista, 46), raw(freightCode), sp(2), text(v.placa, 9),
                   text(v.ufMotorista, 4), raw(v.cgcCpfMotorista)});
    form.line(35, {sp(2), text(v.endMotorista, 40), text(v.municMotorista, 18), text(v.ufMotorista, 4),
                   text(v.inscEstMotorista, 12)});
    form.line(37, {sp(1), pattern("###,##0.00", v.qtdM3), sp(3), raw(v.desClasse)});
    // Obs1 to Obs5 go on five consecutive form positions from 40.
    for (int i = 0; i < 5; ++i)
        form.line(40 + i, {sp(2), text(v.obs.value(i), 50)});
    // Notes 0 to 2 print from position 46 and notes 3 to 5 from position 50, one of each per pass.
    for (int i = 0; i < 3; ++i) {
        form.line(46 + i, {sp(2), raw(notes[i])});
        form.line(50 + i, {sp(2), raw(notes[3 + i])});
    }
    form.line(54, {sp(2), raw(" ICMS DIFERIDO CONF. ART. 148 DO ANEXO IX DO RICMS/2002.")});
    form.line(56, {sp(2), raw(" AUTORIZACAO PARA UTILIZACAO DE  No. DO CNPJ UNICO PARA PRs ")});
    form.line(57, {sp(2), raw(" - REGIME ESPECIAL / PTA No. 16.000152095-86")});
    form.line(58, {sp(2), raw(" - NFPR emitida nos termos do Regime Especial / PTA No 16.000166098-63")});
    form.line(59, {sp(4), raw(v.nomEmpresa)});
    // The guide number is printed as text, so an invoice without a guide shows 0.
    form.line(67, {sp(2), raw("No. GCA: "), text(QString::number(v.nroGuia), 50)});
    form.line(70, {sp(2), text(v.codAutDesmate, 30)});
    form.line(74, {sp(68), raw(number)});
    return form.lines();
}

} // namespace brasalis::dispatch
