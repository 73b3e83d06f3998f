// The SIAM file: which entry invoices are accounted for, the exact layout of the two record kinds,
// the file's encoding and line ends, and brasalis-cli siam with its exit statuses.
#include "data/database.h"
#include "data/demo.h"
#include "data/outputfile.h"
#include "environment/siamexport.h"

#include "support/builders.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gmock/gmock.h>
#include <unistd.h>

#include "common/inifile.h"

using namespace brasalis;
using namespace brasalis::test;
using environment::SiamOrder;
using environment::SiamSelection;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);

class SiamExport : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QSqlDatabase db() const { return t.db(); }

    void SetUp() override {
        data::exec(db(), "UPDATE parametro SET NOM_EMPRESA = ?, CIC_EMPRESA = ?",
                   {"CARVAO & GUSA LTDA", "12345678000195"});
    }

    // A registered guide of a state.
    void guide(const QString& uf, int number, const QVariantMap& extra = {}) {
        QVariantMap values{{"COD_UF", uf},
                           {"NRO_GUIA", number},
                           {"Tipo_Autorizacao", "APEF"},
                           {"Nro_Autorizacao", "0045127-A"},
                           {"Nom_Municipio", "Sete Lagoas"},
                           {"Nro_GCA_GC", QString::number(number)},
                           {"Serie_GCA_GC", "C"},
                           {"Tipo_Doc_Transporte", "DOF"},
                           {"Orgao_Expedidor", "IBAMA"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            values[it.key()] = it.value();
        insertRow(db(), "guia", values);
    }

    // A truckload from a producer of a state with its entry invoice carrying a guide.
    void load(int ticket, const QString& producerState, int invoice, int guideNumber, double m3,
              const QDateTime& issued, const QVariantMap& entry = {}, const QString& fato = "EF") {
        QVariantMap values{{"Cod_uf_produtor", producerState},
                           {"DES_CLASSE", "EUCALIPTO"},
                           {"Nom_produtor", "JOSE DA SILVA"},
                           {"CIC_PRODUTOR", "12345678909"},
                           {"NRO_NF_AVULSA", "370"},
                           {"Dat_nf_avulsa", QDateTime(issued.date().addDays(-2), QTime(0, 0))},
                           {"QTD_M3_AVULSA", 12.5},
                           {"NOM_MOTORISTA", "EDSON LUIZ PEREIRA"},
                           {"CGCCPF_MOTORISTA", "76845848807"},
                           {"NRO_PLACA", "BYN7966"},
                           {"UF_PLACA", "MG"},
                           {"nom_Produto", "CARVAO VEGETAL"}};
        for (auto it = entry.begin(); it != entry.end(); ++it)
            values[it.key()] = it.value();
        insertEntry(db(), ticket, fato, values);
        insertInvoice(db(), ticket, fato, invoice,
                      {{"Dat_nfe", issued}, {"Nro_guia", guideNumber}, {"Qtd_m3", m3}});
    }

    QList<int> tickets(const SiamSelection& selection) {
        QList<int> result;
        for (const environment::SiamRow& row : environment::selectSiamRows(db(), selection))
            result << row.value("nro_entrada").toInt();
        return result;
    }
};

QDateTime on(int day, QTime time = QTime(0, 0)) {
    return QDateTime(QDate(2026, 3, day), time);
}

// Each load differs from load 1 in one respect. Load 2's guide is registered for another state,
// load 3 has volume 0, load 5 is issued the day before the period and load 6 has fato "SC". Load
// 7's guide number matches no guide. Load 4 shows the period end is inclusive down to the last
// second.
TEST_P(SiamExport, SelectsEntryInvoicesWithAPositiveVolumeAndAGuideOfTheProducersState) {
    guide("MG", 700001);
    guide("GO", 8001);
    guide("SP", 9001);
    load(1, "MG", 101, 700001, 20, on(1));
    load(2, "MG", 102, 8001, 20, on(2));                     // the guide is registered for Goiás
    load(3, "MG", 103, 700001, 0, on(3));                    // a complementary invoice: no volume
    load(4, "SP", 104, 9001, 15, on(31, QTime(23, 59, 59))); // last second of the period
    load(5, "MG", 105, 700001, 20, on(1).addDays(-1));       // before the period
    load(6, "MG", 106, 700001, 20, on(2), {}, "SC");         // a sale
    load(7, "GO", 107, 777, 20, on(2));                      // a guide nobody registered

    // Only loads 1 and 4 pass every rule, and they come back in default order.
    EXPECT_THAT(tickets({kFrom, kTo}), ElementsAre(1, 4));
}

// By default rows go by state, then by invoice: GO's invoice 103 comes first, then MG's 101 and
// 102. By guide, GO's 8001 comes first, then MG's 700001 (load 2) before 700002 (load 1).
TEST_P(SiamExport, FiltersAreValuesAndOrdersAreByStateFirst) {
    guide("MG", 700002, {{"Tipo_Autorizacao", "DAIA"}});
    guide("MG", 700001);
    guide("GO", 8001);
    load(1, "MG", 101, 700002, 20, on(1));
    load(2, "MG", 102, 700001, 20, on(2), {{"DES_CLASSE", "PAU D'ÓLEO"}});
    load(3, "GO", 103, 8001, 20, on(3));

    // The filters are state, order, class and authorization type, given positionally in
    // SiamSelection. Blanks around the state and the authorization type are trimmed. A quoted
    // value is matched literally, so the injected state selects nothing.
    const struct {
        const char* name;
        SiamSelection selection;
        QList<int> tickets;
    } cases[] = {
        {"by invoice", {kFrom, kTo}, {3, 1, 2}},
        {"by guide", {kFrom, kTo, {}, SiamOrder::Guia}, {3, 2, 1}},
        {"one state", {kFrom, kTo, " GO "}, {3}},
        {"class with a quote", {kFrom, kTo, {}, SiamOrder::Nfe, "PAU D'ÓLEO"}, {2}},
        {"authorization type, trimmed", {kFrom, kTo, {}, SiamOrder::Nfe, {}, " DAIA "}, {1}},
        {"a quote in the state is no SQL", {kFrom, kTo, "MG' OR '1'='1"}, {}},
    };
    // SCOPED_TRACE labels any failure with the case's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tickets(c.selection), c.tickets);
    }
}

// Load 48201 goes under minas-gerais and load 48202 under outros-estados. The expected dates show
// the producer invoice two days before the entry. The volumes show the guide's QTD_M3_AVULSA as
// transported and the invoice's Qtd_m3 as received: 31 against 30 for the SP load.
TEST_P(SiamExport, FileLayoutOfBothRecordKinds) {
    guide("MG", 700001, {{"Nom_Municipio", "Curvelo"}, {"Serie_GCA_GC", "C"}});
    guide("SP", 9001, {{"Tipo_Doc_Transporte", "DOF"}, {"Orgao_Expedidor", "IBAMA/SP"}});
    load(48201, "MG", 101, 700001, 12.5, on(5), {{"DES_CLASSE", "EUCALIPTO"}});
    load(48202, "SP", 102, 9001, 30, on(6),
         {{"CGCCPF_MOTORISTA", "123456789"}, {"NOM_MOTORISTA", "ZE <DO> CAMINHAO"}, {"QTD_M3_AVULSA", 31}});

    // Rows come from the database for the period with no other filter.
    const QList<environment::SiamRow> rows = environment::selectSiamRows(db(), {kFrom, kTo});
    const QStringList lines = environment::siamLines(rows, environment::siamCompany(db()));
    // Leading blanks are part of each line and are compared exactly. The 14-digit company number
    // and the 11-digit driver number come out punctuated, while the 9-digit one is left as stored.
    // The "&" and "<" in names are escaped. The produto and serie values differ from the stored
    // "CARVAO VEGETAL" and "C", so siamLines does not copy those columns.
    const QStringList expected{
        "<?xml version='1.0' encoding=\"iso-8859-1\" ?>",
        "<!DOCTYPE prestacao-contas SYSTEM \"http://www.siam.mg.gov.br/siam/dtd/prestacao-contas.dtd\">",
        " ",
        "<prestacao-contas>",
        "       <minas-gerais>",
        "              <prestacaoMG>",
        "                         <autorizacao-exploracao numero=\"0045127-A\">",
        "                                <tipo-autorizacao>APEF</tipo-autorizacao>",
        "                        </autorizacao-exploracao>",
        "                         <processo numero=\"\" />",
        "                         <municipio nome=\"Curvelo\" />",
        "                         <produto nome=\"CARVÃO\" />",
        "                         <gca numero=\"700001\">",
        "                                 <serie>Y</serie>",
        "                         </gca>",
        "                         <emitente nome=\"CARVAO &amp; GUSA LTDA\">",
        "                                 <documento tipo=\"CNPJ\">12.345.678/0001-95</documento>",
        "                         </emitente>",
        "                         <nota-fiscal>",
        "                                 <produtor numero=\"370\">",
        "                                         <data>03/03/2026</data>",
        "                                 </produtor>",
        "                                 <entrada numero=\"48201\">",
        "                                         <data>05/03/2026</data>",
        "                                 </entrada>",
        "                         </nota-fiscal>",
        "                         <essencia tipo=\"EUCALIPTO\" />",
        "                         <volume>",
        "                                 <transportado> 12,50</transportado>",
        "                                 <recebido> 12,50</recebido>",
        "                         </volume>",
        "                         <motorista nome=\"EDSON LUIZ PEREIRA\">",
        "                                 <documento tipo=\"CPF\">768.458.488-07</documento>",
        "                         </motorista>",
        "                         <placa-caminhao numero=\"BYN7966\" />",
        "                 </prestacaoMG>",
        "         </minas-gerais>",
        "         <outros-estados>",
        "                 <prestacaoOE>",
        "                         <documento-transporte numero=\"9001\">",
        "                                 <tipo>DOF</tipo>",
        "                                 <orgao-expeditor>IBAMA/SP</orgao-expeditor>",
        "                         </documento-transporte>",
        "                         <estado valor=\"SP\" />",
        "                         <emitente nome=\"CARVAO &amp; GUSA LTDA\">",
        "                                 <documento tipo=\"CNPJ\">12.345.678/0001-95</documento>",
        "                         </emitente>",
        "                         <nota-fiscal>",
        "                                 <produtor numero=\"370\">",
        "                                         <data>04/03/2026</data>",
        "                                 </produtor>",
        "                                 <entrada numero=\"48202\">",
        "                                         <data>06/03/2026</data>",
        "                                 </entrada>",
        "                                 </nota-fiscal>",
        "                         <volume>",
        "                         <transportado> 31,00</transportado>",
        "                                 <recebido> 30,00</recebido>",
        "                                 </volume>",
        "                         <motorista nome=\"ZE &lt;DO&gt; CAMINHAO\">",
        "                         <documento tipo=\"CPF\">123456789</documento>",
        "                         </motorista>",
        "                                 <placa-caminhao numero=\"BYN7966\" />",
        "                 </prestacaoOE>",
        "          </outros-estados>",
        "  </prestacao-contas>",
    };
    // ElementsAreArray reports the first line that differs, not just a mismatch.
    EXPECT_THAT(lines, ElementsAreArray(expected));

    // ISO-8859-1 with CR LF, and well-formed although the names hold "&" and "<".
    const QByteArray bytes = environment::siamFileBytes(lines);
    // The "Ã" is the single ISO-8859-1 byte \xC3 rather than two UTF-8 bytes, and the line ends in
    // CR LF.
    EXPECT_TRUE(bytes.contains(QByteArray("<produto nome=\"CARV\xC3O\" />\r\n")));
    // Both counts equal the line count, so every line ends in CR LF, there is no bare LF, and the
    // last line is terminated too.
    EXPECT_EQ(bytes.count("\r\n"), lines.size());
    EXPECT_EQ(bytes.count('\n'), lines.size());
    // The reader decodes by the header's declared encoding, so an unescaped "&" or "<" would set
    // hasError.
    QXmlStreamReader xml(bytes);
    QStringList names;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"emitente")
            names << xml.attributes().value("nome").toString();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Reading "&amp;" back as "&" shows the attribute was escaped once, not twice.
    EXPECT_EQ(names, QStringList({"CARVAO & GUSA LTDA", "CARVAO & GUSA LTDA"}));
}

// Whatever the stored names hold, the file is well-formed and has the lines of plain names: control
// characters are blanks, characters ISO-8859-1 lacks are "?".
TEST_P(SiamExport, StoredTextsNeverBreakTheXml) {
    // Only SQLite stores the NUL character, so other backends store a blank. The expected reading
    // is the same either way, since NUL turns into a blank.
    const QString nul = GetParam() == kSqlite ? QString(QChar(0)) : QString(" ");
    // CR and LF become two blanks, and each C0 control, DEL or C1 character becomes one blank.
    // Markup characters survive as text. There are five "?": one each for Ł, € and U+FFFE and two
    // for the emoji, which is two UTF-16 units.
    const struct {
        QString stored;
        QString read; // as a reader of the file gets it
    } cases[] = {
        {"ZE\r\nDA SILVA", "ZE  DA SILVA"},
        {"A\x01"
         "B\x1b"
         "C\x0c"
         "D\t" +
             nul + "E",
         "A B C D  E"},
        {QString("F") + QChar(0x7f) + QChar(0x85) + QChar(0x9f) + "G", "F   G"},
        {"\"]]></m><x a='1'>&amp;", "\"]]></m><x a='1'>&amp;"},
        {QString("Ł€") + QChar(0xfffe) + QString::fromUcs4(U"\U0001F600"), "?????"}, // outside ISO-8859-1
    };
    guide("MG", 700001);
    guide("SP", 9001);
    load(1, "MG", 101, 700001, 12.5, on(5));
    load(2, "SP", 102, 9001, 30, on(6));
    // These lines, made from plain names, are the baseline each case's line count must match.
    const QStringList plainLines = environment::siamLines(environment::selectSiamRows(db(), {kFrom, kTo}),
                                                          environment::siamCompany(db()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read.toStdString());
        // Each update touches every row, so both loads carry the stored text in the driver, class
        // and producer columns.
        for (const char* column : {"NOM_MOTORISTA", "Des_CLASSE", "Nom_produtor"})
            data::exec(db(), QString("UPDATE ent_carvao SET %1 = ?").arg(column), {c.stored});
        data::exec(db(), "UPDATE parametro SET NOM_EMPRESA = ?", {c.stored});
        const QStringList lines = environment::siamLines(environment::selectSiamRows(db(), {kFrom, kTo}),
                                                         environment::siamCompany(db()));
        // An equal count shows no stored CR or LF split a line.
        EXPECT_EQ(lines.size(), plainLines.size());
        const QByteArray bytes = environment::siamFileBytes(lines);
        // LF and CR counts both equal the line count, so stored line breaks never reach the file
        // raw.
        EXPECT_EQ(bytes.count('\n'), lines.size());
        EXPECT_EQ(bytes.count('\r'), lines.size());
        QXmlStreamReader xml(bytes);
        QStringList drivers, companies;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                if (xml.name() == u"motorista") drivers << xml.attributes().value("nome").toString();
                if (xml.name() == u"emitente") companies << xml.attributes().value("nome").toString();
            }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << "\n" << bytes.toStdString();
        // There are two loads, so each name appears twice: once per record.
        EXPECT_EQ(drivers, QStringList({c.read, c.read}));
        EXPECT_EQ(companies, QStringList({c.read, c.read}));
    }
}

// With no loads, siamLines still writes the XML declaration, DOCTYPE, blank line and root element,
// and no state section.
TEST_P(SiamExport, EmptySelectionGivesHeaderAndTrailerOnly) {
    const QStringList lines = environment::siamLines(environment::selectSiamRows(db(), {kFrom, kTo}),
                                                     environment::siamCompany(db()));
    // This gives five lines: three of header plus the root's opening and closing tags.
    EXPECT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[3], "<prestacao-contas>");
    EXPECT_EQ(lines[4], "  </prestacao-contas>");
}

// Both installation files are made empty and protected. siam.xml is then pointed at each in turn.
// Hard links to either file and a dangling link into the database's "-wal" name are refused with a
// message. A dangling link elsewhere is written through.
TEST(SiamFile, NeverWritesOverTheInstallationsFilesAndKeepsLinks) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Carvao.INI");
    const QString database = dir.filePath("empresa2.db");
    for (const QString& file : {ini, database}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        data::protectFile(file);
    }
    const QString siam = dir.filePath("siam.xml");
    const struct {
        const char* name;
        QString to;
        bool hard;
        const char* refusal;
    } cases[] = {
        {"a hard link to Carvao.INI", ini, true, "(Carvao.INI)"},
        {"a hard link to a company's database", database, true, "é um banco de dados"},
        {"a dangling link to a company's log", database + "-wal", false, "pertence ao banco de dados"},
        {"a dangling link elsewhere", dir.filePath("enviado.xml"), false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's link is removed so each case creates its own.
        QFile::remove(siam);
        // ::link makes a hard link, which shares the file and so looks like a plain new file at
        // siam.xml. QFile::link makes a symbolic link whose target need not exist.
        if (c.hard)
            ASSERT_EQ(::link(QFile::encodeName(c.to).constData(), QFile::encodeName(siam).constData()), 0);
        else
            ASSERT_TRUE(QFile::link(c.to, siam));
        // Writing without an exception is right only for cases without a refusal. A thrown
        // common::Error must carry that case's refusal text.
        try {
            environment::writeSiamFile(siam, {"<SIAM>", "</SIAM>"});
            EXPECT_EQ(c.refusal, nullptr) << "not refused";
        } catch (const common::Error& e) {
            ASSERT_NE(c.refusal, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
        }
    }
    // After the last case siam.xml is still the symbolic link, so the write followed it rather
    // than replacing it.
    EXPECT_TRUE(QFileInfo(siam).isSymLink());
    // The 17 bytes are "<SIAM>" plus CR LF (8) and "</SIAM>" plus CR LF (9).
    EXPECT_EQ(QFileInfo(dir.filePath("enviado.xml")).size(), 17);
    // The sum is zero, so neither protected file received a byte through its hard link.
    EXPECT_EQ(QFileInfo(ini).size() + QFileInfo(database).size(), 0);
    // The refused write did not create the database's log file at the link's target.
    EXPECT_FALSE(QFileInfo::exists(database + "-wal"));
}

// Blanks around the value are trimmed. Eleven digits get the CPF punctuation and fourteen the CNPJ
// punctuation. Nine digits and empty input come back unchanged. The already punctuated CPF is also
// fourteen characters long and is left as is.
TEST(SiamTaxpayer, FormattedByItsLength) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"76845848807", "768.458.488-07"},    {" 12345678000195 ", "12.345.678/0001-95"},
        {"123456789", "123456789"},           {"", ""},
        {"768.458.488-07", "768.458.488-07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(environment::formatTaxpayer(c.stored), c.shown) << c.stored;
}

// ---- brasalis-cli siam ------------------------------------------------------------------------------

struct CliRun {
    // A status of -1 remains when the process crashed or did not exit normally.
    int status = -1;
    QString out, err;
};

// The command line program is expected one folder above the test binary. EXPECT is used instead of
// ASSERT because gtest's ASSERT macros need a void function.
CliRun runCli(const QStringList& arguments) {
    const QString cli = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../brasalis-cli");
    EXPECT_TRUE(QFileInfo(cli).isExecutable()) << "brasalis-cli not built";
    QProcess process;
    process.start(cli, arguments);
    // The run waits at most 60 seconds. A timeout is reported but still returns whatever output
    // was read.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Carvao.INI in the test's home names company 1 and its data source, so the command reads this
// same database. Login keys are written only for backends with a user.
TEST_P(SiamExport, CommandWritesTheFileAndTellsAnEmptySelection) {
    common::IniFile ini;
    ini.load(QDir(t.folder()).filePath("Carvao.INI"));
    ini.setValue("Empresa", "1", "CARVAO & GUSA LTDA");
    ini.setValue("DsnEmpresa", "1", t.dataSourceText());
    if (!t.user().isEmpty()) {
        ini.setValue("Login", "Usuario", t.user());
        ini.setValue("Login", "Senha", t.password());
    }
    ASSERT_TRUE(ini.save());
    guide("MG", 700001);
    guide("GO", 8001);
    load(1, "MG", 101, 700001, 20, on(1));
    load(2, "GO", 102, 8001, 20, on(2));
    const QString out = QDir(t.folder()).filePath("siam.xml");
    // Dates are given day/month/year for the whole of March 2026.
    const QStringList common{"--home", t.folder(), "siam", "--from", "01/03/2026", "--to", "31/03/2026"};

    // The lower-case "go" still selects the GO load, and the file then holds only the other-states
    // section.
    const CliRun written = runCli(common + QStringList{"--uf", "go", "--order", "guia", "--out", out});
    EXPECT_EQ(written.status, 0) << written.err.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    EXPECT_TRUE(bytes.contains("<estado valor=\"GO\" />\r\n"));
    EXPECT_FALSE(bytes.contains("minas-gerais"));

    // No load has class PINUS, so the command exits with status 3 and a message on stderr. It
    // still writes the file with its five header and trailer lines, each ending in CR LF.
    const CliRun none = runCli(common + QStringList{"--class", "PINUS", "--out", out});
    EXPECT_EQ(none.status, 3);
    EXPECT_TRUE(none.err.contains("Não existe entrada para esta selecão")) << none.err.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), 5);
    file.close();

    // An unknown order is refused with status 2 before anything is selected.
    const CliRun wrong = runCli(common + QStringList{"--order", "lote", "--out", out});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.contains("ordem inválida")) << wrong.err.toStdString();
}

// The SiamExport tests run once for each backend name the macro supplies.
BRASALIS_INSTANTIATE_BACKENDS(SiamExport);

// The demo company's guides of Minas Gerais and of other states, by invoice and by guide.
TEST(SiamDemo, CommandWritesTheDemoCompanysFile) {
    // The demo installation is written into a temporary home. Its October–November 2026 loads fill
    // both sections in each order.
    QTemporaryDir home;
    data::writeDemoInstallation(home.path());
    for (const char* order : {"nfe", "guia"}) {
        SCOPED_TRACE(order);
        const QString out = home.filePath(QString("siam-%1.xml").arg(order));
        const CliRun run = runCli({"--home", home.path(), "siam", "--from", "01/10/2026", "--to",
                                   "30/11/2026", "--order", order, "--out", out});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        // Standard output begins with "SIAM: " on success.
        EXPECT_TRUE(run.out.startsWith("SIAM: ")) << run.out.toStdString();
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.contains("<minas-gerais>\r\n"));
        EXPECT_TRUE(bytes.contains("<outros-estados>\r\n"));
        QXmlStreamReader xml(bytes);
        // The whole document is read so any parse error anywhere sets hasError.
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
}

} // namespace
