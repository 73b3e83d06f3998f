#include "dispatch/exitinvoiceform.h"

#include "common/funcoes.h"

#include <QSqlQuery>

namespace brasalis::dispatch {

using common::Brancos;
using common::CompletaBrancos;
using common::FormataAlinhado;

namespace {

QString dateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString text(data::Dataset& t, const char* column) {
    return t.isOpen() && !t.isEmpty() ? t.field(QString::fromLatin1(column)).asString() : QString();
}

QString margin(const QString& s) {
    return Brancos(2) + s;
}

} // namespace

QString invoiceNumberText(int number) {
    return QString::number(number + 1000000).mid(1).rightJustified(8, QLatin1Char(' '));
}

ExitInvoicePrint exitInvoicePrintFrom(data::TDm& dm, const QString& cfopText) {
    data::Dataset& e = dm.Sai_Carvao();
    data::Dataset& nf = dm.NFS();
    ExitInvoicePrint v;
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
    const QString freightCode = v.freteCF == QLatin1String("F") ? QStringLiteral("2") : QStringLiteral("1");
    QString icmsCode = QStringLiteral("00");
    QString rate;
    QStringList notes(6);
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

    QStringList l(77);
    const auto at = [&l](int line) -> QString& { return l[line - 1]; };
    at(3) = Brancos(51) + "X" + Brancos(18) + number;
    at(9) = margin(CompletaBrancos(v.cfop == QLatin1String("6.151") ? QStringLiteral("Transferencia ")
                                                                    : QStringLiteral("VENDA     "),
                                   24) +
                   v.cfop);
    at(12) = margin(CompletaBrancos(v.nomProdutor, 46) + Brancos(3) + CompletaBrancos(v.cicProdutor, 19) +
                    dateText(v.datNfe));
    at(14) = margin(CompletaBrancos(v.endProdutor, 40) + CompletaBrancos(v.bairroProdutor, 17) + Brancos(1) +
                    CompletaBrancos(v.cepProdutor, 9) + Brancos(1) + dateText(v.datSaida));
    at(16) = margin(CompletaBrancos(v.municProdutor, 44) + Brancos(2) + v.ufProdutor + Brancos(2) +
                    CompletaBrancos(v.inscEstProdutor, 14) + Brancos(5) + v.horaSaida.left(5));
    at(20) =
        margin(CompletaBrancos(v.nomProduto, 29) + Brancos(8) + "  " + Brancos(4) + icmsCode + Brancos(1) +
               "MDC" + FormataAlinhado("##0.00", v.qtdM3) + FormataAlinhado("##,##0.00", v.vlrM3) +
               FormataAlinhado("####,##0.00", goods) + "  " + rate);
    at(28) = Brancos(19) + FormataAlinhado("###,###,##0.00", v.baseIcms) +
             FormataAlinhado("###,###,##0.00", v.vlrIcms);
    at(30) = Brancos(63) + FormataAlinhado("###,###,##0.00", v.vlrTotal);
    at(33) = margin(CompletaBrancos(v.nomMotorista, 46) + freightCode + Brancos(2) +
                    CompletaBrancos(v.placa, 9) + CompletaBrancos(v.ufMotorista, 4) + v.cgcCpfMotorista);
    at(35) = margin(CompletaBrancos(v.endMotorista, 40) + CompletaBrancos(v.municMotorista, 18) +
                    CompletaBrancos(v.ufMotorista, 4) + CompletaBrancos(v.inscEstMotorista, 12));
    at(37) = Brancos(1) + FormataAlinhado("###,##0.00", v.qtdM3) + Brancos(3) + v.desClasse;
    for (int i = 0; i < 5; ++i)
        at(40 + i) = margin(CompletaBrancos(v.obs.value(i), 50));
    for (int i = 0; i < 3; ++i) {
        at(46 + i) = margin(notes[i]);
        at(50 + i) = margin(notes[3 + i]);
    }
    at(54) = margin(QStringLiteral(" ICMS DIFERIDO CONF. ART. 148 DO ANEXO IX DO RICMS/2002."));
    at(56) = margin(QStringLiteral(" AUTORIZACAO PARA UTILIZACAO DE  No. DO CNPJ UNICO PARA PRs "));
    at(57) = margin(QStringLiteral(" - REGIME ESPECIAL / PTA No. 16.000152095-86"));
    at(58) = margin(QStringLiteral(" - NFPR emitida nos termos do Regime Especial / PTA No 16.000166098-63"));
    at(59) = margin("  " + v.nomEmpresa);
    at(67) = margin("No. GCA: " + CompletaBrancos(QString::number(v.nroGuia), 50));
    at(70) = margin(CompletaBrancos(v.codAutDesmate, 30));
    at(74) = Brancos(68) + number;
    return l;
}

} // namespace brasalis::dispatch
