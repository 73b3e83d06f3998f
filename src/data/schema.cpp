/*
 * Defines the company database's tables, columns and indexes as data, and checks whether typed
 * number text fits a column's numeric type. The Col builder and its factory helpers turn one
 * chained expression per column into a ColumnDef. referenceTables and movementTables list the
 * tables, and companySchema joins them once into a static Schema. schemaTables and findTable read
 * that static Schema. Table and column lookups ignore case and return pointers into it, or null
 * when nothing matches. numberTextFits counts the significant digits of text written with a comma
 * as decimal separator against numberPrecision's limit for the column's type.
 */
#include "data/schema.h"

#include "common/conversion.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace brasalis::data {

namespace {

// Builds a ColumnDef in one readable line per column.
struct Col {
    // The definition being built. Each setter below changes only its own fields and returns *this
    // so calls chain, as in str("COD_UF", 2).req().caption(...).
    ColumnDef d;
    // Sets the required flag. notNull below is a separate flag, and a column may carry either,
    // both or neither: ent_carvao's Fato carries both.
    Col& req() {
        d.required = true;
        return *this;
    }
    Col& notNull() {
        d.notNull = true;
        return *this;
    }
    // Sets only the display mask and leaves the edit format untouched.
    Col& display(const QString& mask) {
        d.displayMask = mask;
        return *this;
    }
    // The display mask used both when shown and when edited.
    Col& format(const QString& mask) {
        d.displayMask = mask;
        // Calling display or editFormat after format overrides just that half, since each setter
        // writes only its own field.
        d.editFormat = mask;
        return *this;
    }
    // Sets only the edit format and leaves the display mask alone. uf's PER_ICMS uses it alone,
    // while Qtd_kg_m3 pairs it with a different display mask.
    Col& editFormat(const QString& mask) {
        d.editFormat = mask;
        return *this;
    }
    // Stores the edit mask, a field separate from both displayMask and editFormat.
    Col& mask(const QString& editMask) {
        d.editMask = editMask;
        return *this;
    }
    Col& caption(const QString& text) {
        d.caption = text;
        return *this;
    }
    // Implicit conversion lets a Col stand wherever a ColumnDef is expected, so the braced column
    // lists in the tables below hold Col values directly. It returns a copy of d.
    operator ColumnDef() const { return d; }
};

// Starts a builder with name, type and length; every other field keeps ColumnDef's defaults.
// Length is 0 unless given, as for the integer, float, money and datetime helpers below.
Col column(const QString& name, ColumnType type, int length = 0) {
    Col c;
    c.d.name = name;
    c.d.type = type;
    c.d.length = length;
    return c;
}
// String and Char columns differ only in the ColumnType passed. Both helpers require a length,
// since they give it no default.
Col str(const QString& name, int length) {
    return column(name, ColumnType::String, length);
}
Col chr(const QString& name, int length) {
    return column(name, ColumnType::Char, length);
}
Col integer(const QString& name) {
    return column(name, ColumnType::Integer);
}
Col flt(const QString& name) {
    return column(name, ColumnType::Float);
}
Col money(const QString& name) {
    return column(name, ColumnType::Money);
}
Col datetime(const QString& name) {
    return column(name, ColumnType::DateTime);
}

// An IndexDef's third member marks the index unique: index passes false and unique passes true.
// The columns stay in the order given, which is the key order the ent_carvao comment relies on.
IndexDef index(const QString& name, const QStringList& columns) {
    return {name, columns, false};
}
IndexDef unique(const QString& name, const QStringList& columns) {
    return {name, columns, true};
}

// Masks shared by many columns, so a change here reaches every column that names one. kAmount
// serves both as a display mask and as a full format for amounts.
const QString kDateMask = "!99/99/0099;1;_";
const QString kDateMask4 = "!99/99/9999;1;_";
const QString kTimeMask = "!90:00;0;_";
const QString kPlateMask = "!>ccc<\\-9999;0; ";
const QString kCepMask = "00000\\-999;0;_";
const QString kAmount = "###,###,##0.00";

// Builds the reference tables afresh on each call, each as {name, columns, indexes}; within this
// file only companySchema calls it, once. Index names repeat the table name in lower case, and
// parametro has no index at all. None of these indexes is unique, so the database refuses no
// duplicate descriptions, states or codes, as the municipio comment says for names.
QList<TableDef> referenceTables() {
    return {
        {"classe",
         {
             str("DES_CLASSE", 25).req().caption("Descrição da classe"),
             flt("Vlr_taxa").format("###,##0.00").caption("Valor da taxa florestal"),
         },
         {index("classe_des_classe", {"DES_CLASSE"})}},

        {"parametro",
         {
             str("CIC_EMPRESA", 14).caption("CIC"),
             str("INS_ESTADUAL", 20).caption("Inscrição Estadual"),
             str("NOM_EMPRESA", 40).caption("Nome da empresa"),
             str("NOM_EMPRESA_RED", 20).caption("Nome da empresa redusido"),
             str("END_EMPRESA_RUA", 30).caption("Rua/Av/Praça ..."),
             str("END_EMPRESA_BAIRRO", 30).caption("Bairro"),
             str("END_EMPRESA_UF", 2).caption("UF"),
             str("END_CEP", 8).mask("!99\\.999\\-999;0; ").caption("CEP"),
             str("Ins_ibama", 20).caption("Inscrição no IBAMA"),
             str("Ins_ief", 20).caption("Inscrição no IEF"),
             str("END_EMPRESA_nom_MUNIC", 35).caption("Nome do municipio"),
             str("Modelo_NF", 15),
             flt("END_EMPRESA_NUMERO"),
             chr("END_EMPRESA_COMPLEMENTO", 22),
             chr("END_EMPRESA_PAIS", 6),
             chr("END_EMPRESA_PAIS_COD", 4),
             chr("END_EMPRESA_TELEFONE", 40).mask("!\\(99\\)0000-0000;0;_"),
             chr("VERSAO", 15),
             chr("NFE", 3),
         },
         {}},

        {"vigencia_preco",
         {
             datetime("DAT_INICIO_VIG").mask(kDateMask),
             flt("PER_UMIDADE").display("##0.00"),
         },
         {index("vigencia_preco_dat_inicio_vig", {"DAT_INICIO_VIG"})}},

        {"preco",
         {
             integer("MAX_FAIXA").req().caption("Até  (em Kg)"),
             flt("VLR_M3").req().format(kAmount).caption("Preço (m3)"),
             datetime("DAT_INICIO_VIG").req(),
         },
         {index("preco_dat_inicio_vig", {"DAT_INICIO_VIG"})}},

        {"uf",
         {
             str("COD_UF", 2).mask(">LL;0;_").caption("Codigo UF"),
             str("NOM_UF", 20).caption("Nome UF"),
             flt("PER_ICMS").editFormat("##0.00"),
         },
         {index("uf_cod_uf", {"COD_UF"})}},

        // Not unique in the database: only a new municipality is checked against its state's
        // names, and editing a row to a duplicate name is allowed.
        {"municipio",
         {
             str("COD_UF", 2).req().caption("Codigo  Municipio-UF"),
             str("NOM_MUNICIPIO", 35).caption("Nome municipio"),
             chr("COD_MUNICIPIO", 7),
         },
         {index("municipio_cod_uf_nom_municipio", {"COD_UF", "NOM_MUNICIPIO"}),
          index("municipio_nom_municipio", {"NOM_MUNICIPIO"})}},

        {"deposito", {str("DES_DEPOSITO", 40).req()}, {index("deposito_des_deposito", {"DES_DEPOSITO"})}},

        {"cotista",
         {
             str("Nom_cotista", 40).req().caption("Nome do cotista"),
             str("Nom_cotista_red", 20).req().caption("Nome reduzido do cotista"),
             flt("Per_comissao").req().format("#00.00").caption("Percentual de comissão"),
             flt("Num_cota"),
         },
         {index("cotista_num_cota", {"Num_cota"})}},

        {"irenda",
         {
             flt("Vlr_desc_dep").req().display(kAmount).caption("Valor do desconto por dependente"),
             flt("Per_base_frete")
                 .req()
                 .display("##0.00")
                 .caption("Percentual para calculo da base do frete"),
             flt("Per_seg_social_fis").req(),
             flt("Per_seg_social_jur").req(),
             datetime("Dat_referencia").req().mask(kDateMask),
         },
         {index("irenda_dat_referencia", {"Dat_referencia"})}},

        {"irenda_faixa",
         {
             flt("Vlr_max_faixa").req().display(kAmount).caption("Valor maximo da faixa"),
             flt("Vlr_desconto").req().display(kAmount).caption("Valor do desconto padrão"),
             flt("Per_faixa").display("##0.00").caption("Percentual da faixa"),
             datetime("Dat_referencia").req().mask(kDateMask),
         },
         {index("irenda_faixa_dat_referencia", {"Dat_referencia"})}},

        {"empreteiros",
         {
             str("Codigo", 6).req(),
             chr("Nome", 40),
             chr("NomeReduzido", 15),
             chr("CNPJ", 14),
             chr("InscEst", 14),
             chr("Endereco", 30),
             chr("Bairro", 15),
             chr("Cidade", 20),
             chr("CEP", 10),
             chr("Estado", 2),
             chr("Pessoa", 1),
             datetime("Datta"),
             flt("Vlr_Bonus").display("0.00").caption("Bônus"),
             flt("Per_desconto").display("0.00").caption("% Desconto"),
             flt("Vlr_Carvao").display("0.00").caption("Preço do Carvão"),
         },
         {index("empreteiros_codigo", {"Codigo"})}},

        {"carvoarias",
         {
             str("Empreteiro", 6).req(),
             str("Carvoaria", 12).req(),
             flt("Vlr_Frete").display("0.00").caption("Preço do Frete"),
             chr("Cidade_destino", 30).req(),
             chr("NomeCarvoaria", 40).req(),
         },
         {index("carvoarias_empreteiro", {"Empreteiro"})}},

        {"Naturezas", {chr("Codigo", 4), chr("Nome", 20)}, {index("naturezas_codigo", {"Codigo"})}},

        {"produto",
         {
             chr("Codigo", 16).req(),
             chr("Nome", 40).req(),
             chr("Gtin", 16),
             chr("Unidade", 3),
             chr("NBM", 10),
             chr("NBMReduzida", 10),
             chr("CST", 4),
         },
         {index("produto_codigo", {"Codigo"})}},
    };
}

// Builds the movement tables in the same form. ent_carvao, nfe and guia carry the only unique keys
// in the schema. rpa, recibo and romaneio tie rows to an entry through Nro_entrada and Fato,
// indexed in that order so a lookup by entry number alone can still use the index.
QList<TableDef> movementTables() {
    // In nfe's unique key the first entry is the expression COALESCE(Serie,'') rather than a
    // column, so invoices without a series share the empty series. SQL unique indexes treat each
    // NULL as distinct, so two invoices numbered 5 with no series would otherwise both be
    // accepted.
    return {
        // Conditional requirements ("EF" or "SC" only) are added by the views of the data module.
        {"ent_carvao",
         {
             integer("NRO_ENTRADA").notNull(),
             chr("Fato", 2).req().notNull(),
             datetime("DAT_ENTRADA").mask(kDateMask4),
             chr("Hora_Entrada", 10).mask(kTimeMask),
             str("DES_CLASSE", 25).caption("Descrição da classificação"),
             str("DES_DEPOSITO", 40).caption("Descrição do deposito"),
             flt("Num_cota"),
             str("Nom_cotista", 40).caption("Nome do cotista"),
             str("NRO_PLACA", 7).mask(kPlateMask).caption("Numero da placa"),
             str("UF_PLACA", 2),
             str("NOM_MOTORISTA", 30).caption("Nome do motorista"),
             str("END_MOTORISTA", 30),
             flt("END_NUM_MOTORISTA"),
             chr("END_COMPLEMENTO_MOTORISTA", 22),
             chr("END_BAIRRO_MOTORISTA", 20),
             chr("END_CEP_MOTORISTA", 10).mask(kCepMask),
             chr("NUN_MOTORISTA", 35),
             str("UF_MOTORISTA", 2),
             chr("END_PAIS_MOTORISTA", 60),
             chr("END_PAIS_COD_MOTORISTA", 4),
             chr("CGCCPF_MOTORISTA", 14),
             str("INC_EST_MOTORISTA", 14),
             str("TIPO_PESS_MOTORISTA", 1),
             str("CIC_PRODUTOR", 14).caption("Cic do produtor"),
             str("TIPO_PESS_PRODUTOR", 1),
             str("INSC_EST_PRODUTOR", 14),
             str("Nom_produtor", 40).caption("Nome do produtor"),
             str("End_produtor", 40).caption("Endereço do produtor"),
             flt("END_NUM_PRODUTOR"),
             chr("END_COMPLEMENTO_PRODUTOR", 22),
             str("End_produtor_bairro", 20).caption("Bairro do produtor"),
             chr("CEP_produtor", 8).mask(kCepMask),
             str("Cod_uf_produtor", 2).caption("Codigo da UF do produtor"),
             str("Nom_munic_produtor", 35).caption("Nome do município produtor"),
             chr("END_PAIS_PRODUTOR", 60),
             chr("END_PAIS_COD_PRODUTOR", 4),
             str("Cod_aut_desmate", 20).caption("Codigo da autorização de desmate"),
             str("NRO_NF_AVULSA", 10).caption("Numero da Nota Fiscal Avulsa"),
             datetime("Dat_nf_avulsa"),
             flt("QTD_M3_AVULSA").display(kAmount).caption("m3 da nota fiscal avulsa"),
             flt("VLR_NF_AVULSA").display(kAmount).caption("Valor da nota fiscal avulsa"),
             flt("VLR_ICMS_AVULSA").display(kAmount).caption("Valor do ICMS da nota fiscal avulsa"),
             money("Vrl_outros"),
             flt("QTD_KG_BRUTO").display("0").caption("Peso Bruto"),
             flt("QTD_KG_TARA").caption("Tara"),
             flt("Moinha"),
             flt("QTD_KG_CARGA").display("0"),
             flt("QTD_M3").display("##0.00"),
             flt("PER_UMIDADE").display("##0.00").caption("Percentual de umidade"),
             flt("Qtd_kg_m3").display("###,#0.00").editFormat("###,##0.00"),
             flt("VLR_M3").display(kAmount).caption("Valor por m3"),
             flt("VLR_BONUS").display(kAmount).caption("Valor do bonus"),
             money("Vlr_carga").display("0.00"),
             money("Vlr_cota").display(kAmount).caption("Valor da cota"),
             money("Vlr_Ree_tx_florestal").display(kAmount).caption("Valor do reembolso da taxa florestal"),
             money("VLR_Ree_ICMS").display(kAmount).caption("Valor do reembolso do ICMS"),
             chr("cod_Produto", 16),
             chr("nom_Produto", 40),
             chr("FRETE_C_F", 1),
             chr("Natureza", 4),
             str("CodigoEmpreiteiro_Trans", 6),
             chr("Empreiteiro_Trans", 40),
             chr("Nro_Carvoaria", 20),
             flt("Vlr_frete"),
         },
         {unique("ent_carvao_fato_nro_entrada", {"Fato", "NRO_ENTRADA"}),
          index("ent_carvao_fato_dat_entrada", {"Fato", "DAT_ENTRADA"}),
          index("ent_carvao_cic_produtor", {"CIC_PRODUTOR"}), index("ent_carvao_num_cota", {"Num_cota"}),
          index("ent_carvao_nom_munic_produtor", {"Nom_munic_produtor"}),
          // Invoices and summaries join entries on the ticket alone; PostgreSQL cannot skip the
          // leading Fato of the unique key and would read every entry.
          index("ent_carvao_nro_entrada", {"NRO_ENTRADA"})}},

        {"nfe",
         {
             integer("Nro_entrada").req().caption("Numero da entrada"),
             chr("Fato", 2).req(),
             integer("Nro_nfe").req().caption("Numero da nota fiscal"),
             chr("Serie", 3),
             datetime("Dat_nfe").mask(kDateMask),
             integer("Nro_selo").caption("Numero do selo"),
             integer("Nro_guia").caption("Numero da guia"),
             flt("Qtd_m3").caption("m3"),
             money("Vlr_m3").display(kAmount).caption("Valor por m3"),
             flt("Vlr_tx_florestal").display(kAmount),
             flt("Vlr_icms").display(kAmount),
             money("Vr_base_iocms").display(kAmount),
             flt("Vlr_inss").display(kAmount).editFormat("0.00"),
             flt("Vlr_frete"),
             flt("Vlr_total").display(kAmount).editFormat("0.00"),
             str("Fgl_impressa", 1),
             str("Obs1", 50),
             str("Obs2", 50),
             str("Obs3", 50),
             str("Obs4", 50),
             str("Obs5", 50),
             str("Obs6", 50),
             str("Obs7", 50),
             flt("Num_cota"),
             str("Tipo_nf", 1),
             str("CFOP", 6),
             datetime("Data_Vencto").mask(kDateMask),
             datetime("Dat_saida"),
             chr("Hora_saida", 10),
             datetime("Dat_exportacao"),
             chr("Estatus", 2),
             chr("PROTOCOLO", 50),
             flt("AutorizacaoNFe"),
             chr("TIPO_NFE", 1),
             chr("TIPO_COMPLEMENTO_NFE", 1),
         },
         // Invoice numbers are unique within a series whatever the movement kind or invoice kind.
         {unique("nfe_serie_nro_nfe", {"COALESCE(Serie,'')", "Nro_nfe"}),
          // The next number of a series: MAX(Nro_nfe) WHERE Serie = ?.
          index("nfe_serie", {"Serie", "Nro_nfe"}), index("nfe_nro_entrada_fato", {"Nro_entrada", "Fato"}),
          index("nfe_dat_nfe", {"Dat_nfe"}), index("nfe_nro_guia", {"Nro_guia"}),
          index("nfe_dat_exportacao", {"Dat_exportacao"})}},

        {"rpa",
         {
             integer("Nro_entrada").req(),
             chr("Fato", 2),
             datetime("Dat_rpa").mask(kDateMask),
             str("Nom_rpa", 40).req(),
             str("End_rpa", 30),
             str("Cidade_rpa", 30),
             str("Est_rpa", 2),
             str("Cpf_rpa", 15).req(),
             flt("Num_cota"),
             integer("Qtd_dependentes").req(),
             flt("Qtd_m3"),
             str("Unidade", 3),
             money("Vlr_unit").display("0.00"),
             str("Descricao", 100),
             money("Vlr_rpa").req().display("0.00"),
             flt("Perc_ir"),
             money("Vlr_ir").display("0.00"),
             money("Abastecimento").display("0.00"),
             money("Adiantamento").display("0.00"),
             money("Vlr_outros").display("0.00"),
             money("Vlr_liq").display("0.00"),
             str("Cheque", 15),
             str("Banco", 25),
         },
         {index("rpa_nro_entrada_fato", {"Nro_entrada", "Fato"})}},

        {"recibo",
         {
             integer("Nro_entrada").req(),
             chr("Fato", 2).req(),
             str("Tipo", 1),
             str("Cpf", 15).req(),
             str("Nome", 40).req(),
             str("Endereco", 30),
             str("Cidade", 30),
             str("Uf", 2),
             money("Vlr_bruto").req().display(kAmount),
             money("Vlr_outros1").display(kAmount),
             money("Vrl_outros2").display(kAmount),
             str("Desc_outros1", 20),
             str("Desc_outros2", 20),
             str("Referencia", 100),
             money("Vlr_Liq").display(kAmount),
             str("Cheque", 15),
             str("Banco", 25),
             datetime("Data").mask(kDateMask4),
             flt("Volume").display(kAmount),
             flt("VlrUnit").display(kAmount),
             flt("Densidade").display(kAmount),
             flt("Umidade").display(kAmount),
             flt("QuantidadeSacaria"),
             flt("QuantidadeGranel"),
             integer("NumVRC"),
             chr("Placa", 7),
             chr("TipoRecibo", 6),
             chr("Forno", 6),
             chr("Silo", 5),
             chr("Fazenda", 100),
             chr("CodEncarregado", 6),
             chr("CodMetreiro", 6),
             chr("HoraChegada", 5).mask(kTimeMask),
             chr("HoraSaida", 5).mask(kTimeMask),
             chr("HoraInicioDescarga", 5).mask(kTimeMask),
         },
         {index("recibo_nro_entrada_fato", {"Nro_entrada", "Fato"})}},

        {"romaneio",
         {
             integer("Nro_entrada").req(),
             str("Fato", 2).req(),
             integer("Nro_romaneio").req(),
             chr("Proprietario_Trans", 40),
             chr("Transportador_Trans", 40),
             chr("Empreiteiro_Trans", 40),
             chr("CodigoEmpreiteiro_Trans", 6),
             datetime("Dat_Trans"),
             chr("Placa_Trans", 7).mask(kPlateMask),
             chr("Nro_NF_Avulsa", 10),
             datetime("Dat_nf_avulsa"),
             flt("Qtd_m3_Trans").display("0.00").editFormat("#,###,##0.00"),
             flt("Nro_selo"),
             chr("Nro_projeto", 20),
             chr("Cidade_Destino", 40),
             chr("Est_Destino", 2),
             chr("Nro_Carvoaria", 20),
             datetime("Dat_receb"),
             chr("Nro_Nfe", 10),
             datetime("Dat_nfe"),
             flt("Qtd_m3_receb").display("0.00").editFormat("#,###,##0.00"),
             flt("Vlr_unit_receb").display("0.00").editFormat("#,###,##0.00"),
             flt("Vlr_tot_receb").display("0.00").editFormat("#,###,##0.00"),
             flt("Qtd_peso_receb").display("0.00").editFormat("#,###,##0.00"),
             chr("Unidade", 3),
             flt("vlr_Bonus_motorista").display("0.00").editFormat("#,###,##0.00"),
             flt("Per_desconto_motorista").display("0.00").editFormat("#,###,##0.00"),
             flt("Vlr_frete").display("0.00").editFormat("#,###,##0.00"),
             flt("Vlr_desconto_empreiteiro").display("0.00").editFormat("#,###,##0.00"),
             flt("Vlr_empreiteiro").display("0.00").editFormat("#,###,##0.00"),
             chr("obs", 253),
         },
         {index("romaneio_nro_entrada_fato", {"Nro_entrada", "Fato"})}},

        {"guia",
         {
             str("COD_UF", 2).notNull().caption("Codigo da UF"),
             integer("NRO_GUIA").notNull(),
             flt("LOTE"),
             str("STATUS", 20),
             str("NOM_MOTORISTA", 40).caption("Nome do motorista"),
             datetime("DAT_ENT_MOTORISTA").mask(kDateMask),
             datetime("DAT_DEVOLUCAO_IEF").mask(kDateMask),
             datetime("DAT_CANCEL"),
             chr("Tipo_Autorizacao", 15),
             chr("Nro_Autorizacao", 15),
             chr("Nom_Municipio", 30),
             chr("Nro_GCA_GC", 15),
             chr("Serie_GCA_GC", 5),
             chr("Essencia_GCA_GC", 20),
             chr("Tipo_Doc_Transporte", 15),
             chr("Orgao_Expedidor", 15),
         },
         // Invoices name a guide by its number alone.
         {unique("guia_cod_uf_nro_guia", {"COD_UF", "NRO_GUIA"}), index("guia_nro_guia", {"NRO_GUIA"}),
          index("guia_lote", {"LOTE"}), index("guia_status", {"STATUS"})}},

        {"gca",
         {
             integer("Num_ini"),
             integer("Num_fim"),
             str("Estado", 2),
             datetime("Entrega").mask(kDateMask),
             datetime("Vencto").mask(kDateMask),
             integer("Lote").req(),
             chr("Tipo_Autorizacao", 15),
             chr("Nom_Municipio", 30),
             chr("Nro_GCA_GC", 15),
             chr("Tipo_Doc_Transporte", 15),
             chr("Orgao_Expedidor", 15),
             chr("Nro_Autorizacao", 15),
             chr("Serie_GCA_GC", 5),
             chr("Essencia_GCA_GC", 20),
         },
         {index("gca_lote", {"Lote"})}},
    };
}

} // namespace

// Linear search, case-insensitive because the names keep their mixed case (Nom_cotista,
// NRO_ENTRADA). It returns the first match as a pointer into columns, valid as long as this
// TableDef lives, or nullptr when no column has the name.
const ColumnDef* TableDef::column(const QString& name) const {
    for (const ColumnDef& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// The most significant digits a typed number may have. Integer gets 10, enough for every 32-bit
// int up to 2147483647. Float and Money get double's digits10, which is 15 for IEEE 754 doubles.
// Zero means the type has no digit limit, and numberTextFits then accepts any text.
int numberPrecision(ColumnType type) {
    switch (type) {
    case ColumnType::Integer:
        return 10;
    case ColumnType::Float:
    case ColumnType::Money:
        return std::numeric_limits<double>::digits10;
    default:
        return 0;
    }
}

// Tells whether text, as typed in the field, fits the column without requiring it to be a complete
// number. It counts significant digits against numberPrecision, with ',' as decimal separator and
// every non-digit (thousands dots, signs, spaces) ignored. Only integers of exactly ten digits and
// floats with an exponent are then also compared by value.
bool numberTextFits(const ColumnDef& column, const QString& text) {
    const int precision = numberPrecision(column.type);
    if (precision == 0) return true;
    // The exponent starts at the first e or E, and its digits are left out of the count, so
    // "1,5e3" counts only 1 and 5.
    const qsizetype exponent = text.indexOf(QRegularExpression(QStringLiteral("[eE]")));
    const QString mantissa = exponent < 0 ? text : text.left(exponent);
    // Only the first comma splits whole from fraction; digits after any later comma still count as
    // fraction.
    const qsizetype comma = mantissa.indexOf(QLatin1Char(','));
    const auto digitsOf = [](QStringView part) {
        QString digits;
        for (QChar c : part)
            if (c.isDigit()) digits += c;
        return digits;
    };
    QString whole = digitsOf(comma < 0 ? QStringView(mantissa) : QStringView(mantissa).left(comma));
    QString fraction = comma < 0 ? QString() : digitsOf(QStringView(mantissa).mid(comma + 1));
    // Zeros before the first digit and after the last decimal one hold no precision.
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // Leading fraction zeros are dropped only when nothing is left before the comma. "0,00120"
    // leaves whole empty and fraction "0012", trimmed to "12", two digits. "1,0012" keeps all four
    // fraction digits behind the 1, five digits in all.
    if (whole.isEmpty())
        while (fraction.startsWith(QLatin1Char('0')))
            fraction.remove(0, 1);
    // Fraction digits count against Integer too. "123,45" has five digits and fits, while
    // "12345678,901" has eleven, so it is refused as Integer but fits Float.
    if (whole.size() + fraction.size() > precision) return false;
    if (column.type == ColumnType::Integer) {
        // Below ten whole digits an int cannot overflow. At exactly ten the value itself is
        // compared, and more than ten was already refused above.
        if (whole.size() < precision) return true;
        // A leading minus allows one more than the positive maximum: "-2147483648" gives whole
        // 2147483648 against a limit of 2147483648 and fits, while "2147483648" exceeds 2147483647
        // and does not. Ten digits always fit in qlonglong, so toLongLong cannot overflow here.
        const qlonglong limit = text.trimmed().startsWith(QLatin1Char('-'))
                                    ? -qlonglong(std::numeric_limits<int>::min())
                                    : std::numeric_limits<int>::max();
        return whole.toLongLong() <= limit;
    }
    // A float without an exponent fits once its digit count does.
    if (exponent < 0) return true;
    // With an exponent, the value itself must stay within what is shown without one.
    try {
        // Catches text with few digits but a large exponent. It passed the digit count above, yet
        // it is refused when its magnitude reaches 10 to the power precision (10^15 for an IEEE
        // double).
        return std::abs(common::toFloat(text)) < std::pow(10.0, precision);
    } catch (const common::ConversionError&) {
        return true; // not a number yet: the field says so when left
    }
}

// The same case-insensitive first-match search over tables. The pointer stays valid while this
// Schema lives, which for companySchema is the whole run.
const TableDef* Schema::table(const QString& name) const {
    for (const TableDef& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// A function-local static, built on the first call from the reference tables followed by the
// movement tables, under the name "empresa"; C++ runs that initialization once, even across
// threads. Every later call returns the same object, so pointers from table() and
// TableDef::column() stay valid until the program ends.
const Schema& companySchema() {
    static const Schema schema{"empresa", referenceTables() + movementTables()};
    return schema;
}

// Reference tables come first in this list, then movement tables, each group in the order written
// above.
const QList<TableDef>& schemaTables() {
    return companySchema().tables;
}

// Returns nullptr when no table has the name. The match ignores case, so "naturezas" finds the
// table declared as "Naturezas".
const TableDef* findTable(const QString& name) {
    return companySchema().table(name);
}

} // namespace brasalis::data
