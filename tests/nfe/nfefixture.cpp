/*
 * Builds the shared NFe test data: a settings value, the company's parametro row with the rows it
 * refers to, one truckload entry with its invoice, and a reader for the files a run leaves.
 * insertCompany adds the product code CARVAO and both municipalities that the entry built by
 * insertTruckload names, and the interchange fixture calls it before any truckload.
 * insertTruckload builds full column maps, lets the caller's maps override them, and passes them
 * to insertEntry and insertInvoice. readFiles turns each written file into its CR LF lines.
 */
#include "nfefixture.h"

#include "common/textencoding.h"
#include "data/database.h"
#include "support/builders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace brasalis::test {

// Numbers are held as text with comma decimals, as the settings store them, e.g. "1,65" for PIS.
nfe::NfeSettings fixtureSettings() {
    nfe::NfeSettings s;
    s.empresa = QStringLiteral("001");
    s.filial = QStringLiteral("01");
    s.serie = QStringLiteral("1");
    s.condPagto = QStringLiteral("030");
    s.condPagtoNome = QStringLiteral("30 DIAS");
    s.comprador = QStringLiteral("COMP01");
    s.vendedor = QStringLiteral("VEND01");
    s.quadroLF = QStringLiteral("1");
    s.aliquotaPis = QStringLiteral("1,65");
    s.aliquotaCofins = QStringLiteral("7,6");
    // Empty means no back-office source; a test that needs one sets this itself.
    s.dsnNFe = QString(); // no back office unless a test names one
    return s;
}

// The UPDATE has no WHERE, so it sets each row of parametro; on an empty table it changes nothing
// and does not fail. modeloNf defaults to "NFe" through the header.
void insertCompany(const QSqlDatabase& db, const QString& modeloNf) {
    data::exec(
        db,
        "UPDATE parametro SET NOM_EMPRESA = ?, CIC_EMPRESA = ?, INS_ESTADUAL = ?, END_EMPRESA_RUA = ?, "
        "END_EMPRESA_NUMERO = ?, END_EMPRESA_COMPLEMENTO = ?, END_EMPRESA_BAIRRO = ?, "
        "END_EMPRESA_nom_MUNIC = ?, END_CEP = ?, END_EMPRESA_UF = ?, END_EMPRESA_PAIS = ?, "
        "END_EMPRESA_PAIS_COD = ?, END_EMPRESA_TELEFONE = ?, Modelo_NF = ?, NFE = ?",
        {QString("Siderúrgica Exemplo & Cia"), "12345678000195", "0620012340099", "Avenida da Usina", 1500.0,
         "Galpão 2", "Distrito Industrial", "Sete Lagoas", "35700000", "MG", "BRASIL", "1058", "3137771234",
         modeloNf, "Sim"});
    // The municipalities match the company's city here and the producer's city in
    // insertTruckload's entry.
    insertState(db, "MG", "MINAS GERAIS");
    insertMunicipality(db, "MG", "Sete Lagoas", "3167202");
    insertMunicipality(db, "MG", "São João del Rei", "3162500");
    insertRow(db, "produto",
              {{"Codigo", "CARVAO"},
               {"Nome", "Carvão vegetal"},
               {"Gtin", "7890000000017"},
               {"Unidade", "M3"},
               {"NBM", "44029000"},
               {"NBMReduzida", "4402"},
               {"CST", "051"}});
    // The persons' social-security rate 2.3 gives the invoice's Vlr_inss: 3780.00 × 2.3 % = 86.94,
    // and 3780.00 − 86.94 = 3693.06 is its Vlr_total. The reference date lies before the entry's
    // date.
    insertRow(db, "irenda",
              {{"Vlr_desc_dep", 189.59},
               {"Per_base_frete", 40.0},
               {"Per_seg_social_fis", 2.3},
               {"Per_seg_social_jur", 0.0},
               {"Dat_referencia", QDateTime(QDate(2024, 1, 1), QTime(0, 0))}});
}

void insertTruckload(const QSqlDatabase& db, int nroEntrada, const QString& fato, int nroNfe,
                     const QVariantMap& entryExtra, const QVariantMap& invoiceExtra) {
    // The values agree with each other: 18750 − 8250 = 10500 kg of load, 10500 / 31.5 m3 ≈ 333.33
    // kg per m3, and 31.5 × 120.00 = 3780.00 for the load's value.
    QVariantMap entry = {
        {"DAT_ENTRADA", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"DES_CLASSE", "Eucalipto"},
        {"Num_cota", 12.0},
        {"NRO_PLACA", "HMX4521"},
        {"NOM_MOTORISTA", "José Antônio"},
        {"END_MOTORISTA", "Rua das Acácias"},
        {"NUN_MOTORISTA", "Curvelo"},
        {"UF_MOTORISTA", "MG"},
        {"CGCCPF_MOTORISTA", "52998224725"},
        {"INC_EST_MOTORISTA", "ISENTO"},
        {"CIC_PRODUTOR", "11144477735"},
        {"TIPO_PESS_PRODUTOR", "F"},
        {"INSC_EST_PRODUTOR", "0012345670088"},
        {"Nom_produtor", "João da Conceição"},
        {"End_produtor", "Fazenda Boa Esperança"},
        {"END_NUM_PRODUTOR", 0.0},
        {"END_COMPLEMENTO_PRODUTOR", "Zona rural"},
        {"End_produtor_bairro", "Córrego Fundo"},
        {"CEP_produtor", "36300000"},
        {"Cod_uf_produtor", "MG"},
        {"Nom_munic_produtor", "São João del Rei"},
        {"END_PAIS_PRODUTOR", "BRASIL"},
        {"END_PAIS_COD_PRODUTOR", "1058"},
        {"Cod_aut_desmate", "AUT-2024/77"},
        {"NRO_NF_AVULSA", "998877"},
        {"Dat_nf_avulsa", QDateTime(QDate(2024, 3, 4), QTime(0, 0))},
        {"QTD_M3_AVULSA", 31.5},
        {"VLR_NF_AVULSA", 3780.0},
        {"QTD_KG_BRUTO", 18750.0},
        {"QTD_KG_TARA", 8250.0},
        {"QTD_KG_CARGA", 10500.0},
        {"QTD_M3", 31.5},
        {"PER_UMIDADE", 6.25},
        {"Qtd_kg_m3", 333.33},
        {"VLR_M3", 120.0},
        {"Vlr_carga", 3780.0},
        {"cod_Produto", "CARVAO"},
        {"FRETE_C_F", "C"},
    };
    // Extras replace keys of the same spelling and add any other; QVariantMap keys are
    // case-sensitive, so "num_cota" would add a second column beside "Num_cota" rather than
    // replace it.
    for (auto it = entryExtra.begin(); it != entryExtra.end(); ++it)
        entry[it.key()] = it.value();
    insertEntry(db, nroEntrada, fato, entry);
    QVariantMap invoice = {
        {"Serie", "1"},
        {"Dat_nfe", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"Nro_selo", 5531},
        {"Nro_guia", 700123},
        {"Qtd_m3", 31.5},
        {"Vlr_m3", 120.0},
        {"Vlr_tx_florestal", 0.0},
        {"Vlr_icms", 0.0},
        {"Vr_base_iocms", 0.0},
        {"Vlr_inss", 86.94},
        {"Vlr_frete", 0.0},
        {"Vlr_total", 3693.06},
        {"Obs1", "Carga conferida na balança"},
        {"Obs2", "Lote único"},
        {"Num_cota", 12.0},
        {"CFOP", "2.101"},
        {"Data_Vencto", QDateTime(QDate(2024, 4, 4), QTime(0, 0))},
    };
    for (auto it = invoiceExtra.begin(); it != invoiceExtra.end(); ++it)
        invoice[it.key()] = it.value();
    // The invoice is stored under the same entry number and fato as the entry, which ties the two
    // rows together.
    insertInvoice(db, nroEntrada, fato, nroNfe, invoice);
}

// Files that cannot be opened are skipped. Splitting "A\r\nB\r\n" gives "A", "B" and an empty
// piece, which is dropped. An empty file gives no lines, and a file that uses only LF stays one
// line. The names come back sorted by the QMap.
QMap<QString, QStringList> readFiles(const QString& folder) {
    QMap<QString, QStringList> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        QStringList lines = common::decodeText(f.readAll(), common::TextEncoding::Cp1252).split("\r\n");
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        files.insert(name, lines);
    }
    return files;
}

} // namespace brasalis::test
