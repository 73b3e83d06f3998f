#pragma once
// One row of the invoice row set (an nfe row with its entry) as the interchange writers read it.
#include <QDate>
#include <QString>
#include <QVariant>
#include <array>

namespace brasalis::nfe {

enum class Col {
    NRO_ENTRADA,
    FATO,
    NRO_NFE,
    DAT_NFE,
    NRO_SELO,
    NRO_GUIA,
    QTD_M3,
    VLR_M3,
    VLR_INSS,
    VLR_ICMS,
    VR_BASE_IOCMS,
    VLR_TOTAL,
    VLR_FRETE,
    DATA_VENCTO,
    CFOP,
    OBS1,
    OBS2,
    OBS3,
    OBS4,
    OBS5,
    DES_CLASSE,
    NRO_PLACA,
    NOM_MOTORISTA,
    END_MOTORISTA,
    NUN_MOTORISTA,
    UF_MOTORISTA,
    CGCCPF_MOTORISTA,
    INC_EST_MOTORISTA,
    NRO_NF_AVULSA,
    DAT_NF_AVULSA,
    QTD_M3_AVULSA,
    VLR_NF_AVULSA,
    QTD_KG_BRUTO,
    PER_UMIDADE,
    QTD_KG_M3,
    CIC_PRODUTOR,
    NOM_PRODUTOR,
    END_PRODUTOR,
    END_NUM_PRODUTOR,
    END_COMPLEMENTO_PRODUTOR,
    END_PRODUTOR_BAIRRO,
    NOM_MUNIC_PRODUTOR,
    CEP_PRODUTOR,
    COD_UF_PRODUTOR,
    END_PAIS_PRODUTOR,
    END_PAIS_COD_PRODUTOR,
    TIPO_PESS_PRODUTOR,
    INSC_EST_PRODUTOR,
    COD_AUT_DESMATE,
    ENT_NUM_COTA,
    VLR_CARGA,
    QTD_KG_CARGA,
    COD_PRODUTO,
    FRETE_C_F,
    COD_MUNICIPIO,
    Count
};

struct InvoiceRow {
    std::array<QVariant, size_t(Col::Count)> values;

    const QVariant& value(Col c) const { return values[size_t(c)]; }
    // Text without trailing blanks (fixed-length columns come padded from some servers).
    QString text(Col c) const;
    double number(Col c) const { return value(c).toDouble(); }
    qint64 integer(Col c) const { return value(c).toLongLong(); }
    QDate date(Col c) const;
    // A number as its plain decimal text ("12", "12,5"), empty when null.
    QString plain(Col c) const;
};

// The select list of the row set, in the order of Col; tables are aliased NFE and ENT_CARVAO.
QString invoiceRowColumns();

} // namespace brasalis::nfe
