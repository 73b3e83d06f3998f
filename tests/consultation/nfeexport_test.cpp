// The invoice export file on each database: the two lines of an invoice at their positions, the number
// range, the two-digit years, the hundredths rounded half to even, values too large for their field and
// a range without invoices; and brasalis-cli nfe-export with its exit statuses.
#include "common/inifile.h"
#include "consultation/nfeexport.h"
#include "data/outputfile.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

using namespace brasalis;
using namespace brasalis::test;

namespace {

QDateTime day(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The file's lines as text (cp1252, CR LF).
QStringList fileLines(const QString& path) {
    const QByteArray bytes = readFile(path);
    QStringList lines = QString::fromLatin1(bytes).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

class NfeExport : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QTemporaryDir out;

    void entry(int ticket, const QVariantMap& extra = {}) { insertEntry(t.db(), ticket, "EF", extra); }
    void invoice(int ticket, int number, const QVariantMap& extra = {}) {
        insertInvoice(t.db(), ticket, "EF", number, extra);
    }
    consultation::ExportOutcome run(int first, int last) {
        return consultation::exportInvoices(t.db(), first, last, out.path());
    }
    QString path() const { return out.filePath("NFEEXP.TXT"); }
    // The invoice numbers of the type-2 lines.
    QList<int> numbers() const {
        QList<int> result;
        for (const QString& l : fileLines(path()))
            if (l.startsWith('2')) result << l.mid(1, 8).toInt();
        return result;
    }
};

TEST_P(NfeExport, WritesTheProducerAndInvoiceLinesAtTheirPositions) {
    entry(101, {{"DAT_ENTRADA", day(2026, 3, 5)},
                {"Nom_produtor", "JOSÉ DA SILVA CARVÃO E REFLORESTAMENTOS"},
                {"End_produtor", "FAZENDA BOA VISTA"},
                {"End_produtor_bairro", "ZONA RURAL"},
                {"Cod_uf_produtor", "MG"},
                {"Nom_munic_produtor", "SÃO GONÇALO DO RIO ABAIXO MG"},
                {"CIC_PRODUTOR", "12345678909"},
                {"TIPO_PESS_PRODUTOR", "F"}});
    invoice(101, 10,
            {{"Dat_nfe", day(2026, 3, 6)},
             {"Qtd_m3", 60.5},
             {"Vlr_m3", 45.0},
             {"Vlr_total", 2722.5},
             {"Vlr_tx_florestal", 12.34},
             {"Vlr_icms", 0.125},
             {"Vlr_inss", 0.375},
             {"Vr_base_iocms", 2722.5},
             {"Data_Vencto", day(2026, 4, 6)},
             {"CFOP", "1.101"}});

    const consultation::ExportOutcome outcome = run(10, 10);
    EXPECT_EQ(outcome.invoices, 1);
    EXPECT_EQ(QFileInfo(outcome.path).fileName(), "NFEEXP.TXT");
    const QByteArray bytes = readFile(path());
    EXPECT_TRUE(bytes.contains("JOS\xC9 DA SILVA")) << "cp1252";
    const QStringList lines = fileLines(path());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromUtf8("1"
                                          "05/03/26          "
                                          "JOSÉ DA SILVA CARVÃO E REFLORESTAMENTOS "
                                          "FAZENDA BOA VISTA                       "
                                          "ZONA RURAL          "
                                          "MG"
                                          "SÃO GONÇALO DO RIO ABAIXO"
                                          "101       "
                                          "12345678909   "
                                          "F"));
    EXPECT_EQ(lines[1],
              "2"
              "00000010"
              "06/03/26          "
              "00006050"
              "000004500"
              "000272250"
              "000001234"
              "000000012" // 0.125: the half goes to the even 12
              "000000038" // 0.375: to the even 38
              "000000000"
              "000272250"
              "06/04/26 "
              "1101");
    EXPECT_EQ(lines[0].size(), 171);
    EXPECT_EQ(lines[1].size(), 111);
}

// Without a CFOP the code follows the producer's state; an invoice without its entry has blank
// producer fields.
TEST_P(NfeExport, CfopFallsBackToTheProducersState) {
    entry(1, {{"Cod_uf_produtor", "MG"}});
    entry(2, {{"Cod_uf_produtor", "SP"}});
    invoice(1, 21);
    invoice(2, 22);
    invoice(3, 23, {{"CFOP", "2.101"}}); // its entry is missing
    invoice(1, 24, {{"CFOP", "1.102"}});
    insertEntry(t.db(), 1, "SC", {{"Cod_uf_produtor", "SP"}, {"Nom_produtor", "COMPRADOR"}});
    insertInvoice(t.db(), 1, "SC", 25); // an exit's invoice belongs to the exit of that ticket
    run(21, 25);
    const QStringList lines = fileLines(path());
    ASSERT_EQ(lines.size(), 10);
    QStringList codes;
    for (const QString& l : lines)
        if (l.startsWith('2')) codes << l.right(4);
    EXPECT_EQ(codes, (QStringList{"1101", "2101", "2101", "1102", "2101"}));
    EXPECT_EQ(lines[4], "1" + QString(170, ' ')) << "the missing entry";
    EXPECT_EQ(lines[8].mid(19, 40).trimmed(), "COMPRADOR");
}

TEST_P(NfeExport, RangeWritesTheFirstInvoiceFoundThenStopsBeyondTheLast) {
    for (int number : {3, 10, 11, 12, 14})
        invoice(number, number);
    const struct {
        int first, last;
        QList<int> written;
    } cases[] = {
        {10, 5, {10}}, // the first found is written even beyond the last
        {10, 12, {10, 11, 12}}, {4, 11, {10, 11}}, {13, 13, {14}}, {1, 100, {3, 10, 11, 12, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
        EXPECT_EQ(run(c.first, c.last).invoices, c.written.size());
        EXPECT_EQ(numbers(), c.written);
    }
}

// Dates stored on each database come out with two-digit years only from 2000 to 2050.
TEST_P(NfeExport, YearsOutside2000To2050AreWritten99) {
    entry(8, {{"DAT_ENTRADA", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))}});
    invoice(8, 30, {{"Dat_nfe", day(2051, 1, 1)}, {"Data_Vencto", day(2050, 12, 31)}});
    run(30, 30);
    const QStringList lines = fileLines(path());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].mid(1, 18), "31/12/99          ");
    EXPECT_EQ(lines[1].mid(9, 18), "01/01/99          ");
    EXPECT_EQ(lines[1].mid(98, 9), "31/12/50 ");
}

TEST_P(NfeExport, NoInvoiceFromTheFirstNumberWritesAnEmptyFile) {
    invoice(1, 5);
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier export\r\n");
    old.close();
    EXPECT_EQ(run(6, 10).invoices, 0);
    EXPECT_EQ(readFile(path()), QByteArray());
}

// A value whose hundredths need more digits than its field stops the export, naming the invoice;
// the file keeps what it had.
TEST_P(NfeExport, ValueTooLargeForItsFieldStopsTheExport) {
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier export\r\n");
    old.close();
    const struct {
        const char* column;
        double value;
        const char* shown;
    } cases[] = {
        {"Vlr_total", 10000000.00, "10.000.000,00"},
        {"Vr_base_iocms", 12345678.9, "12.345.678,90"},
        {"Qtd_m3", 1000000.0, "1.000.000,00"},
        {"Vlr_inss", -1.0, "-1,00"},
        // Hundredths beyond the 64-bit integers, and values that are no number.
        {"Vlr_total", 184467440737095520.0, "184.467.440.737.096.000,00"},
        {"Vlr_icms", 9.3e18, "9,3E18"},
        {"Vlr_m3", 1e300, "Vlr_m3"},
        {"Vlr_total", std::numeric_limits<double>::infinity(), "infinito"},
        {"Qtd_m3", -std::numeric_limits<double>::infinity(), "-infinito"},
        {"Vlr_tx_florestal", std::numeric_limits<double>::quiet_NaN(), "indefinido (NaN)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        SCOPED_TRACE(c.shown);
        data::exec(t.db(), "DELETE FROM nfe");
        invoice(7, 40, {{"Vlr_total", 9999999.99}});
        invoice(7, 41, {{c.column, c.value}});
        if (std::isnan(c.value) &&
            scalar(t.db(), "SELECT COUNT(*) FROM nfe WHERE Nro_nfe = 41 AND Vlr_tx_florestal IS NULL")
                    .toInt() > 0)
            continue; // SQLite keeps no NaN: it stores NULL, which is zero here
        try {
            run(40, 41);
            ADD_FAILURE() << "no error";
        } catch (const common::Error& e) {
            const QString m = e.message();
            EXPECT_TRUE(m.startsWith("Nota fiscal 41:")) << m.toStdString();
            EXPECT_TRUE(m.contains(c.shown) && m.contains(c.column)) << m.toStdString();
        }
        EXPECT_EQ(readFile(path()), QByteArray("an earlier export\r\n"));
    }
    data::exec(t.db(), "DELETE FROM nfe");
    invoice(7, 40, {{"Vlr_total", 9999999.99}});
    run(40, 40);
    EXPECT_EQ(fileLines(path()).value(1).mid(44, 9), "999999999");
}

// Stored texts with line breaks, tabs, printer commands or NUL (PostgreSQL holds no NUL in a text)
// still give two lines an invoice, each of its width, with a blank for every control character.
TEST_P(NfeExport, ControlCharactersInStoredTextsBecomeBlanks) {
    const QString nul = GetParam() == kSqlite ? QString(QChar(0)) : QString(" ");
    entry(101, {{"Nom_produtor", "JOSE\r\nDA SILVA"},
                {"End_produtor", "FAZENDA\nBOA\rVISTA\t"},
                {"End_produtor_bairro", "ZONA\x1b"
                                        "E\x0c" +
                                            nul},
                {"Cod_uf_produtor", "M\n"},
                {"Nom_munic_produtor", QString("SETE") + QChar(0x85) + "LAGOAS" + QChar(0x9b)},
                {"CIC_PRODUTOR", "123\r\n456"},
                {"TIPO_PESS_PRODUTOR", "\n"}});
    invoice(101, 10, {{"CFOP", "1\n1\r\n1"}});
    invoice(101, 11, {{"CFOP", "1.101"}});
    run(10, 11);
    const QByteArray bytes = readFile(path());
    EXPECT_EQ(bytes.count('\n'), 4);
    EXPECT_EQ(bytes.count('\r'), 4);
    const QStringList lines = fileLines(path());
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].size(), i % 2 == 0 ? 171 : 111) << i;
        for (const QChar c : lines[i])
            EXPECT_GE(c.unicode(), 0x20) << i;
    }
    EXPECT_EQ(lines[0].mid(19, 40).trimmed(), "JOSE  DA SILVA");
    EXPECT_EQ(lines[0].mid(59, 40).trimmed(), "FAZENDA BOA VISTA");
    EXPECT_EQ(lines[0].mid(119, 2), "M ");
    EXPECT_EQ(lines[0].mid(121, 25).trimmed(), "SETE LAGOAS");
    EXPECT_EQ(lines[0].mid(156, 15), "123  456       ");
    EXPECT_EQ(lines[1].right(4), "11  "); // the first character, then the third to fifth
    EXPECT_EQ(lines[3].right(4), "1101");
}

// An invoice number the 8 digits cannot hold, or that is no whole number (SQLite keeps what it is
// given), stops the export as a value too large does.
TEST_P(NfeExport, InvoiceNumberThatIsNoFieldValueStopsTheExport) {
    invoice(1, 5);
    QVariantList numbers{123456789};
    if (GetParam() == kSqlite) numbers << 12.5 << 1e30;
    for (const QVariant& number : numbers) {
        SCOPED_TRACE(number.toString().toStdString());
        data::exec(t.db(), "UPDATE nfe SET Nro_nfe = ?", {number});
        try {
            run(1, 5);
            ADD_FAILURE() << "no error";
        } catch (const common::Error& e) {
            EXPECT_TRUE(e.message().contains("de Nro_nfe não cabe nas 8 posições"))
                << e.message().toStdString();
        }
    }
}

TEST_P(NfeExport, MissingFolderIsReported) {
    invoice(1, 1);
    try {
        consultation::exportInvoices(t.db(), 1, 1, out.filePath("nao/existe"));
        ADD_FAILURE() << "no error";
    } catch (const common::Error& e) {
        EXPECT_TRUE(e.message().contains("não existe")) << e.message().toStdString();
    }
}

TEST_P(NfeExport, TheInstallationsFilesAreNeverWrittenOverAndLinksStay) {
    invoice(1, 1);
    QString database = t.dataSource().path;
    if (t.dialect() != data::Dialect::SQLite) {
        database = out.filePath("outra.db");
        QSqlDatabase db = data::createSqliteDatabase(database, "nfeexport-other");
        data::exec(db, "CREATE TABLE t (n INTEGER)");
    }
    const QString ini = out.filePath("Carvao.INI");
    ASSERT_TRUE(QFile(ini).open(QIODevice::WriteOnly));
    data::protectFile(ini);
    auto hardLink = [&](const QString& to) {
        return [this, to] {
            ASSERT_EQ(::link(QFile::encodeName(to).constData(), QFile::encodeName(path()).constData()), 0);
        };
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
        const char* refusal;
    } cases[] = {
        {"a hard link to a database", hardLink(database), "é um banco de dados"},
        {"a hard link to Carvao.INI", hardLink(ini), "(Carvao.INI)"},
        {"a dangling link", [this] { ASSERT_TRUE(QFile::link("exportado.txt", path())); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        c.prepare();
        try {
            run(1, 1);
            EXPECT_EQ(c.refusal, nullptr) << "not refused";
        } catch (const common::Error& e) {
            ASSERT_NE(c.refusal, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(fileLines(out.filePath("exportado.txt")).size(), 2);
    EXPECT_EQ(QFileInfo(ini).size(), 0);
    EXPECT_EQ(scalar(t.db(), "SELECT COUNT(*) FROM nfe").toInt(), 1);
    if (t.dialect() != data::Dialect::SQLite) {
        QSqlDatabase::database("nfeexport-other").close();
        QSqlDatabase::removeDatabase("nfeexport-other");
    }
}

BRASALIS_INSTANTIATE_BACKENDS(NfeExport);

TEST(NfeExportDate, TwoDigitYearsOnlyFrom2000To2050) {
    const struct {
        QDateTime date;
        const char* text;
    } cases[] = {
        {day(1999, 12, 31), "31/12/99"},
        {day(2000, 1, 1), "01/01/00"},
        {day(2026, 3, 5), "05/03/26"},
        {day(2050, 12, 31), "31/12/50"},
        {day(2051, 1, 1), "01/01/99"},
        {day(1950, 6, 7), "07/06/99"},
        {QDateTime(), ""},
        {QDateTime(QDate(2026, 3, 5), QTime(13, 45)), "05/03/26"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(consultation::exportDate(c.date), c.text) << c.date.toString().toStdString();
}

// --- brasalis-cli nfe-export ---

struct CliRun {
    int status = -1;
    QString out, err;
};

CliRun runCli(const QStringList& arguments) {
    QString program = qEnvironmentVariable("BRASALIS_CLI");
    if (program.isEmpty())
        program = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../brasalis-cli");
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class NfeExportCli : public NfeExport {
  protected:
    void SetUp() override {
        common::IniFile ini;
        ini.load(QDir(t.folder()).filePath("Carvao.INI"));
        ini.setValue("Empresa", "1", "SIDERURGICA TESTE");
        ini.setValue("DsnEmpresa", "1", t.dataSourceText());
        if (!t.user().isEmpty()) {
            ini.setValue("Login", "Usuario", t.user());
            ini.setValue("Login", "Senha", t.password());
        }
        ASSERT_TRUE(ini.save());
    }
    CliRun cli(const QStringList& options) {
        return runCli(QStringList{"--home", t.folder(), "nfe-export"} + options);
    }
};

TEST_P(NfeExportCli, ExportsTheRangeAndTellsEachOutcomeByItsStatus) {
    entry(5, {{"Nom_produtor", "PRODUTOR CINCO"}});
    invoice(5, 10);
    invoice(5, 11, {{"Vlr_total", 10000000.0}});

    CliRun run = cli({"--first", "10", "--last", "10", "--dir", out.path()});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(numbers(), QList<int>{10});
    EXPECT_TRUE(run.out.contains("1 nota fiscal")) << run.out.toStdString();

    run = cli({"--first", "50", "--last", "60", "--dir", out.path()});
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.err.contains(consultation::kNothingToExportMessage)) << run.err.toStdString();
    EXPECT_EQ(readFile(path()), QByteArray());

    run = cli({"--first", "10", "--last", "11", "--dir", out.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Nota fiscal 11:")) << run.err.toStdString();

    const struct {
        QStringList options;
        const char* message;
    } wrong[] = {
        {{"--first", "10", "--dir", out.path()}, "--last"},
        {{"--first", "dez", "--last", "11", "--dir", out.path()}, "valor inválido em --first: 'dez' não é um número inteiro"},
        {{"--first", "10", "--last", "11"}, "--dir"},
        {{"--first", "10", "--last", "11", "--dir", out.path(), "--extra"}, "--extra"},
    };
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        run = cli(c.options);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
}

BRASALIS_INSTANTIATE_BACKENDS(NfeExportCli);

} // namespace
