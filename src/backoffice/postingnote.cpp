// The records of one note in the back office: the note, its item, taxes, counterpart link, payable,
// transport, unloading record and the log row.
#include "backoffice/tdtmcvprincipal.h"

#include "backoffice/amounts.h"
#include "backoffice/icms.h"
#include "backoffice/postingsupport.h"
#include "common/currency.h"
#include "data/database.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QSqlQuery>

namespace brasalis::backoffice {

using common::Currency;
using data::exec;

// Writes the note's MV header row under m_noteKey inside one step. The success line at the end is
// added only after step returns.
void TdtmCvPrincipal::GravaNota() {
    step("GravaNota", m_noteKey + " Erro Nota - MV - Não foi atualizado", [&] {
        // The invoice total goes through cents() once and fills both Valor and VrMercadoria, so
        // the two columns always carry the same amount.
        const Currency vlrTotal = cents(v("NFE_Vlr_Total"));
        const Currency inss = exact(v("NFE_Vlr_inss"));
        QStringList obs;
        // NFE_Obs1 to NFE_Obs5 are each trimmed. They are later joined with single spaces and
        // passed through LimpaTexto into textoobserv, so blank fields leave extra spaces in the
        // joined text.
        for (int i = 1; i <= 5; ++i)
            obs << s(QString("NFE_Obs%1").arg(i)).trimmed();
        // The metering difference of the models that post ICMS on the metering value.
        const Currency q = exact(v("NFE_Qtd_m3")), base = exact(v("NFE_Vr_base_iocms"));
        // The metering value takes the first match of three cases. If the quantity is positive, it
        // is quantity times NFE_Vlr_m3. Otherwise it is the ICMS base if that is positive, and
        // otherwise zero. Example: quantity 10 and unit value 5 give 50. With a base of 40, base <
        // metering holds. With zero quantity the metering value equals the base, so base <
        // metering is false and no difference is flagged.
        const Currency metering =
            q > Currency() ? product(q, exact(v("NFE_Vlr_m3"))) : (base > Currency() ? base : Currency());
        // The flag needs all four conditions: one of the two named models, a positive ICMS value,
        // a base below the metering value, and CFOP "2.101" as the invoice writes it. The flag
        // only changes the text written to textofiscal.
        const bool difference = (m_modeloNF == "Quintaro" || m_modeloNF == "N.Varzena -Qui") &&
                                exact(v("NFE_Vlr_icms")) > Currency() && base < metering &&
                                s("NFE_CFOP").trimmed() == "2.101";
        // For Fato "EF" the number comes from the standalone invoice field. For every other Fato
        // it is the note number. It ends up only in the MV Edicao value.
        const QString own = m_fato == "EF" ? s("ENT_NRO_NF_AVULSA").trimmed() : QString::number(m_nroNfe);
        // One formatted date fills the emission, exit, arrival and typing dates alike.
        const QString date = ymd(m_datNfe);
        const QString serie = m_current.value("Serie").trimmed();
        // Columns and values are matched by position, so adding a column means adding a "?" and a
        // value at the same place. TipoNota is "S" only for Fato "SC". despesafora carries the
        // INSS in cents when it is positive, and zero otherwise. NfeFinalidade is "1" only when
        // TIPO_COMPLEMENTO_NFE is "N". Edicao here is today's date, "@@" and the own number fitted
        // to 6 and zero-padded, so "123" becomes "000123".
        write("INSERT INTO MV (Seq, Empresa, Fato, Filial, Serie, Numero, FormaNegociacao, DattaEmissao, "
              "DattaSaida, "
              "DattaChegada, DattaDigitacao, Estatus, CPG, Valor, VrMercadoria, CFOP, CFOPDescricao, "
              "Destinacao, "
              "TipoNota, LocalFat, DescontoValor, DescontoCalc, Natureza, CIFOB, Razao, RazaoPositiva, "
              "RazaoNegativa, FlagEmissao, Padrao, Transacao, Texto, VrServico, Comissaovr, Comissaoperc, "
              "Deducoes, Descontoperc, despesadentro, despesafora, tic, textoobserv, textofiscal, Edicao, "
              "Operador, SUBSERIE, ESPECIENOTA, CodMunicPrestServ, SubstitutoTributario, ProtocoloNFe, "
              "NfeFinalidade, AutorizacaoNFe) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "?, ?, "
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {m_noteKey,
               empresa(),
               m_fato,
               filial(),
               serie,
               trimRight(QString::number(m_nroNfe)),
               m_current.value("FormaNeg"),
               date,
               date,
               date,
               date,
               "N",
               m_current.value("CondPagto"),
               amount(vlrTotal),
               amount(vlrTotal),
               m_cfop,
               m_cfopNome,
               "I",
               m_fato == "SC" ? "S" : "N",
               filial(),
               0.0,
               0.0,
               m_natureza,
               "F",
               1,
               1,
               1,
               "P",
               "X",
               m_noteKey,
               "111111",
               0.0,
               0.0,
               0.0,
               0.0,
               0.0,
               0.0,
               amount(inss > Currency() ? cents(inss) : Currency()),
               m_current.value("Tic"),
               LimpaTexto(obs.join(' ')),
               LimpaTexto(difference ? "DIFERENCA DE PRECO DE METRAGEM " : " "),
               m_clock.today().toString("yyyyMMdd") + "@@" + fitText(own, 6).rightJustified(6, '0'),
               operador(),
               "   ",
               "NFE",
               s("COD_MUNICIPIO").trimmed().rightJustified(7, '0'),
               " ",
               s("NFE_PROTOCOLO").trimmed(),
               s("TIPO_COMPLEMENTO_NFE").trimmed() == "N" ? "1" : "2",
               v("AutorizacaoNFe").toLongLong()});
    });
    // The log line uses m_serieNF, not the Serie value from m_current that went into the row.
    add("NF: " + m_serieNF + "/" + QString::number(m_nroNfe) + " (Nota enviada com Sucesso)");
}

// Writes the note's single item (Item 1, with Seq and SeqNota both set to m_noteKey) after
// resolving the product from the invoice's product code.
void TdtmCvPrincipal::GravaItem() {
    step("GravaItem", " Erro Item Nota : " + m_noteKey + " - " + " (Não foi atualizado)", [&] {
        const QString code = s("ENT_Cod_Produto").trimmed();
        // The code is first looked up as a product's own Codigo.
        QSqlQuery p = exec(
            m_bo, "SELECT Seq, CSTEntrada, Peso, Volume, Grupo, Nome, Unidade FROM Produtos WHERE Codigo = ?",
            {code});
        QVariantList product;
        if (!p.next()) {
            // The fallback looks the code up as an alternative code and joins to its product. It
            // selects the same seven columns in the same order, so indexes 0 to 6 mean the same
            // thing whichever query matched.
            p = exec(
                m_bo,
                "SELECT P.Seq, P.CSTEntrada, P.Peso, P.Volume, P.Grupo, P.Nome, P.Unidade FROM Produtos P, "
                "Alternativos A WHERE A.Codigo = ? AND A.SeqProduto = P.Seq",
                {code});
            // With no match in either table, p is replaced by a default QSqlQuery, which is not
            // active, so the check below takes the null branch.
            if (!p.next()) p = QSqlQuery();
        }
        // product always holds seven entries. For an unknown code they are all null, so
        // SeqProduto, CST, Grupo, Nome and Unidade are written empty or null rather than failing.
        if (p.isActive() && p.isValid())
            for (int i = 0; i < 7; ++i)
                product << p.value(i);
        else
            product = QVariantList(7);
        // The product query is finished before the insert runs on the same connection.
        p.finish();
        QString nome = product[5].toString();
        // Single quotes, double quotes and backticks in the product name become spaces.
        nome.replace('\'', ' ').replace('"', ' ').replace('`', ' ');
        // The quantity is read with exact() and rounded only where it is written. The unit value
        // goes through cents() at once.
        const Currency q = exact(v("NFE_Qtd_m3")), vm = cents(v("NFE_Vlr_m3"));
        // Quantidade falls back to one unit when the quantity is zero, but Volume takes cents(q)
        // without that fallback and can be zero. The same unit value fills PrecoUnit,
        // PrecoUnitTabela, both average-cost columns, Custo and CustoVenda.
        write(
            "INSERT INTO MVItens (Seq, SeqNota, Item, SeqProduto, Alternativo, Nome, Unidade, Proporcao, "
            "Quantidade, PrecoUnit, Valor, Bonificacao, CST, Grupo, CFOP, Destinacao, Propriedade, "
            "DescontoValor, "
            "DescontoCalc, PrecoUnitTabela, Empresa, Filial, Peso, Volume, Descontoperc, customedioanterior, "
            "customedioatual, Custo, CustoVenda, Edicao, Operador, NomeExtra, Texto) VALUES (?, ?, ?, ?, ?, "
            "?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {m_noteKey,
             m_noteKey,
             1,
             product[0],
             s("ENT_Cod_Produto"),
             trimRight(nome),
             product[6].toString(),
             1.0,
             amount(q != Currency() ? cents(q) : Currency::fromUnits(1)),
             amount(vm),
             amount(cents(v("NFE_Vlr_Total"))),
             "N",
             product[1].toString(),
             product[4].toString(),
             m_cfop,
             "I",
             "P",
             0.0,
             0.0,
             amount(vm),
             empresa(),
             filial(),
             amount(cents(v("ENT_Qtd_Kg_Carga"))),
             amount(cents(q)),
             0.0,
             amount(vm),
             amount(vm),
             amount(vm),
             amount(vm),
             edicao(),
             operador(),
             " ",
             " "});
    });
}

// Writes the note's MVImpostos rows: IPI, then PIS and COFINS for legal-person producers, then
// ICMS, then an INSS deduction when there is one. Each row is written in its own step, so a
// failure message names the tax. Seq suffixes are IPI "1", PIS "2", COFINS "3", and ICMS "2" or
// "4".
void TdtmCvPrincipal::GravaImpostos() {
    // V is the base of the IPI, PIS and COFINS rows, and it is passed to icmsEntryOf as the
    // operation value.
    const Currency V = operationValue();
    // These amounts are read unrounded. Rounding to cents happens only inside writeTax.
    const Currency I = exact(v("NFE_Vlr_icms")), B = exact(v("NFE_Vr_base_iocms")),
                   A = exact(v("ENT_VLR_NF_AVULSA")), T = exact(v("NFE_Vlr_Total")),
                   Q = exact(v("NFE_Qtd_m3"));
    const Currency zero;
    const QString cfop = s("NFE_CFOP").trimmed();
    const QString quadro = m_current.value("QuadroLF");
    // One MVImpostos row before rounding. The flag and code defaults are what a row gets unless a
    // field is set.
    struct Tax {
        QString seq, imposto;
        Currency vrBase, valor, aliquota, percRedBase, vrRedBase, percAgregado;
        QString quadroNF, somaNota = "N", credDeb, somaRed = "N", esquema = "LF32", cst = "001";
    };
    // Every monetary field is rounded with cents() at write time. The fixed columns (TotalECF 0,
    // PercAproveitamento 100, ModalidadeBC "3", STFlagDevido "N") are the same for every tax. The
    // failure text is the message, the note key and a fixed tail.
    auto writeTax = [&](const Tax& t, const QString& message) {
        step("GravaImpostos", message + m_noteKey + " - " + " (Não foi atualizado)", [&] {
            write(
                "INSERT INTO MVImpostos (Seq, SeqItem, Imposto, CFOP, VrBase, Valor, Aliquota, PercRedBase, "
                "PercAgregado, TotalECF, QuadroNF, FlagSomaNota, FlagCredDeb, FlagSomaRed, VrRedBase, "
                "VrAgregado, "
                "VrRedImposto, Empresa, EsquemaLF, PercAproveitamento, Edicao, Operador, Filtro, "
                "ModalidadeBC, CST, "
                "STFlagDevido) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?)",
                {t.seq,
                 m_noteKey,
                 t.imposto,
                 m_cfop,
                 amount(cents(t.vrBase)),
                 amount(cents(t.valor)),
                 amount(cents(t.aliquota)),
                 amount(cents(t.percRedBase)),
                 amount(cents(t.percAgregado)),
                 0.0,
                 t.quadroNF,
                 t.somaNota,
                 t.credDeb,
                 t.somaRed,
                 amount(cents(t.vrRedBase)),
                 0.0,
                 0.0,
                 empresa(),
                 t.esquema,
                 100.0,
                 edicao(),
                 operador(),
                 " ",
                 "3",
                 t.cst,
                 "N"});
        });
    };
    // IPI keeps the default value and rate, so only its base V is non-zero. It is marked debit "D"
    // with CST "002".
    Tax ipi;
    ipi.seq = m_noteKey + "1";
    ipi.imposto = "IPI";
    ipi.vrBase = V;
    ipi.quadroNF = quadro;
    ipi.credDeb = "D";
    ipi.esquema = "LF32";
    ipi.cst = "002";
    writeTax(ipi, " Erro Impostos  IPI Nota : ");

    // The ICMS seq defaults to suffix "2". It moves to "4" when PIS and COFINS take "2" and "3",
    // which keeps the note's tax seqs distinct.
    QString icmsSeq = m_noteKey + "2";
    // PIS and COFINS rows are written only when the producer's person type is "J".
    if (s("ENT_Tipo_pess_produtor").trimmed() == "J") {
        // Builds a contribution row from a configuration map read by lowercase column names. The
        // value is percentOf(rate, V). The quadro, flags and scheme come from the map rather than
        // the note.
        auto contribution = [&](const QVariantMap& row, const char* name, const QString& seq) {
            Tax t;
            t.seq = seq;
            t.imposto = name;
            t.vrBase = V;
            t.aliquota = exact(row.value("aliquota"));
            t.valor = percentOf(t.aliquota, V);
            t.percAgregado = exact(row.value("percagregado"));
            t.quadroNF = row.value("quadronf").toString();
            t.somaNota = row.value("flagsomanota").toString();
            t.credDeb = row.value("flagcreddeb").toString();
            t.somaRed = row.value("flagsomared").toString();
            t.esquema = row.value("esquemalf").toString();
            t.cst = "001";
            return t;
        };
        writeTax(contribution(m_pis, "PIS", m_noteKey + "2"), " Erro Impostos  PIS Nota : ");
        writeTax(contribution(m_cofins, "COF", m_noteKey + "3"), " Erro Impostos  COFINS Nota : ");
        icmsSeq = m_noteKey + "4";
    }

    // IcmsFacts is brace-initialised by position: model, cfop, operation, icms, base, standalone,
    // total, quantity. Reordering its fields would silently swap these amounts. The decision
    // itself (CST, base, value, rate, reduced base and percent, scheme, credit/debit) is made
    // entirely in icmsEntryOf.
    const IcmsEntry entry = icmsEntryOf({m_modeloNF, cfop, V, I, B, A, T, Q});
    Tax icms;
    icms.cst = entry.cst;
    icms.vrBase = entry.base;
    icms.valor = entry.value;
    icms.aliquota = entry.rate;
    icms.vrRedBase = entry.reducedBase;
    icms.percRedBase = entry.reducedPercent;
    icms.esquema = entry.scheme;
    icms.credDeb = entry.creditDebit;
    icms.seq = icmsSeq;
    icms.imposto = "ICMS";
    icms.quadroNF = quadro;
    icms.somaNota = "N";
    icms.somaRed = "N";
    writeTax(icms, " Erro Impostos (LF01 com icms )  : ");

    // The deduction row is written only for a positive INSS. It is stored as "PREV" with operation
    // "-".
    const Currency inss = exact(v("NFE_Vlr_inss"));
    if (inss > zero)
        step("GravaImpostos", " Erro Deduções PREV Nota : " + m_noteKey + " - " + " (Não foi atualizado)",
             [&] {
                 write("INSERT INTO MVDeducoes (Seqnota, Tipo, Valor, Operacao, Edicao, Operador) VALUES (?, "
                       "?, ?, ?, ?, ?)",
                       {m_noteKey, "PREV", amount(cents(inss)), "-", edicao(), operador()});
             });
}

// Links the note to the customer code held in m_counterpart as it stands, which GravaCliente sets
// when it finds or creates the customer. The salesperson comes from the current parameters.
void TdtmCvPrincipal::GravaMVClientes() {
    step("GravaMVClientes", " Erro MVClientes (Nota): " + m_noteKey + " - " + " (Não foi atualizado)", [&] {
        write("INSERT INTO MVClientes (SeqNota, Cliente, Vendedor, Empresa, Edicao, Operador) VALUES (?, ?, "
              "?, ?, ?, ?)",
              {m_noteKey, m_counterpart, m_current.value("Vendedor"), empresa(), edicao(), operador()});
    });
}

// Links the note to the supplier code held in m_counterpart, which GravaFornecedor sets. The buyer
// comes from the current parameters.
void TdtmCvPrincipal::GravaMVFornec() {
    step("GravaMVFornec", " Erro MVFornec (Nota): " + m_noteKey + " - " + " (Não foi atualizado)", [&] {
        write(
            "INSERT INTO MVFornec (SeqNota, Fornecedor, Comprador, Empresa, Edicao, Operador) VALUES (?, ?, "
            "?, ?, ?, ?)",
            {m_noteKey, m_counterpart, m_current.value("Comprador"), empresa(), edicao(), operador()});
    });
}

// Writes the payable for the whole note total as one parcel row keyed by m_noteKey.
void TdtmCvPrincipal::GravaContaPagar() {
    step("GravaContaPagar", " Erro CPagar Nota : " + m_noteKey + " - " + "(Não foi atualizado)", [&] {
        qint64 numero = m_nroNfe;
        // Unless NumIitIgualNF is "1", the number is one above the highest Numero across the whole
        // CPagar table, with no company filter. An empty table yields a null maximum, which reads
        // as 0 and gives 1.
        if (m_current.trimmed("NumIitIgualNF") != "1") {
            QSqlQuery q = exec(m_bo, "SELECT MAX(Numero) AS Numero FROM CPagar");
            numero = (q.next() ? q.value(0).toLongLong() : 0) + 1;
        }
        // A missing or invalid due date falls back to the note date. The resulting date fills both
        // DattaVenc and DATTAPROPOSTA, and the total fills both Valor and VRPROPOSTO.
        const QDate due = data::fromDbDateTime(v("NFE_Data_Vencto")).date();
        const QString venc = ymd(due.isValid() ? due : m_datNfe);
        const QVariant valor = amount(cents(v("NFE_Vlr_Total")));
        // Parcela is fitted to 3 characters. operador() fills both LiberacaoOperador and Operador.
        write(
            "INSERT INTO CPagar (Seq, Empresa, Filial, Numero, Parcela, Fornecedor, Portador, Comprador, "
            "Especie, "
            "Natureza, SeqNota, Situacao, Motivo, Posicao, DattaVenc, Valor, VrPago, VrCancelado, "
            "VrDesconto, "
            "VrAcrescimo, VrVariacao, Comissao, NumExterno, Documento, DescIncond, TaxaPermanencia, "
            "DiasPermanencia, TaxaAdminist, FlagEmitido, Tic, Bordero, Transacao, TransacaoReneg, Padrao, "
            "Texto, "
            "Liberacao, LiberacaoOperador, Edicao, Operador, DattaEmissao, FORMAREAJUSTE, DATTAPROPOSTA, "
            "VRPROPOSTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {m_noteKey,
             empresa(),
             filial(),
             numero,
             fitText(m_current.value("Parcela").trimmed(), 3),
             m_counterpart,
             m_current.value("Portador"),
             m_current.value("Comprador"),
             "P",
             m_natureza,
             m_noteKey,
             "A",
             "A",
             "P",
             venc,
             valor,
             0.0,
             0.0,
             0.0,
             0.0,
             0.0,
             0.0,
             " ",
             " ",
             0.0,
             0.0,
             0,
             0.0,
             "S",
             m_current.value("Tic"),
             " ",
             m_noteKey,
             " ",
             "X",
             "CONTA A PAGAR GERADA PELO CARVAO",
             "S",
             operador(),
             edicao(),
             operador(),
             ymd(m_datNfe),
             "NN",
             venc,
             valor});
    });
}

// Writes the note's transport row from the driver fields of the invoice.
void TdtmCvPrincipal::GravaTransporte() {
    step("GravaTransporte", " Erro Transportador Nota : " + m_noteKey + " - " + " (Não foi atualizado)", [&] {
        // A blank country, after trimming, becomes "BRASIL". Otherwise the untrimmed field is
        // written. TIPO is "P" for Fato "SC" and "T" otherwise. The driver's name and address are
        // fitted to 27 characters and the municipality to 15.
        const QString pais = s("ENT_END_PAIS_MOTORISTA").trimmed();
        write("INSERT INTO MVTRANSP (SEQNOTA, CODIGO, NOME, PLACA, ENDERECO, MUNICIPIO, ESTADO, PAIS, VIA, "
              "TIPO, "
              "FRETE, PESOLIQUIDO, PESOBRUTO, EMPRESA, EDICAO, OPERADOR, CONHECIMENTO, CNPJ, INSCRICAO) "
              "VALUES (?, "
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {m_noteKey, m_current.value("Transportador"), fitText(s("ENT_NOM_MOTORISTA").trimmed(), 27),
               s("ENT_NRO_PLACA").trimmed(), fitText(s("ENT_END_MOTORISTA"), 27),
               fitText(s("ENT_NUN_MOTORISTA"), 15), s("ENT_UF_MOTORISTA"),
               pais.isEmpty() ? QString("BRASIL") : s("ENT_END_PAIS_MOTORISTA"), "R",
               m_fato == "SC" ? "P" : "T", amount(cents(v("Vlr_frete"))),
               amount(cents(v("ENT_Qtd_Kg_Carga"))), amount(cents(v("ENT_QTD_KG_BRUTO"))), empresa(),
               edicao(), operador(), QString(""), s("ENT_CGCCPF_MOTORISTA").trimmed(),
               s("ENT_INC_EST_MOTORISTA").trimmed()});
    });
}

// Writes the unloading record only when REC_NumVRC is present and at least 1.
void TdtmCvPrincipal::GravaMotoristaVRC() {
    if (v("REC_NumVRC").isNull() || v("REC_NumVRC").toLongLong() < 1) return;
    // The driver is found or registered in its own step before this one. The code it returns fills
    // Motorista.
    const QString driver = GravaMotorista();
    step(
        "GravaMotoristaVRC", " Erro lançamento VRC. Nota : " + m_noteKey + " - " + " (Não foi atualizado)",
        [&] {
            // Processo is written as a typed null string. The oven, foreman and meter codes become
            // null when blank.
            write(
                "INSERT INTO GusaCustoVRC (EmpresaVRC, FilialVRC, NumVRC, SEQNOTA, Empresa, Siderurgica, "
                "QuantidadeSacaria, QuantidadeGranel, QuantidadeTotal, Forno, Umidade, Densidade, Essencia, "
                "Silo, "
                "Processo, Fazenda, CodEncarregado, CodMetreiro, HoraChegada, HoraSaida, HoraInicioDescarga, "
                "Motorista, Edicao, Operador) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, "
                "?, ?)",
                {empresa(),
                 filial(),
                 v("REC_NumVRC").toLongLong(),
                 m_noteKey,
                 empresa(),
                 filial(),
                 amount(cents(v("REC_QuantidadeSacaria"))),
                 amount(cents(v("REC_QuantidadeGranel"))),
                 amount(cents(v("REC_Volume"))),
                 nullIfBlank(s("REC_Forno")),
                 amount(cents(v("REC_Umidade"))),
                 amount(cents(v("REC_Densidade"))),
                 s("ENT_DES_CLASSE").trimmed(),
                 s("REC_Silo").trimmed(),
                 QVariant(QMetaType(QMetaType::QString)),
                 s("REC_Fazenda").trimmed(),
                 nullIfBlank(s("REC_CodEncarregado")),
                 nullIfBlank(s("REC_CodMetreiro")),
                 s("REC_HoraChegada").trimmed(),
                 s("REC_HoraSaida").trimmed(),
                 s("REC_HoraInicioDescarga").trimmed(),
                 driver,
                 edicao(),
                 operador()});
        });
}

// Appends one Diario log row. Its Seq is one above the highest numeric key for the company, and a
// duplicate-key race is retried.
void TdtmCvPrincipal::GravaDiario(const QString& operacao, const QString& chave,
                                  const QString& operadorText) {
    // GravaDiario does not go through step, so it calls the m_beforeStep hook itself, when one is
    // set, with its name.
    if (m_beforeStep) m_beforeStep("GravaDiario");
    // A savepoint keeps the invoice's transaction usable after a key violation (PostgreSQL aborts it).
    const bool savepoints = data::dialectOf(m_bo) != data::Dialect::Odbc;
    // On a key violation the loop retries while attempt < 1000, which allows at most 1001 tries
    // before failing.
    for (int attempt = 0;; ++attempt) {
        QString seq;
        try {
            QSqlQuery q = exec(m_bo, "SELECT MAX(Seq) AS maiorseq FROM Diario WHERE Empresa = ? AND Seq < ?",
                               {empresa(), "A"});
            // Only keys below "A" are considered. The first 12 characters are trimmed and parsed.
            const QString highest = q.next() ? q.value(0).toString().left(12).trimmed() : QString();
            q.finish();
            // Example: highest "000000000041" gives "000000000042". No rows, or a value that does
            // not parse, gives "000000000001".
            seq = QString::number(highest.isEmpty() ? 1 : highest.toLongLong() + 1).rightJustified(12, '0');
            // Edicao is yyyyMMddHHmmss plus hundredths of a second. 437 ms gives "43" and 5 ms
            // gives "00".
            const QDateTime now = m_clock.now();
            if (savepoints) exec(m_bo, "SAVEPOINT diario");
            write("INSERT INTO Diario (Seq, Empresa, Tela, Operacao, Registro, Edicao, Operador) VALUES (?, "
                  "?, ?, ?, "
                  "?, ?, ?)",
                  {seq, empresa(), "fmcv", operacao, chave,
                   now.toString("yyyyMMddHHmmss") +
                       QString::number(now.time().msec() / 10).rightJustified(2, '0'),
                   operadorText});
            if (savepoints) exec(m_bo, "RELEASE SAVEPOINT diario");
            return;
        } catch (const common::Error& e) {
            // Rolling back to the savepoint undoes the failed insert. An error from the rollback
            // itself is swallowed, so the original error decides what follows.
            if (savepoints) {
                try {
                    exec(m_bo, "ROLLBACK TO SAVEPOINT diario");
                } catch (const common::Error&) {
                }
            }
            // Another writer took the number: read the highest again.
            if (isKeyViolation(e.message()) && attempt < 1000) continue;
            // Reached for non-key errors or after the last retry. seq is empty if the failure came
            // before it was computed.
            add(" Erro (Log): " + seq + " - " + " (Não foi atualizado)");
            throw StepFailed{e.message()};
        }
    }
}

} // namespace brasalis::backoffice
