// brasalis-cli post and backoffice-init as operators' scripts run them: messages on standard output,
// the exit status, and a run killed half-way that a second run completes without posting anything twice.
#include "postingfixture.h"

#include "support/builders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

namespace brasalis::test {
namespace {

// Outcome of one CLI run; status stays -1 when the process did not exit normally, and a
// default-built value also reads -1, which the same-company test uses to mean "not run yet".
struct CliRun {
    int status = -1;
    QString out, err;
};

// The CLI binary is looked up one directory above the test executable's directory.
QString cliProgram() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../brasalis-cli");
}

// Waits up to 120 s, then reads the whole of standard output and standard error as UTF-8; a crash,
// a kill or a timeout leaves status at -1.
CliRun runCli(const QStringList& arguments) {
    QProcess process;
    process.start(cliProgram(), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class PostCli : public ::testing::TestWithParam<std::string> {};

// A macro rather than a function because GTEST_SKIP must return from the test body itself when the
// fixture cannot run on this backend.
#define POSTING_FIXTURE(f)                                                                                   \
    PostingFixture f(GetParam());                                                                            \
    if (!f.skipReason().isEmpty()) GTEST_SKIP() << f.skipReason().toStdString()

TEST_P(PostCli, PostsEveryUnexportedInvoiceAndFailsWhenOneFailed) {
    POSTING_FIXTURE(f);
    f.addInvoice(1);
    f.addInvoice(2);
    // A transport row for key CE011000002 with no NOME makes that note fail, while invoice 1 still
    // posts.
    exec(f.bo.direct(), "INSERT INTO MVTRANSP (SEQNOTA, EMPRESA) VALUES (?, ?)", {"CE011000002", "001"});
    f.writeIni();
    CliRun r = runCli({"--home", f.home, "post"});
    // One failed note gives exit status 1, its key goes to NotasRec.txt with CRLF, and only the
    // posted invoice gets an export date.
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("NF: 1/1 (Nota enviada com Sucesso)\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(" Erro Transportador Nota : CE011000002 -  (Não foi atualizado)\n"));
    EXPECT_TRUE(r.out.endsWith("Fim de Processamento\n"));
    EXPECT_TRUE(r.err.contains("NotasRec.txt")) << r.err.toStdString();
    EXPECT_EQ(f.fileText("NotasRec.txt"), "CE011000002\r\n");
    EXPECT_TRUE(f.exportDate(1).isValid());
    EXPECT_FALSE(f.exportDate(2).isValid());

    // Removing the blocking row lets the second run post only the note still unexported.
    exec(f.bo.direct(), "DELETE FROM MVTRANSP WHERE NOME IS NULL");
    r = runCli({"--home", f.home, "post"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "NF: 1/2 (Nota enviada com Sucesso)\nFim de Processamento\n");
    EXPECT_TRUE(f.exportDate(2).isValid());

    // With nothing left, a third run prints only the closing line and exits 0.
    r = runCli({"--home", f.home, "post"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Fim de Processamento\n");
}

TEST_P(PostCli, ARunKilledHalfWayIsCompletedByTheNextWithEveryInvoicePostedOnce) {
    POSTING_FIXTURE(f);
    const int invoices = 12;
    for (int n = 1; n <= invoices; ++n)
        f.addInvoice(n);
    f.writeIni();
    QProcess process;
    process.start(cliProgram(), {"--home", f.home, "post"});
    ASSERT_TRUE(process.waitForStarted());
    // Killed while it writes the fourth note, right after its header.
    QByteArray out;
    // Reads output in slices of up to 100 ms until four success lines have appeared or the process
    // ends on its own.
    while (out.count("(Nota enviada com Sucesso)") < 4 && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    // kill() sends SIGKILL, so the program gets no chance to clean up or finish the note in
    // progress.
    process.kill();
    process.waitForFinished();
    const CliRun again = runCli({"--home", f.home, "post"});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    // Each table counting exactly 12 rows shows the next run neither skipped the interrupted note
    // nor posted the finished ones again.
    EXPECT_EQ(f.boCount("MV"), invoices);
    EXPECT_EQ(f.boCount("MVItens"), invoices);
    EXPECT_EQ(f.boCount("Diario"), invoices);
    EXPECT_EQ(countRows(f.company.db(), "nfe", "Dat_exportacao IS NULL"), 0);
}

TEST_P(PostCli, TwoPostingProgramsOnOneBackOfficeShareTheLogSequence) {
    // On a SQLite back office one program's first note can still meet the other's write and fail after
    // the bounded wait; the note is posted by the next run.
    if (GetParam() != kPostgresql) GTEST_SKIP() << "a SQLite back office takes one writer at a time";
    POSTING_FIXTURE(first);
    PostingFixture second(GetParam());
    const int invoices = 25;
    // The registers already known, so that the two programs meet only on the activity log.
    exec(first.bo.direct(), "INSERT INTO Fornecedores (Empresa, Codigo, CNPJ, InscEst) VALUES (?, ?, ?, ?)",
         {"001", "F00001", "11144477735", "0012345670088"});
    exec(first.bo.direct(), "INSERT INTO Estados (Empresa, Pais, Sigla) VALUES (?, ?, ?)",
         {"001", "BRASIL", "MG"});
    exec(first.bo.direct(), "INSERT INTO MUNICIPIOS (EMPRESA, CODIGO) VALUES (?, ?)", {"001", "3120904"});
    for (int n = 1; n <= invoices; ++n) {
        first.addInvoice(n);
        second.addInvoice(n);
    }
    // The second program gets the first's settings with only Filial changed, so both post into the
    // same back office under different branches.
    second.settings = first.settings;
    second.settings.setValue("Filial", "02");
    first.writeIni();
    second.writeIni();
    QProcess a, b;
    a.start(cliProgram(), {"--home", first.home, "post"});
    b.start(cliProgram(), {"--home", second.home, "post"});
    // The two programs run at the same time, and only after both end are the results checked.
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    EXPECT_EQ(first.boCount("MV"), 2 * invoices);
    EXPECT_EQ(first.boCount("Diario"), 2 * invoices);
    // After 50 Diario rows, the highest Seq is "000000000050", zero-padded to 12 digits, which
    // fits both programs drawing one shared number sequence.
    EXPECT_EQ(first.bo1("SELECT MAX(Seq) FROM Diario").toString(),
              QString::number(2 * invoices).rightJustified(12, '0'));
    EXPECT_EQ(countRows(first.company.db(), "nfe", "Dat_exportacao IS NULL"), 0);
    EXPECT_EQ(countRows(second.company.db(), "nfe", "Dat_exportacao IS NULL"), 0);
}

TEST_P(PostCli, ARunKilledAfterACommitAndBeforeItsMarkIsCompletedByTheNext) {
    POSTING_FIXTURE(f);
    const int invoices = 4;
    // The invoices' series is not the setting's.
    for (int n = 1; n <= invoices; ++n)
        f.addInvoice(n, "EF", {}, {{"Serie", "2"}});
    f.writeIni();
    // Another program holds the invoices, so the first mark waits after its note's commit.
    QSqlDatabase holder = f.company.openConnection();
    // On SQLite, BEGIN IMMEDIATE takes the write lock; on PostgreSQL, an exclusive lock on nfe
    // blocks updates to it. Either way, marking an invoice as exported must wait.
    if (GetParam() == kSqlite) {
        exec(holder, "BEGIN IMMEDIATE");
    } else {
        exec(holder, "BEGIN");
        exec(holder, "LOCK TABLE nfe IN EXCLUSIVE MODE");
    }
    QProcess process;
    process.start(cliProgram(), {"--home", f.home, "post"});
    ASSERT_TRUE(process.waitForStarted());
    QDeadlineTimer deadline(60000);
    // Polls every 20 ms, for at most 60 s, until the first Diario row shows that a note committed
    // while its mark still waits on the lock.
    while (f.boCount("Diario") == 0 && process.state() == QProcess::Running && !deadline.hasExpired())
        process.waitForFinished(20);
    process.kill();
    process.waitForFinished();
    // The lock is released only after the kill, so the killed run never wrote its mark.
    exec(holder, "ROLLBACK");
    // Exactly one note is in the back office and invoice 1 is still unmarked, which is the state
    // the next run must finish without posting it twice.
    ASSERT_EQ(f.boCount("Diario"), 1) << process.readAllStandardOutput().toStdString();
    ASSERT_FALSE(f.exportDate(1).isValid());

    const CliRun again = runCli({"--home", f.home, "post"});
    EXPECT_EQ(again.status, 0) << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(f.boCount("MV"), invoices);
    EXPECT_EQ(f.boCount("Diario"), invoices);
    EXPECT_EQ(countRows(f.company.db(), "nfe", "Dat_exportacao IS NULL"), 0);
}

TEST_P(PostCli, ASecondRunOfTheSameCompanyIsRefusedAtOnce) {
    POSTING_FIXTURE(f);
    f.addInvoice(1);
    f.addInvoice(2);
    f.writeIni();
    CliRun second;
    // The second program starts while the first writes its first note.
    const backoffice::PostingResult r = f.post([&](backoffice::TdtmCvPrincipal& module) {
        module.setBeforeStep([&](const QString& step) {
            // The status check starts the second CLI only once, at the first GravaNota step, and
            // the hook blocks until that CLI exits.
            if (step == "GravaNota" && second.status == -1) second = runCli({"--home", f.home, "post"});
        });
    });
    // The second run is refused with status 1, and the first still posts both invoices.
    EXPECT_EQ(second.status, 1);
    EXPECT_TRUE(
        (second.out + second.err).contains("Outro programa está exportando as notas fiscais desta empresa"))
        << second.out.toStdString() << second.err.toStdString();
    EXPECT_EQ(r.posted, 2);
    EXPECT_EQ(f.boCount("MV"), 2);
    EXPECT_EQ(f.boCount("Diario"), 2);
}

TEST_P(PostCli, FailureFilesThatCannotBeWrittenAreReportedAndKeepTheirHistory) {
    POSTING_FIXTURE(f);
    f.addInvoice(1);
    exec(f.bo.direct(), "INSERT INTO MVTRANSP (SEQNOTA, EMPRESA) VALUES (?, ?)", {"CE011000001", "001"});
    f.writeIni();
    // A history larger than the room left on the disk.
    QByteArray keys, log;
    // Each key line is 13 bytes, so 2000 of them make 26000 bytes, more than the 16 KiB allowed
    // below; the log lines are longer still.
    for (int n = 0; n < 2000; ++n) {
        keys += QString("CE01190%1\r\n").arg(n, 4, 10, QChar('0')).toLatin1();
        log += QString("01/12/2026 08:00:00 CE01190%1 falha antiga\r\n").arg(n, 4, 10, QChar('0')).toLatin1();
    }
    for (const auto& [name, text] : {std::pair{"NotasRec.txt", keys}, std::pair{"ComCarvaoKorda.log", log}}) {
        QFile file(QDir(f.home).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Files may grow to 16 KiB only: writes beyond fail as on a full disk.
    QProcess process;
    // bash's ulimit -f counts 1024-byte blocks, so 16 means 16384 bytes. Ignoring SIGXFSZ makes a
    // write past the limit fail with an error instead of killing the process, and exec makes the
    // exit code the CLI's own.
    process.start("/bin/bash", {"-c", "trap '' XFSZ; ulimit -f 16; exec \"$@\"", "bash", cliProgram(),
                                "--home", f.home, "post"});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 1);
    for (const char* name : {"NotasRec.txt", "ComCarvaoKorda.log"})
        EXPECT_TRUE(out.contains("Não foi possível gravar o arquivo " + QDir(f.home).filePath(name) +
                                 ": o arquivo passou do tamanho permitido"))
            << out.toStdString();
    // Both files keep their earlier bytes exactly, so a failed write must not truncate or replace
    // the old history.
    EXPECT_EQ(f.fileText("NotasRec.txt").toLatin1(), keys);
    EXPECT_EQ(f.fileText("ComCarvaoKorda.log").toLatin1(), log);
}

TEST_P(PostCli, FailureFilesLinkedToTheInstallationsFilesAreRefused) {
    POSTING_FIXTURE(f);
    f.addInvoice(1);
    exec(f.bo.direct(), "INSERT INTO MVTRANSP (SEQNOTA, EMPRESA) VALUES (?, ?)", {"CE011000001", "001"});
    f.writeIni();
    const QString ini = QDir(f.home).filePath("Carvao.INI");
    const QString notes = QDir(f.home).filePath("NotasRec.txt");
    const QString log = QDir(f.home).filePath("ComCarvaoKorda.log");
    // A hard link makes NotasRec.txt the same file as the installation's Carvao.INI.
    ASSERT_EQ(::link(QFile::encodeName(ini).constData(), QFile::encodeName(notes).constData()), 0);
    // Only a SQLite company has a database file that the log can be hard-linked to.
    const bool sqlite = f.company.dialect() == data::Dialect::SQLite;
    if (sqlite)
        ASSERT_EQ(::link(QFile::encodeName(f.company.dataSource().path).constData(),
                         QFile::encodeName(log).constData()),
                  0);
    const QString before = f.fileText("Carvao.INI");
    const CliRun r = runCli({"--home", f.home, "post"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains("O arquivo " + notes + " é a configuração da instalação (Carvao.INI)"))
        << r.out.toStdString();
    if (sqlite)
        EXPECT_TRUE(r.out.contains("O arquivo " + log + " é um banco de dados")) << r.out.toStdString();
    // The INI is unchanged and the company table still holds its one invoice, so neither linked
    // file was written through.
    EXPECT_EQ(f.fileText("Carvao.INI"), before);
    EXPECT_EQ(countRows(f.company.db(), "nfe", "1 = 1"), 1);
}

BRASALIS_INSTANTIATE_BACKENDS(PostCli);

TEST(BackOfficeInitCli, CreatesTheStandInOnASqliteFileOnceAndRefusesAnOdbcSource) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("retaguarda.db");
    // The first run on a new SQLite file creates all 37 tables.
    CliRun r = runCli({"backoffice-init", "sqlite:" + file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("37 tabelas criadas")) << r.out.toStdString();
    // A second run on the same file is accepted and reports zero tables, columns and indexes
    // added.
    r = runCli({"backoffice-init", "sqlite:" + file});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.contains(": 0 tabelas criadas, 0 colunas e 0 índices acrescentados."))
        << r.out.toStdString();
    // Status 2 is expected both for the "dbix" source and when no source is given.
    r = runCli({"backoffice-init", "dbix"});
    EXPECT_EQ(r.status, 2);
    r = runCli({"backoffice-init"});
    EXPECT_EQ(r.status, 2);
}

} // namespace
} // namespace brasalis::test
