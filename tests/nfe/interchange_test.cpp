// The six interchange files of invoices read from a real company database, on every backend.
#include "nfefixture.h"
#include "support/printers.h"

#include "common/error.h"
#include "support/builders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brasalis::test {
namespace {

// Each backend gets one company. run() writes the files of the selected rows and reads them back
// as a map from file name to its records, and result keeps the key and invoice count that
// movement() needs.
class NfeFiles : public ::testing::TestWithParam<std::string> {
  protected:
    NfeFiles() : t(GetParam(), Setup::TablesOnly) { insertCompany(t.db()); }

    // Writes the files of the selected rows and reads them back.
    QMap<QString, QStringList> run(const QString& conditions = {}, const QVariantList& values = {},
                                   const nfe::NfeSettings& settings = fixtureSettings(),
                                   bool complementary = false) {
        // The conditions and their values filter the rows, and complementary marks the run as
        // complementary invoices.
        nfe::Tdmnfe module(t.db(), settings);
        result = module.writeFiles({conditions, values, complementary}, out.path());
        return readFiles(out.path());
    }
    // Returns the line-th record of the movement file, or an empty string when the file or the
    // line is absent.
    QString movement(const QMap<QString, QStringList>& files, int line = 0) const {
        return files.value("mv" + result.key.trimmed()).value(line);
    }

    TestDatabase t;
    QTemporaryDir out;
    nfe::RunResult result;
};

// Writes one invoice chosen by series and number and checks that exactly six files named after its
// key exist. Each file is then compared byte for byte with its reviewed copy; with
// BRASALIS_UPDATE_GOLDEN set, the copies are rewritten instead and nothing is compared.
TEST_P(NfeFiles, OneInvoiceMatchesTheReviewedFiles) {
    insertTruckload(t.db(), 1207, "EF", 4521);
    const QString key = nfe::writeInvoiceFiles(t.db(), fixtureSettings(), {"1", 4521}, out.path());
    EXPECT_EQ(key, "CE011004521 ");
    const QStringList names = {"mvCE011004521",         "mvitensCE011004521", "mvimpostosCE011004521",
                               "mvdeducoesCE011004521", "mvfinCE011004521",   "mvloteCE011004521"};
    QStringList sorted = names;
    sorted.sort();
    // Comparing the whole sorted listing also fails on any extra file.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), sorted);
    for (const QString& name : names) {
        QFile written(QDir(out.path()).filePath(name));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = written.readAll();
        QFile golden(QStringLiteral(BRASALIS_NFE_GOLDEN_DIR "/") + name);
        if (qEnvironmentVariableIsSet("BRASALIS_UPDATE_GOLDEN")) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
            golden.write(bytes);
            continue;
        }
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(bytes, golden.readAll()) << name.toStdString();
    }
}

TEST_P(NfeFiles, RecordsHaveTheirWidthsAndCrLfEndings) {
    // A producer of type "J" gets four tax records, where the default producer in
    // PersonsHaveTwoTaxRecordsCompaniesFour gets two; mvlote is written but holds no record.
    insertTruckload(t.db(), 1207, "EF", 4521, {{"TIPO_PESS_PRODUTOR", "J"}});
    const auto files = run();
    const QString key = "CE011004521";
    const struct {
        const char* prefix;
        int records;
        int width;
    } expected[] = {{"mv", 1, 7072},       {"mvitens", 1, 473}, {"mvimpostos", 4, 242},
                    {"mvdeducoes", 1, 34}, {"mvfin", 1, 55},    {"mvlote", 0, 0}};
    for (const auto& e : expected) {
        const QStringList lines = files.value(e.prefix + key);
        ASSERT_EQ(lines.size(), e.records) << e.prefix;
        for (const QString& l : lines)
            EXPECT_EQ(l.size(), e.width) << e.prefix;
    }
    // The twelve-character key, with its trailing blank, sits at position 65 of the movement
    // record.
    EXPECT_EQ(field(movement(files), 65, 12), "CE011004521 ");
    EXPECT_EQ(field(movement(files), 1, 4), "EMPR");
}

TEST_P(NfeFiles, BlankSeriesGivesTheKeyWithoutItsCharacter) {
    insertTruckload(t.db(), 1207, "EF", 4521, {}, {{"Serie", QVariant()}});
    nfe::NfeSettings settings = fixtureSettings();
    settings.serie = "  "; // a blank setting is held as two spaces
    // An empty series text selects the invoice whose Serie is null. In the record, the shorter key
    // gets two trailing blanks and the four-character series field is blank.
    const QString key = nfe::writeInvoiceFiles(t.db(), settings, {"", 4521}, out.path());
    EXPECT_EQ(key, "CE01004521 ");
    const QString mv = readFiles(out.path()).value("mvCE01004521").value(0);
    EXPECT_EQ(field(mv, 65, 12), "CE01004521  ");
    EXPECT_EQ(field(mv, 90, 4), "    ");
}

// Values of the movement, items and taxes records that depend on the invoice's own columns.
TEST_P(NfeFiles, FieldsFollowTheInvoice) {
    // Each case stores one truckload with its own number, overrides the entry and invoice columns
    // it names, and checks the listed fields. A file's records are joined, so position 23 + 242
    // reaches the second tax record.
    struct Case {
        const char* name;
        QVariantMap entry, invoice;
        bool complementary;
        QList<std::tuple<const char*, int, int, QString>> fields; // file, position, width, text
    };
    const QString obs = "Carga conferida na balanca Lote unico   ";
    const QString deferred = "ICMS DIFERIDO CONF. ART. 148, DO ANEXO IX, DECRETO 43080/02.";
    // Worked numbers: with base 2000 and ICMS 360 the rate is 360/2000 = 18 %, written "00180000".
    // With base 4000 and ICMS 480 it is 12 %. A 12345678901234.0 total keeps its leftmost 13
    // integer digits, then "00". The complement's 80,00 at 2,30 % gives R$ 1,84.
    const QList<Case> cases = {
        {"volume zero",
         {},
         {{"Qtd_m3", 0.0}, {"Vlr_m3", 250.0}, {"Vlr_total", 250.0}},
         false,
         {{"mv", 193, 15, "000000000025000"},
          {"mv", 1850, 15, "000000000001000"},
          {"mv", 411, obs.size(), obs},
          {"mvitens", 306, 15, "000000000000001"},
          {"mvimpostos", 23 + 242, 15, "000000000025000"}}}, // IPI base: the operation value is Vlr_m3
        {"volume of a truckload",
         {},
         {},
         false,
         {{"mv", 193, 15, "000000000378000"},
          {"mv", 1850, 15, "000000000031000"}, // whole cubic metres only
          {"mv", 223, 6, "2101  "},
          {"mv", 229, 23, "COMPRA P/INDUSTRIALIZAC"},
          {"mvitens", 306, 15, "000003150000000"},
          {"mvitens", 51, 40, "Carvao vegetal - Eucalipto              "}}},
        {"complementary invoice",
         {},
         {{"Qtd_m3", 0.0}, {"Vlr_m3", 80.0}, {"Vlr_total", 80.0}, {"Vlr_inss", 1.84}},
         true,
         {{"mv", 229, 23, "NOTA COMPLEMENTAR      "},
          {"mv", 1850, 15, "000000000000000"},
          {"mv", 1865, 60, QString(60, ' ')},
          {"mv", 2073, 34, "SEGURIDADE SOCIAL: 2,30% - R$ 1,84"},
          // the entry's driver, plate and weights stay on the entry's own invoice
          {"mv", 1588, 60, QString(60, ' ')},
          {"mv", 1648, 8, QString(8, ' ')},
          {"mv", 1818, 16, QString(16, '0')},
          {"mvitens", 51, 40, "NOTA FISCAL COMPLEMENTAR                "},
          {"mvitens", 336, 15, "000000000008000"}, // the complement's amount as the load value
          {"mvitens", 385, 15, QString(15, '0')}}},
        {"CFOP 1.101 of an entry",
         {},
         {{"CFOP", "1.101"}},
         false,
         {{"mv", 411, deferred.size() + 1, deferred + " "},
          {"mvimpostos", 19, 4, "ICMS"},
          {"mvimpostos", 23, 53, QString(53, '0')},
          {"mvimpostos", 76, 4, "051 "}}},
        {"CFOP 1.101 with volume zero appends the observations",
         {},
         {{"CFOP", "1.101"}, {"Qtd_m3", 0.0}},
         false,
         {{"mv", 411, deferred.size() + 1 + obs.size(), deferred + " " + obs}}},
        {"no ICMS and no base",
         {},
         {{"CFOP", "2.101"}},
         false,
         {{"mvimpostos", 23, 53, QString(53, '0')}, {"mvimpostos", 76, 4, "041 "}}},
        {"base below the operation value (step b)",
         {},
         {{"Vr_base_iocms", 2000.0}, {"Vlr_icms", 360.0}},
         false,
         {{"mvimpostos", 23, 15, "000000000200000"},
          {"mvimpostos", 38, 15, "000000000036000"},
          {"mvimpostos", 53, 8, "00180000"},
          {"mvimpostos", 61, 15, "000004708995000"}, // 1780*100/3780 rounded at the fifth decimal
          {"mvimpostos", 76, 4, "000 "},
          {"mvimpostos", 83, 15, "000178000000000"}}},
        {"loose invoice above the base (step a, then d for a zero total)",
         {{"VLR_NF_AVULSA", 5000.0}},
         {{"Vr_base_iocms", 4000.0}, {"Vlr_icms", 480.0}, {"Vlr_total", 0.0}},
         false,
         {{"mvimpostos", 23, 15, "000000000400000"},
          {"mvimpostos", 53, 8, "00120000"},
          {"mvimpostos", 61, 15, QString(15, '0')},
          {"mvimpostos", 76, 4, "000 "}}},
        {"a zero total undoes the reduction of step b (step d)",
         {},
         {{"Vr_base_iocms", 2000.0}, {"Vlr_icms", 360.0}, {"Vlr_total", 0.0}},
         false,
         {{"mvimpostos", 23, 15, "000000000200000"},
          {"mvimpostos", 53, 8, "00180000"},
          {"mvimpostos", 61, 15, QString(15, '0')},
          {"mvimpostos", 83, 15, QString(15, '0')}}},
        {"freight paid by the producer",
         {{"FRETE_C_F", "F"}},
         {{"Vlr_frete", 450.5}},
         false,
         {{"mv", 1787, 16, "T000000000045050"}}},
        {"long integer part keeps its leftmost digits",
         {},
         {{"Vlr_total", 12345678901234.0}},
         false,
         {{"mv", 178, 15, "123456789012300"}}},
        {"zero due date falls back to the issue date",
         {},
         {{"Data_Vencto", QVariant()}},
         false,
         {{"mvfin", 33, 8, "05032024"}}},
    };
    // Starts at 100 and rises per case, so each case writes under a new key.
    int nro = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing both tables makes the empty selection below pick this case's invoice only.
        data::exec(t.db(), "DELETE FROM nfe");
        data::exec(t.db(), "DELETE FROM ent_carvao");
        ++nro;
        insertTruckload(t.db(), nro, "EF", nro, c.entry, c.invoice);
        QTemporaryDir dir;
        nfe::Tdmnfe module(t.db(), fixtureSettings());
        const nfe::RunResult r = module.writeFiles({"", {}, c.complementary}, dir.path());
        const auto files = readFiles(dir.path());
        for (const auto& [file, pos, width, text] : c.fields) {
            // Joining lets a position past one record's width address the next record of the same
            // file.
            const QString record = files.value(QString(file) + r.key.trimmed()).join("");
            EXPECT_EQ(field(record, pos, width), text) << file << " at " << pos;
        }
    }
}

TEST_P(NfeFiles, ComplementaryInformationOfAnEntry) {
    insertTruckload(t.db(), 1207, "EF", 4521);
    const auto files = run();
    // The informative text begins after offset 2072. Its last part shows 2,30 % of the 3.780,00
    // load as R$ 86,94.
    EXPECT_EQ(movement(files).mid(2072).trimmed(),
              "No. ENTRADA: 1207 - AUT. DESMATE: AUT-2024/77 - GUIA: 700123 - SELO: 5531 - NFPR.: 998877 DE "
              "04/03/2024 - 31,50 m3 VR.: 3.780,00 - COTA: 12 - UMIDADE: 6,25 - DENSIDADE:333,33 KG/M3 - "
              "SEGURIDADE SOCIAL: 2,30% - R$ 86,94");
}

// The pre-printed model "Quintaro" carries its legal notes on sales and its observations on CFOP 1.101.
TEST_P(NfeFiles, QuintaroNotesOfASale) {
    // Only this test switches the company's pre-printed model.
    data::exec(t.db(), "UPDATE parametro SET Modelo_NF = ?", {"Quintaro"});
    const QString note =
        "ICMS DIFERIDO CONF.ART.148 DO ANEXO IX DO RICMS/02. AUTORIZACAO P/ UTILIZACAO DE No. DO CNPJ UNICO "
        "PARA "
        "PRs REGIME ESPECIAL/PTA No.16.000152095-86. NFPR EMITIDA NOS TERMOS DO REGIME ESPECIAL  PTA "
        "No 16.000166098-63ICMS S/ FRETE DIFERIDO CONF. ART.VII PARAG. UNICO DO DEC. 43.080/2002. VALOR DE "
        "PRESTACAO DE SERVICO CONF. ART. ";
    // fiscal is the 180 characters at position 411, and info the text from position 2073. With
    // freight the note ends in the freight amount R$ 450,50. Without freight it ends in "R$." and
    // a certification text, and the CFOP 1.101 case also carries the observations in both fields.
    const struct {
        const char* name;
        QVariantMap invoice;
        QString fiscal, info;
    } cases[] = {
        {"freight charged",
         {{"CFOP", "5.101"}, {"Vlr_frete", 450.5}},
         "",
         note + "16 INSISO III DO  DEC. 43.080/2002 R$ 450,50 "},
        {"no freight, CFOP 1.101: the observations",
         {{"CFOP", "1.101"}},
         "Carga conferida na balanca Lote unico   ",
         note +
             "16 INSISO III DO  DEC. 43.080/2002 R$.CERTIFICAMOS QUE OS PRODUTOS ESTAO ADEQUADAMENTE "
             "ACONDICIONADOS PARA SUPORTAR OS RISCOS NORMAIS DE CARREGAMENTO, DESCARREGAMENTO E TRANSPORTE. "
             "DEC. 96044 ART.22  Carga conferida na balanca Lote unico   "},
    };
    int nro = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::exec(t.db(), "DELETE FROM nfe");
        data::exec(t.db(), "DELETE FROM ent_carvao");
        ++nro;
        insertTruckload(t.db(), nro, "SC", nro, {}, c.invoice);
        QTemporaryDir dir;
        nfe::Tdmnfe module(t.db(), fixtureSettings());
        const nfe::RunResult r = module.writeFiles({}, dir.path());
        const QString mv = readFiles(dir.path()).value("mv" + r.key.trimmed()).value(0);
        EXPECT_EQ(field(mv, 411, 180).trimmed(), c.fiscal.trimmed());
        EXPECT_EQ(field(mv, 2073, 5000).trimmed(), c.info.trimmed());
    }
}

TEST_P(NfeFiles, PersonsHaveTwoTaxRecordsCompaniesFour) {
    // Both invoices land in one tax file named after the first key: the person's invoice 10 gives
    // ICMS and IPI, and the company's invoice 11 gives ICMS, IPI, PIS and COFINS.
    insertTruckload(t.db(), 1, "EF", 10);
    insertTruckload(t.db(), 2, "EF", 11, {{"TIPO_PESS_PRODUTOR", "J"}, {"CIC_PRODUTOR", "11222333000181"}},
                    {{"Vlr_inss", 0.0}});
    const auto files = run();
    const QStringList taxes = files.value("mvimpostosCE011000010");
    ASSERT_EQ(taxes.size(), 6);
    QStringList kinds;
    for (const QString& r : taxes)
        kinds << field(r, 1, 22);
    EXPECT_EQ(kinds,
              QStringList({"CE011000010 000001ICMS", "CE011000010 000001IPI ", "CE011000011 000001ICMS",
                           "CE011000011 000001IPI ", "CE011000011 000001PIS ", "CE011000011 000001COF "}));
    // PIS 1,65 % and COFINS 7,6 % of 3.780,00.
    EXPECT_EQ(field(taxes[4], 23, 38), "00000000037800000000000000623700016500");
    // COFINS value 28728 (287.28), then the rate 7.6 written as "00076000".
    EXPECT_EQ(field(taxes[5], 38, 23), "00000000002872800076000");
    // Only the person's invoice has social security withheld.
    EXPECT_EQ(files.value("mvdeducoesCE011000010"), QStringList({"CE011000010 PREV  000000000008694-"}));
}

// The first selected invoice is a sale, so the run key starts with "CS" and the second invoice,
// stored as EF, is written as an SC sale with key CS011000011. The financial file exists but holds
// no record.
TEST_P(NfeFiles, ASelectionStartingWithASaleIsWrittenAsSales) {
    insertTruckload(t.db(), 1, "SC", 10, {}, {{"CFOP", "5.101"}});
    insertTruckload(t.db(), 2, "EF", 11);
    const auto files = run();
    EXPECT_EQ(result.key, "CS011000010 ");
    EXPECT_EQ(result.invoices, 2);
    EXPECT_TRUE(files.contains("mvfinCS011000010"));
    EXPECT_TRUE(files.value("mvfinCS011000010").isEmpty());
    EXPECT_EQ(field(files.value("mvitensCS011000010").value(1), 468, 6), "VEND01");
    EXPECT_EQ(field(movement(files, 1), 80, 4), "SC  ");
    EXPECT_EQ(field(movement(files, 1), 65, 12), "CS011000011 ");
}

TEST_P(NfeFiles, AMissingFolderIsCreatedAnUnwritableOneReported) {
    insertTruckload(t.db(), 1207, "EF", 4521);
    // A folder two levels deep that does not exist yet is created before the six files are
    // written.
    const QString nested = out.filePath("nfe/Entrada");
    nfe::writeInvoiceFiles(t.db(), fixtureSettings(), {"1", 4521}, nested);
    EXPECT_EQ(QDir(nested).entryList(QDir::Files).size(), 6);

    // A plain file sits where a folder of the path must go, so that folder cannot be made; the
    // error names the path with native separators.
    QFile blocker(out.filePath("arquivo"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = out.filePath("arquivo/Entrada");
    try {
        nfe::writeInvoiceFiles(t.db(), fixtureSettings(), {"1", 4521}, impossible);
        FAIL() << "no error";
    } catch (const common::Error& e) {
        EXPECT_EQ(e.message(),
                  "Não foi possível criar a pasta " + QDir::toNativeSeparators(impossible) + ".");
    }
}

TEST_P(NfeFiles, StepsAreToldInOrder) {
    insertTruckload(t.db(), 1207, "EF", 4521);
    QStringList steps;
    // The overload takes an operation code and a callback that is told each of the six steps,
    // numbered 1 to 6.
    nfe::writeInvoiceFiles(
        t.db(), fixtureSettings(), {"1", 4521}, out.path(), "PR",
        [&](int step, const QString& text) { steps << QString::number(step) + " " + text; });
    EXPECT_EQ(steps, QStringList({"1 Gerando arquivo de movimentação!", "2 Gerando arquivo de itens!",
                                  "3 Gerando arquivo de impostos!", "4 Gerando arquivo de deduções!",
                                  "5 Gerando arquivo financeiros!", "6 Gerando arquivo financeiros!"}));
}

TEST_P(NfeFiles, AnInvoiceNotFoundIsReportedAndWritesNothing) {
    try {
        // The message names both the number and the series, and the output folder stays without
        // files.
        nfe::writeInvoiceFiles(t.db(), fixtureSettings(), {"1", 999}, out.path());
        FAIL() << "no error";
    } catch (const common::Error& e) {
        EXPECT_EQ(e.message(),
                  "A nota fiscal 999 da série 1 não foi encontrada; os arquivos da NFe não foram gerados.");
    }
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

// Stored texts with line breaks, tabs, printer commands or NUL (PostgreSQL holds no NUL in a text) still
// give one record per line, each of its width, with a blank for every control character.
TEST_P(NfeFiles, ControlCharactersInStoredTextsBecomeBlanks) {
    // On PostgreSQL the NUL is replaced by a blank, so the expected records are the same on both
    // backends.
    const QString nul = GetParam() == kSqlite ? QString(QChar(0)) : QString(" ");
    const struct {
        const char* column;
        bool entry;
        QString stored;
    } hostile[] = {
        {"Nom_produtor", true, "João\r\nda Silva"},
        {"End_produtor", true, "Rua\n1\r2\t3"},
        {"NOM_MOTORISTA", true, "Zé\x1b@\x0c"},
        {"NRO_PLACA", true, "HMX" + nul + "45\x7f"},
        {"Cod_aut_desmate", true, QString("AUT") + QChar(0x85) + QChar(0x9c) + "77"},
        {"Obs1", false, "Carga\r\nconferida"},
        {"Obs2", false, "Lote\vúnico" + nul},
    };
    // Each hostile text goes into the entry or the invoice column overrides, as its flag says.
    QVariantMap entry, invoice;
    for (const auto& h : hostile)
        (h.entry ? entry : invoice).insert(h.column, h.stored);
    // The company name also gets a CRLF, so texts read from the parameter table are checked as
    // well.
    data::exec(t.db(), "UPDATE parametro SET NOM_EMPRESA = ?", {"Siderúrgica\r\nExemplo"});
    insertTruckload(t.db(), 1207, "EF", 4521, entry, invoice);
    const auto files = run();
    const struct {
        const char* prefix;
        int records;
        int width;
    } expected[] = {{"mv", 1, 7072},       {"mvitens", 1, 473}, {"mvimpostos", 2, 242},
                    {"mvdeducoes", 1, 34}, {"mvfin", 1, 55},    {"mvlote", 0, 0}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.prefix);
        QFile file(QDir(out.path()).filePath(e.prefix + result.key.trimmed()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Raw '\n' and '\r' counts equal to the record count show that only the record terminators
        // break lines, so no stored break splits a record.
        EXPECT_EQ(bytes.count('\n'), e.records);
        EXPECT_EQ(bytes.count('\r'), e.records);
        const QStringList lines = files.value(e.prefix + result.key.trimmed());
        ASSERT_EQ(lines.size(), e.records);
        for (const QString& l : lines) {
            EXPECT_EQ(l.size(), e.width);
            // Rejects C0 controls, DEL and the C1 range U+0080–U+009F.
            for (const QChar c : l)
                EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
                    << "U+" << std::hex << int(c.unicode());
        }
    }
    const QString mv = movement(files);
    // "João\r\nda Silva" becomes "Joao  da Silva": the accent is folded, and CR and LF each become
    // one blank.
    EXPECT_TRUE(mv.contains("Joao  da Silva")) << "folded, the line break blanked";
    EXPECT_TRUE(mv.contains("Siderurgica  Exemplo"));
}

BRASALIS_INSTANTIATE_BACKENDS(NfeFiles);

} // namespace
} // namespace brasalis::test
