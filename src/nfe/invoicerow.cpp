/*
 * Reads typed values out of one joined row whose columns follow the Col enum, in the order of the
 * select list invoiceRowColumns returns. The accessors even out what servers hand back: trailing
 * padding, database date-time values, and numbers that may arrive as text.
 */
#include "nfe/invoicerow.h"

#include "common/displaymask.h"
#include "data/database.h"

namespace brasalis::nfe {

QString InvoiceRow::text(Col c) const {
    QString t = value(c).toString();
    // Only trailing whitespace is cut, so leading blanks survive: "  AB  " gives "  AB".
    qsizetype end = t.size();
    while (end > 0 && t.at(end - 1).isSpace())
        --end;
    t.truncate(end);
    return t;
}

QDate InvoiceRow::date(Col c) const {
    return data::fromDbDateTime(value(c)).date();
}

QString InvoiceRow::plain(Col c) const {
    const QVariant& v = value(c);
    if (v.isNull()) return {};
    bool ok = false;
    const double x = v.toDouble(&ok);
    // A value that does not convert to a number comes back as its trimmed text.
    if (!ok) return v.toString().trimmed();
    return common::formatFloat(x);
}

QString invoiceRowColumns() {
    // One expression per Col, in order.
    static const QString columns = QStringLiteral(
        "NFE.Nro_entrada, NFE.Fato, NFE.Nro_nfe, NFE.Dat_nfe, NFE.Nro_selo, NFE.Nro_guia, NFE.Qtd_m3, "
        "NFE.Vlr_m3, NFE.Vlr_inss, NFE.Vlr_icms, NFE.Vr_base_iocms, NFE.Vlr_total, NFE.Vlr_frete, "
        "NFE.Data_Vencto, NFE.CFOP, NFE.Obs1, NFE.Obs2, NFE.Obs3, NFE.Obs4, NFE.Obs5, "
        "ENT_CARVAO.DES_CLASSE, ENT_CARVAO.NRO_PLACA, ENT_CARVAO.NOM_MOTORISTA, ENT_CARVAO.END_MOTORISTA, "
        "ENT_CARVAO.NUN_MOTORISTA, ENT_CARVAO.UF_MOTORISTA, ENT_CARVAO.CGCCPF_MOTORISTA, "
        "ENT_CARVAO.INC_EST_MOTORISTA, ENT_CARVAO.NRO_NF_AVULSA, ENT_CARVAO.Dat_nf_avulsa, "
        "ENT_CARVAO.QTD_M3_AVULSA, ENT_CARVAO.VLR_NF_AVULSA, ENT_CARVAO.QTD_KG_BRUTO, "
        "ENT_CARVAO.PER_UMIDADE, "
        "ENT_CARVAO.Qtd_kg_m3, ENT_CARVAO.CIC_PRODUTOR, ENT_CARVAO.Nom_produtor, ENT_CARVAO.End_produtor, "
        "ENT_CARVAO.END_NUM_PRODUTOR, ENT_CARVAO.END_COMPLEMENTO_PRODUTOR, ENT_CARVAO.End_produtor_bairro, "
        "ENT_CARVAO.Nom_munic_produtor, ENT_CARVAO.CEP_produtor, ENT_CARVAO.Cod_uf_produtor, "
        "ENT_CARVAO.END_PAIS_PRODUTOR, ENT_CARVAO.END_PAIS_COD_PRODUTOR, ENT_CARVAO.TIPO_PESS_PRODUTOR, "
        "ENT_CARVAO.INSC_EST_PRODUTOR, ENT_CARVAO.Cod_aut_desmate, ENT_CARVAO.Num_cota, "
        "ENT_CARVAO.Vlr_carga, "
        "ENT_CARVAO.QTD_KG_CARGA, ENT_CARVAO.cod_Produto, ENT_CARVAO.FRETE_C_F, "
        "(SELECT MIN(MUNICIPIO.COD_MUNICIPIO) FROM municipio MUNICIPIO "
        "WHERE MUNICIPIO.COD_UF = ENT_CARVAO.Cod_uf_produtor "
        "AND MUNICIPIO.NOM_MUNICIPIO = ENT_CARVAO.Nom_munic_produtor)");
    return columns;
}

} // namespace brasalis::nfe
