/*
 * Builds the back-office schema value from one-line table declarations and keeps it for the life
 * of the program. table() parses a declaration's columns and types, then turns each unique key and
 * each extra index into a named index. build() lists every table in three groups, and
 * backOfficeSchema() holds the result in a function-local static, so every caller gets the same
 * instance, built on first use. No table gets an extra row-id column, so the keys given here are
 * the tables' only keys, and every column named in a unique key is made NOT NULL.
 */
#include "backoffice/schema.h"

#include <QRegularExpression>

namespace brasalis::backoffice {

namespace {

// One table in one line: "Name: Column Type, ..." with S<n> a text of n characters, I an integer and F
// a number; dates are texts "YYYY/MM/DD" as the statements write them.
data::TableDef table(const QString& declaration, const QList<QStringList>& uniqueKeys,
                     const QList<QStringList>& indexes = {}) {
    // The name is the text before the first colon. A declaration with no colon gives -1, so
    // left(-1) takes the whole text as the name and mid(0) parses the whole text as columns.
    const qsizetype colon = declaration.indexOf(':');
    data::TableDef t;
    t.name = declaration.left(colon).trimmed();
    // No extra row-id column is added, so each table's uniqueness rests only on the keys passed
    // in.
    t.rowId = false;
    // Columns are split on commas with empty pieces dropped, so a trailing comma adds no column.
    // simplified() folds runs of spaces, so "Nome   S40" still yields two words.
    for (const QString& part : declaration.mid(colon + 1).split(',', Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(' ');
        data::ColumnDef c;
        // value() returns an empty text for a missing word. A piece with a name and no type
        // therefore falls through to the Float branch below.
        c.name = words.value(0);
        // The second word is the type; any words after it are ignored.
        const QString type = words.value(1);
        if (type.startsWith('S')) {
            c.type = data::ColumnType::String;
            // The length is the number after the S: "S40" gives 40, and a bare "S" gives toInt of
            // an empty text, which is 0.
            c.length = type.mid(1).toInt();
        } else if (type == "I") {
            c.type = data::ColumnType::Integer;
        } else {
            // Any type that neither starts with S nor is exactly "I" becomes a number column, as
            // "F" does.
            c.type = data::ColumnType::Float;
        }
        t.columns << c;
    }
    // One counter numbers unique keys and plain indexes together, so index names never repeat
    // within a table. Contas gets contas_k1 for its key and contas_i2 for its Tradutor index.
    int n = 0;
    for (const QStringList& key : uniqueKeys) {
        // Key columns are matched case-insensitively against the declared names and marked NOT
        // NULL. A key column that was not declared is still listed in the index but marks nothing.
        for (const QString& column : key)
            for (data::ColumnDef& c : t.columns)
                if (c.name.compare(column, Qt::CaseInsensitive) == 0) c.notNull = true;
        // Unique indexes are named from the lower-cased table name; the single key of Empresas
        // becomes empresas_k1.
        t.indexes << data::IndexDef{QString("%1_k%2").arg(t.name.toLower()).arg(++n), key, true};
    }
    // Extra indexes are non-unique and leave their columns nullable.
    for (const QStringList& index : indexes)
        t.indexes << data::IndexDef{QString("%1_i%2").arg(t.name.toLower()).arg(++n), index, false};
    return t;
}

// Tables are listed as the registers the settings are checked against, then the registers a
// posting finds or creates, then the note records; s.tables keeps exactly this order.
data::Schema build() {
    data::Schema s;
    s.name = "retaguarda";
    // Edicao is sized for the 14-character yyyyMMddHHmmss text that TdtmCvPrincipal::edicao()
    // returns. MUNICIPIOS, MOTORISTAS and MVTRANSP spell out the same two columns in capitals
    // instead of using this text.
    const QString edit = "Edicao S16, Operador S4";
    // Keys as declared: Produtos is unique by Seq with a plain index on Codigo, and MV is unique
    // by company, branch and Seq with a plain index on company, branch, Fato, issue date, series
    // and number. MVItens is unique by company, Seq and Item, and CPagar by company, Seq and
    // Parcela with a plain index on Numero.
    s.tables = {
        // Registers the settings are checked against.
        table("Empresas: Empresa S3, Nome S40, PercComissao F", {{"Empresa"}}),
        table("Filiais: Empresa S3, Codigo S6, Nome S40, XComissao F", {{"Empresa", "Codigo"}}),
        table("Series: Empresa S3, Filial S6, Serie S4", {{"Empresa", "Filial", "Serie"}}),
        table("FormasNeg: Empresa S3, Codigo S6, Nome S40", {{"Empresa", "Codigo"}}),
        table("Naturezas: Empresa S3, Codigo S4, Nome S40", {{"Empresa", "Codigo"}}),
        table("Compradores: Empresa S3, Codigo S6, Nome S40", {{"Empresa", "Codigo"}}),
        table("Vendedores: Empresa S3, Codigo S6, Nome S40", {{"Empresa", "Codigo"}}),
        table("Regioes: Codigo S6, Nome S40", {{"Codigo"}}),
        table("Operadores: Codigo S4, Nome S40", {{"Codigo"}}),
        table("CatCredito: Codigo S3, Nome S40", {{"Codigo"}}),
        table("Portadores: Empresa S3, Codigo S6, Nome S40", {{"Empresa", "Codigo"}}),
        table("CPG: Empresa S3, Codigo S3, Nome S40", {{"Empresa", "Codigo"}}),
        table("Produtos: Empresa S3, Seq I, Codigo S16, Nome S60, Unidade S6, CSTEntrada S3, Peso F, "
              "Volume F, Grupo S6",
              {{"Seq"}}, {{"Codigo"}}),
        table("Alternativos: Codigo S16, SeqProduto I", {{"Codigo"}}),
        table("impostos: Codigo S6, TipoImposto S3, Aliquota F, PerCredbase F, PercAgregado F, TotalECF F, "
              "QuadroNF S1, FlagSomaNota S1, FlagCredDeb S1, FlagSomaRed S1, PercAproveitamento F, "
              "Esquemalf S4",
              {{"TipoImposto", "Codigo"}}),
        table("CFOP: Empresa S3, Codigo S6, Nome S60", {{"Empresa", "Codigo"}}),
        table("Planos: Empresa S3, Codigo S6, Nome S40", {{"Empresa", "Codigo"}}),
        table("Contas: Empresa S3, Plano S6, Codigo S20, Tradutor S20, Nome S40, Tipo S1, Seq I",
              {{"Empresa", "Plano", "Codigo"}}, {{"Empresa", "Plano", "Tradutor"}}),
        table("Parametros: Codigo S6, ValorAlfa S40", {{"Codigo"}}),
        table("Paramemp: Codigo S6, ValorAlfa S40", {{"Codigo"}}),

        // Registers found or created for a posted invoice. Supplier and customer codes keep the width
        // the interchange files' look-up has always read.
        table("Estados: Empresa S3, Pais S20, Sigla S2, Nome S20, " + edit, {{"Empresa", "Pais", "Sigla"}}),
        table("MUNICIPIOS: EMPRESA S3, CODIGO S7, NOME S40, ESTADO S2, EDICAO S16, OPERADOR S4",
              {{"EMPRESA", "CODIGO"}}),
        table("Fornecedores: Empresa S3, Codigo S14, Nome S60, NomeReduzido S15, CNPJ S14, InscEst S14, "
              "TipoDoc S1, Doc S14, Endereco S60, Bairro S35, Cidade S35, CEP S10, Estado S2, Pais S60, "
              "RegiaoVendas S6, Holding S14, CategCredito S3, RegiaoFiscal S6, GrupoImpostos S6, "
              "GrupoPrecos S6, Comprador S6, Compras I, DiasAtraso I, UltimaCompra S10, MorAtraso F, "
              "Pessoa S1, Estatus S1, Tipo S1, Datta S10, DattaInclusao S10, XComissao F, "
              "CodigoMunicipio S7, " +
                  edit,
              {{"Empresa", "Codigo"}}, {{"Empresa", "CNPJ", "InscEst"}}),
        table("MetaFornec: Empresa S3, Codigo S14, Plano S6, SeqConta I, " + edit,
              {{"Empresa", "Codigo", "Plano"}}),
        table("Clientes: Empresa S3, Codigo S14, Nome S60, NomeReduzido S15, CNPJ S40, InscEst S14, "
              "TipoDoc S1, Doc S14, Endereco S60, Bairro S35, Cidade S35, CEP S10, Estado S2, Pais S60, "
              "RegiaoVendas S6, Holding S14, CategCredito S3, RegiaoFiscal S6, GrupoImpostos S6, "
              "GrupoPrecos S6, Vendedor S6, Portador S6, Compras I, DiasAtraso I, UltimaCompra S10, "
              "MorAtraso F, Pessoa S1, Estatus S1, Tipo S1, Datta S10, DattaInclusao S10, XComissao F, " +
                  edit,
              {{"Empresa", "Codigo"}}, {{"Empresa", "CNPJ"}}),
        table("MetaClientes: Empresa S3, Codigo S14, Plano S6, SeqConta I, " + edit,
              {{"Empresa", "Codigo", "Plano"}}),
        table("MOTORISTAS: EMPRESA S3, CODIGO S6, NOME S40, APELIDO S15, CPF S11, ENDERECO S40, CIDADE S35, "
              "ESTADO S2, PAIS S60, FORNECEDOR S14, ESTATUS S1, CARTEIRAUF S2, EDICAO S16, OPERADOR S4",
              {{"EMPRESA", "CODIGO"}}, {{"EMPRESA", "CPF"}}),

        // The records of each note: its key (MV.Seq) names every one of them.
        table("MV: Seq S20, Empresa S3, Fato S2, Filial S6, Serie S4, Numero S10, FormaNegociacao S6, "
              "DattaEmissao S10, DattaSaida S10, DattaChegada S10, DattaDigitacao S10, Estatus S1, CPG S3, "
              "Valor F, VrMercadoria F, CFOP S6, CFOPDescricao S60, Destinacao S1, TipoNota S1, LocalFat S6, "
              "DescontoValor F, DescontoCalc F, Natureza S4, CIFOB S1, Razao I, RazaoPositiva I, "
              "RazaoNegativa I, FlagEmissao S1, Padrao S1, Transacao S20, Texto S20, VrServico F, "
              "Comissaovr F, Comissaoperc F, Deducoes F, Descontoperc F, despesadentro F, despesafora F, "
              "tic S4, textoobserv S260, textofiscal S60, " +
                  edit +
                  ", SUBSERIE S3, ESPECIENOTA S5, CodMunicPrestServ S7, SubstitutoTributario S1, "
                  "ProtocoloNFe S50, NfeFinalidade S1, AutorizacaoNFe I",
              {{"Empresa", "Filial", "Seq"}},
              {{"Empresa", "Filial", "Fato", "DattaEmissao", "Serie", "Numero"}}),
        table("MVItens: Seq S20, SeqNota S20, Item I, SeqProduto I, Alternativo S16, Nome S60, Unidade S6, "
              "Proporcao F, Quantidade F, PrecoUnit F, Valor F, Bonificacao S1, CST S3, Grupo S6, CFOP S6, "
              "Destinacao S1, Propriedade S1, DescontoValor F, DescontoCalc F, PrecoUnitTabela F, "
              "Empresa S3, Filial S6, Peso F, Volume F, Descontoperc F, customedioanterior F, "
              "customedioatual F, Custo F, CustoVenda F, " +
                  edit + ", NomeExtra S60, Texto S60",
              {{"Empresa", "Seq", "Item"}}),
        table("MVImpostos: Seq S21, SeqItem S20, Imposto S4, CFOP S6, VrBase F, Valor F, Aliquota F, "
              "PercRedBase F, PercAgregado F, TotalECF F, QuadroNF S1, FlagSomaNota S1, FlagCredDeb S1, "
              "FlagSomaRed S1, VrRedBase F, VrAgregado F, VrRedImposto F, Empresa S3, EsquemaLF S4, "
              "PercAproveitamento F, " +
                  edit + ", Filtro S1, ModalidadeBC S1, CST S3, STFlagDevido S1",
              {{"Empresa", "Seq"}}),
        table("MVDeducoes: Seqnota S20, Tipo S4, Valor F, Operacao S1, " + edit, {{"Seqnota", "Tipo"}}),
        table("MVFornec: SeqNota S20, Fornecedor S14, Comprador S6, Empresa S3, " + edit,
              {{"Empresa", "SeqNota"}}),
        table("MVClientes: SeqNota S20, Cliente S14, Vendedor S6, Empresa S3, " + edit,
              {{"Empresa", "SeqNota"}}),
        table("CPagar: Seq S20, Empresa S3, Filial S6, Numero I, Parcela S3, Fornecedor S14, Portador S6, "
              "Comprador S6, Especie S1, Natureza S4, SeqNota S20, Situacao S1, Motivo S1, Posicao S1, "
              "DattaVenc S10, Valor F, VrPago F, VrCancelado F, VrDesconto F, VrAcrescimo F, VrVariacao F, "
              "Comissao F, NumExterno S20, Documento S20, DescIncond F, TaxaPermanencia F, "
              "DiasPermanencia I, TaxaAdminist F, FlagEmitido S1, Tic S4, Bordero S10, Transacao S20, "
              "TransacaoReneg S20, Padrao S1, Texto S60, Liberacao S1, LiberacaoOperador S4, " +
                  edit + ", DattaEmissao S10, FORMAREAJUSTE S2, DATTAPROPOSTA S10, VRPROPOSTO F",
              {{"Empresa", "Seq", "Parcela"}}, {{"Numero"}}),
        table("MVTRANSP: SEQNOTA S20, CODIGO S6, NOME S27, PLACA S7, ENDERECO S27, MUNICIPIO S15, "
              "ESTADO S2, PAIS S60, VIA S1, TIPO S1, FRETE F, PESOLIQUIDO F, PESOBRUTO F, EMPRESA S3, "
              "EDICAO S16, OPERADOR S4, CONHECIMENTO S20, CNPJ S14, INSCRICAO S14",
              {{"EMPRESA", "SEQNOTA"}}),
        table("GusaCustoVRC: EmpresaVRC S3, FilialVRC S6, NumVRC I, SEQNOTA S20, Empresa S3, "
              "Siderurgica S6, QuantidadeSacaria F, QuantidadeGranel F, QuantidadeTotal F, Forno S6, "
              "Umidade F, Densidade F, Essencia S25, Silo S5, Processo S6, Fazenda S100, "
              "CodEncarregado S6, CodMetreiro S6, HoraChegada S5, HoraSaida S5, HoraInicioDescarga S5, "
              "Motorista S6, " +
                  edit,
              {{"Empresa", "SEQNOTA"}}),
        table("Diario: Seq S12, Empresa S3, Tela S4, Operacao S4, Registro S20, " + edit,
              {{"Empresa", "Seq"}}),
    };
    // Returned by value into the static in backOfficeSchema(), which calls build() only once.
    return s;
}

} // namespace

const data::Schema& backOfficeSchema() {
    // A function-local static is initialised on the first call, and C++ makes that initialisation
    // thread-safe; every later call returns the same reference without rebuilding.
    static const data::Schema schema = build();
    return schema;
}

} // namespace brasalis::backoffice
