// The emitter hand-off against stand-ins of the emitter: each writes the return line its case needs.
#include "invoicing/emitterhandoff.h"

#include "invoicing/simulatorinstall.h"

#include "common/error.h"
#include "data/database.h"
#include "data/outputfile.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQueue>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace brasalis;
using invoicing::EmitterHandoff;
using invoicing::EmitterPrograms;
using test::Message;
using test::MessageKind;

namespace {

// The trailing blank belongs to the key. The return file named from it drops that blank, as the
// expected path nfe/Retorno/CE011004521.ret in the settings test shows.
const QString kKey = QStringLiteral("CE011004521 ");
const QString kProtocol =
    QStringLiteral("135260000123456ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"); // 45: cut to 44 below

// A return line: status, a 44-character protocol, the message.
QString returnLine(const QString& status, const QString& protocol, const QString& message) {
    // Builds the layout as one status character, then the protocol cut or blank-padded to exactly
    // 44 characters, then the message. For example, returnLine("1", "", erro) gives "1", then 44
    // blanks, then the message, so the message starts at index 45 even with no protocol.
    return status + protocol.left(44).leftJustified(44) + message;
}

// The string parameter picks the database backend handed to TestDatabase. Each test gets a fresh
// fixture, so the folder, the fakes and the answer queue start empty.
class EmitterHandoffTest : public ::testing::TestWithParam<std::string> {
  protected:
    test::TestDatabase t{GetParam(), test::Setup::TablesOnly};
    test::FakeDialogs dialogs;
    test::FakeProcessRunner runner;
    QQueue<QString> answers; // the return line each run of the emitter leaves
    EmitterPrograms programs;

    EmitterHandoffTest() {
        programs.installDir = t.folder();
        programs.emitter = EmitterPrograms::kEmitterDefault;
        programs.danfe = EmitterPrograms::kDanfeDefault;
        // Retorno must exist before writeReturn runs, because QFile does not create missing
        // directories.
        QDir(t.folder()).mkpath("nfe/Retorno");
        // Plays the emitter in the first test. Each run of a program whose name ends in EmissorNFE
        // takes the next queued line and writes it as the return file. DANFE runs write nothing,
        // and once the queue is empty the last file stays as it was. Every run reports 0.
        runner.onRun = [this](const test::FakeProcessRunner::Call& call) {
            if (call.program.endsWith("EmissorNFE") && !answers.isEmpty()) writeReturn(answers.dequeue());
            return 0;
        };
        // Entry 77 gets two invoices of series 1. Invoice 4521 is emitted throughout. Invoice 4522
        // is checked as untouched by the first test, and the simulator test emits it without a
        // movement file.
        test::insertEntry(t.db(), 77);
        test::insertInvoice(t.db(), 77, "EF", 4521, {{"Serie", "1"}});
        test::insertInvoice(t.db(), 78, "EF", 4522, {{"Serie", "1"}});
    }

    // Truncates so each answer replaces the one before, writing Latin-1 with a CRLF ending. A
    // failing ASSERT here leaves only this helper, not the calling test.
    void writeReturn(const QString& line) {
        QFile file(programs.returnFile(kKey));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(line.toLatin1() + "\r\n");
    }
    // Reads one column of the nfe row with the given number. A null result means the column was
    // never set.
    QVariant stored(const QString& column, int number = 4521) {
        return test::scalar(t.db(), "SELECT " + column + " FROM nfe WHERE Nro_nfe = ?", {number});
    }
};

// Each case queues the emitter's answers and the clerk's yes/no replies, then checks the returned
// status, what was stored on invoice 4521, the dialogs shown and the exact sequence of program
// runs.
TEST_P(EmitterHandoffTest, EachReturnStatusRecordsItsOutcome) {
    const QString firstArg = kKey + "#1";
    const QString danfeArg =
        QDir(t.folder()).absolutePath() + "/nfe/XML/Assinadas/NFeCE011004521._assinado.xml#1";
    const QString refused = QStringLiteral("Rejeicao: falha no schema XML");
    struct Case {
        const char* name;
        QStringList returns; // the first emission's line, then each re-send's
        QList<bool> answers; // to "Deseja tentar enviar novamente a NFe?"
        QString status;
        QVariant protocol, state; // null: the invoice is left as it was
        QList<Message> messages;
        QStringList runs; // arguments of each program run, in order
    };
    // Status 1 with this message counts as contingency. The message itself is stored as the
    // protocol, state 1 is recorded, the clerk is told a contingency DANFE follows, and the DANFE
    // program runs on the signed XML named by danfeArg.
    const QString erro = QStringLiteral("Erro de comunicacao com a SEFAZ");
    // Used after two leading blanks in the message: the case expects contingency to be recognized
    // anyway, with the stored protocol keeping the blanks and the message shown reading "E"
    // followed by this text.
    const QString rro = QStringLiteral("rro de comunicacao com a SEFAZ");
    // Status 0 stores the protocol cut to 44 with state 0. A re-send runs with one argument made
    // of the first 15 characters of the first message, "Servico paralis", then #6% and the key. A
    // successful re-send returns "0", while the stored protocol comes from the first answer with
    // state 1. Four failing answers give three questions and four runs and leave the invoice
    // untouched, as a declined re-send does. Status 9 stores the message with its trailing blanks
    // and state 2, and shows it as an error without them.
    const Case cases[] = {
        {"authorized",
         {returnLine("0", kProtocol, "Autorizado o uso da NF-e")},
         {},
         "0",
         kProtocol.left(44),
         0.0,
         {},
         {firstArg}},
        {"contingency on Erro",
         {returnLine("1", "", erro)},
         {},
         "1",
         erro,
         1.0,
         {{MessageKind::Information, erro + "\nSerá emitido o Danf de contingência"}},
         {firstArg, danfeArg}},
        {"contingency on rro",
         {returnLine("1", "", "  " + rro)},
         {},
         "1",
         QString("  " + rro).left(44),
         1.0,
         {{MessageKind::Information, "E" + rro + "\nSerá emitido o Danf de contingência"}},
         {firstArg, danfeArg}},
        {"sent again successfully",
         {returnLine("1", kProtocol, "Servico paralisado momentaneamente"), returnLine("0", "OUTRO", "ok")},
         {true},
         "0",
         kProtocol.left(44),
         1.0,
         {{MessageKind::Question, "Deseja tentar enviar novamente a NFe?"}},
         {firstArg, "Servico paralis#6%" + kKey}},
        {"three re-sends that fail",
         {returnLine("1", "", "Servico paralisado"), returnLine("1", "", "x"), returnLine("1", "", "x"),
          returnLine("1", "", "x")},
         {true, true, true},
         "1",
         {},
         {},
         QList<Message>(3, {MessageKind::Question, "Deseja tentar enviar novamente a NFe?"}),
         {firstArg, "Servico paralis#6%" + kKey, "Servico paralis#6%" + kKey, "Servico paralis#6%" + kKey}},
        {"re-send declined",
         {returnLine("1", "", "Servico paralisado")},
         {false},
         "1",
         {},
         {},
         {{MessageKind::Question, "Deseja tentar enviar novamente a NFe?"}},
         {firstArg}},
        {"rejected",
         {returnLine("9", "", refused + QString(10, ' '))},
         {},
         "9",
         refused + QString(10, ' '),
         2.0,
         {{MessageKind::Error, refused}},
         {firstArg}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database and fixture, so the invoice's protocol and state, the
        // recorded dialogs, the runs and both answer queues are reset before each case.
        data::exec(t.db(), "UPDATE nfe SET PROTOCOLO = NULL, AutorizacaoNFe = NULL");
        dialogs.clear();
        runner.calls.clear();
        answers = QQueue<QString>();
        for (const QString& line : c.returns)
            answers.enqueue(line);
        for (bool answer : c.answers)
            dialogs.answers.enqueue(answer);

        EmitterHandoff handoff(t.db(), programs, runner, dialogs);
        // The number and series passed here match the row inserted for 4521 in series "1", so the
        // handoff finds the invoice to update.
        EXPECT_EQ(handoff.emitInvoice(kKey, {4521, "1"}), c.status);
        if (c.protocol.isNull())
            EXPECT_TRUE(stored("PROTOCOLO").isNull());
        else
            EXPECT_EQ(stored("PROTOCOLO"), c.protocol);
        if (c.state.isNull())
            EXPECT_TRUE(stored("AutorizacaoNFe").isNull());
        else
            EXPECT_EQ(stored("AutorizacaoNFe").toDouble(), c.state.toDouble());
        EXPECT_EQ(dialogs.messages, c.messages);
        // Every question carries the caption Reenviar, one per queued reply, so a case with no
        // replies expects no question at all.
        EXPECT_EQ(dialogs.questionCaptions, QStringList(c.answers.size(), "Reenviar"));
        QStringList runs;
        for (const auto& call : runner.calls) {
            // Arguments are joined with | so each run compares as one string: the first emission
            // shows as firstArg, the DANFE run as danfeArg and each re-send as its single
            // argument.
            runs << call.args.join('|');
            // Every program, emitter or DANFE, must run in the installation folder.
            EXPECT_EQ(call.workingDir, t.folder());
        }
        EXPECT_EQ(runs, c.runs);
        // The other invoice of the series is never touched.
        EXPECT_TRUE(stored("AutorizacaoNFe", 4522).isNull());
    }
}

// Only an answer written by this run counts: a program not found, crashed, ended with an error, given up
// or cancelled, or one that wrote no return file, leaves the invoice as it was, whatever return file an
// earlier run left.
TEST_P(EmitterHandoffTest, AnEmitterThatGaveNoAnswerRecordsNothing) {
    using End = platform::ProcessOutcome::End;
    const QString emitter = QDir(t.folder()).filePath("nfe/EmissorNFE");
    const QString danfe = QDir(t.folder()).filePath("nfe/EmissorDanfe");
    // The return file is the key without its trailing blank plus .ret, under nfe/Retorno; the "no
    // return file" message quotes this path.
    const QString ret = QDir(t.folder()).filePath("nfe/Retorno/CE011004521.ret");
    struct Case {
        const char* name;
        QList<platform::ProcessOutcome> outcomes; // the first emission's, then the DANFE program's
        QString firstAnswer;                      // written by the first run; empty: none
        QString message;
    };
    const QString authorized = returnLine("0", kProtocol, "Autorizado o uso da NF-e");
    const QString contingency = returnLine("1", "", "Erro de comunicacao com a SEFAZ");
    const Case cases[] = {
        {"program not found",
         {{End::NotStarted, -1}},
         {},
         "NFe não emitida: o emissor da NFe não foi encontrado em " + emitter + "."},
        {"crashed",
         {{End::Crashed, -1}},
         authorized,
         "NFe não emitida: o emissor da NFe terminou de forma anormal."},
        {"ended with an error",
         {{End::Exited, 2}},
         authorized,
         "NFe não emitida: o emissor da NFe terminou com o código de erro 2."},
        {"timed out",
         {{End::TimedOut, -1}},
         {},
         "NFe não emitida: o emissor da NFe não terminou em 300 segundos e foi interrompido (tempo limite "
         "TempoLimiteEmissor do Carvao.INI)."},
        {"cancelled",
         {{End::Cancelled, -1}},
         {},
         "NFe não emitida: a espera foi cancelada e o emissor da NFe foi interrompido."},
        {"no return file",
         {{End::Exited, 0}},
         {},
         "NFe não emitida: o emissor da NFe terminou sem gravar o arquivo de retorno " + ret + "."},
        {"contingency DANFE program not found",
         {{End::Exited, 0}, {End::NotStarted, -1}},
         contingency,
         "NFe não emitida: o emissor do DANFE não foi encontrado em " + danfe + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        runner.calls.clear();
        // An earlier emission of the same key left its answer.
        writeReturn(authorized);
        QList<platform::ProcessOutcome> outcomes = c.outcomes;
        // Returns the next queued outcome, the emitter's first and then the DANFE program's.
        // firstAnswer is written only during the emitter's run. In "crashed" and "ended with an
        // error" that answer is an authorization, yet nothing may be recorded because the outcome
        // failed.
        runner.onWatch = [&](const test::FakeProcessRunner::Call& call) {
            if (call.program == emitter && !c.firstAnswer.isEmpty()) writeReturn(c.firstAnswer);
            return outcomes.takeFirst();
        };
        EmitterHandoff handoff(t.db(), programs, runner, dialogs);
        try {
            handoff.emitInvoice(kKey, {4521, "1"});
            ADD_FAILURE() << "no error";
        } catch (const common::Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_TRUE(stored("PROTOCOLO").isNull());
        EXPECT_TRUE(stored("AutorizacaoNFe").isNull());
        // Runs stop at the first failure: one run when the emitter failed, two when contingency
        // went on to the missing DANFE program.
        EXPECT_EQ(runner.calls.size(), c.outcomes.size());
    }
    // The first wait is labelled for the clerk and bounded by the default 300 seconds, the value
    // the timeout message quotes.
    EXPECT_EQ(runner.waits.value(0).text, "Aguardando o emissor da NFe...");
    EXPECT_EQ(runner.waits.value(0).timeoutSeconds, 300);
}

// After a good emission, the emitter setting pointed at a program that is not there: the old answer is
// not taken for a new one.
TEST_P(EmitterHandoffTest, AMissingEmitterIsToldEvenAfterAGoodEmission) {
    // An authorization left on disk by an earlier good emission of the same key.
    writeReturn(returnLine("0", kProtocol, "Autorizado o uso da NF-e"));
    programs.emitter = "nfe/NaoExiste";
    // A real runner, so the missing program is found missing by actually trying to start it.
    platform::QtProcessRunner real;
    EmitterHandoff handoff(t.db(), programs, real, dialogs);
    try {
        handoff.emitInvoice(kKey, {4521, "1"});
        ADD_FAILURE() << "no error";
    } catch (const common::Error& e) {
        // The relative setting appears in the message resolved against the installation folder.
        EXPECT_EQ(e.message(), "NFe não emitida: o emissor da NFe não foi encontrado em " +
                                   QDir(t.folder()).filePath("nfe/NaoExiste") + ".");
    }
    EXPECT_TRUE(stored("AutorizacaoNFe").isNull());
    // The old return file must be gone afterwards, so a later read cannot take it as this
    // invoice's answer.
    EXPECT_FALSE(QFile::exists(programs.returnFile(kKey)));
}

// Invoices whose keys coincide (the key carries the settings' series and six digits of the number) never
// share the files waiting for the emitter: the invoice that wrote them is kept beside them, or read from
// the movement record when it was not.
TEST_P(EmitterHandoffTest, FilesOfAnotherInvoiceWithTheSameKeyAreNeverTaken) {
    struct Case {
        const char* name;
        QString movementNumber, movementSerie; // of the waiting movement record; empty: no files wait
        QVariant ownerNumber;                  // kept beside them; null: none
        QString ownerSerie;
        invoicing::InvoiceNumber emitted;
        QString refusedFor;           // the waiting invoice named in the refusal; empty: accepted
        QString waitingProtocol = {}; // the emitter's answer already recorded on invoice 3313 of series 1
    };
    // With no files, files of the same invoice, or files without an owner whose movement record
    // names this invoice, the key is claimed. Files of another series, or of a number sharing the
    // six last digits, are refused with that invoice named; 01003313 is shown as 1003313. The
    // owner file decides the series when its number matches the movement record's; otherwise the
    // movement record is used. Once the waiting invoice has a protocol, its files no longer block.
    const Case cases[] = {
        {"nothing waits", {}, {}, {}, {}, {3313, "1"}, {}},
        {"the same invoice again", "00003313", "1   ", 3313, "1", {3313, "1"}, {}},
        {"same number, other series", "00003313", "1   ", 3313, "1", {3313, "2"}, "nota 3313 da série 1"},
        {"other series the other way", "00003313", "1   ", 3313, "2", {3313, "1"}, "nota 3313 da série 2"},
        {"number beyond six digits", "01003313", "1   ", {}, {}, {3313, "1"}, "nota 1003313 da série 1"},
        {"files without their owner", "00003313", "1   ", {}, {}, {3313, "1"}, {}},
        {"an owner left by files since replaced",
         "00003313",
         "1   ",
         1003313,
         "2",
         {3313, "2"},
         "nota 3313 da série 1"},
        {"same number, other series, the waiting one answered for",
         "00003313",
         "1   ",
         3313,
         "1",
         {3313, "2"},
         {},
         "135260000012345"},
    };
    const QString key = QStringLiteral("CE011003313 ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the 3313 row of an earlier case. Only the last case inserts it again, with a
        // protocol, as the waiting invoice already answered for.
        data::exec(t.db(), "DELETE FROM nfe WHERE Nro_nfe = ?", {3313});
        if (!c.waitingProtocol.isEmpty())
            test::insertInvoice(t.db(), 77, "EF", 3313, {{"Serie", "1"}, {"PROTOCOLO", c.waitingProtocol}});
        // Deletes everything under nfe, including an owner file rewritten by an earlier accepted
        // case, so each case sees only its own files.
        QDir(t.folder() + "/nfe").removeRecursively();
        QDir(t.folder()).mkpath("nfe/Entrada");
        if (!c.movementNumber.isEmpty()) {
            QFile mv(programs.movementFile(key));
            ASSERT_TRUE(mv.open(QIODevice::WriteOnly));
            // A fixed-width line: "EMPR" and 60 blanks, the key, fixed fields, the series padded
            // to four characters, the number as eight digits, then a date.
            mv.write(("EMPR" + QString(60, ' ') + key + "001EF  01    " + c.movementSerie + c.movementNumber +
                      "20260601\r\n")
                         .toLatin1());
        }
        if (!c.ownerNumber.isNull()) {
            QDir(t.folder()).mkpath("nfe/Notas");
            QFile owner(programs.ownerFile(key));
            ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
            // The owner file is INI-style with a [Nota] section. The two-string arg fills %1 and
            // %2 in a single pass.
            owner.write(QString("[Nota]\r\nNro_nfe=%1\r\nSerie=%2\r\n")
                            .arg(c.ownerNumber.toString(), c.ownerSerie)
                            .toLatin1());
        }
        EmitterHandoff handoff(t.db(), programs, runner, dialogs);
        try {
            // Either returns, claiming the key's files for the emitted invoice, or throws
            // common::Error naming the invoice whose files wait.
            handoff.claimKey(key, c.emitted);
            EXPECT_TRUE(c.refusedFor.isEmpty()) << "accepted";
            // From now on the files of the key are this invoice's.
            QFile owner(programs.ownerFile(key));
            ASSERT_TRUE(owner.open(QIODevice::ReadOnly));
            EXPECT_EQ(
                QString::fromLatin1(owner.readAll()),
                QString("[Nota]\r\nNro_nfe=%1\r\nSerie=%2\r\n").arg(c.emitted.nroNfe).arg(c.emitted.serie));
        } catch (const common::Error& e) {
            // Prints the refusal when none was expected, and stops the case there.
            ASSERT_FALSE(c.refusedFor.isEmpty()) << e.message().toStdString();
            // The refusal names the waiting invoice, the Entrada folder holding its files, and the
            // invoice to emit once they are processed.
            EXPECT_EQ(
                e.message(),
                QString("NFe não emitida: os arquivos da %1 têm a mesma chave CE011003313 e aguardam o "
                        "emissor em %2. Emita a nota %3 da série %4 depois que o emissor processar esses "
                        "arquivos, ou remova-os.")
                    .arg(c.refusedFor, QDir(t.folder()).filePath("nfe/Entrada"))
                    .arg(c.emitted.nroNfe)
                    .arg(c.emitted.serie));
        }
    }
}

TEST_P(EmitterHandoffTest, TheKeysFilesNeverReachTheInstallationsFiles) {
    // A SQLite database under the installation: the company's own, or one beside a server's.
    QString database = t.dataSource().path;
    // Under SQLite the test database already lives in the installation. Other backends get a
    // SQLite file made there, so the database check has a target.
    if (t.dialect() != data::Dialect::SQLite) {
        database = QDir(t.folder()).filePath("outra.db");
        QSqlDatabase db = data::createSqliteDatabase(database, "handoff-other");
        data::exec(db, "CREATE TABLE t (n INTEGER)");
    }
    const QString ini = QDir(t.folder()).filePath("Carvao.INI");
    ASSERT_TRUE(QFile(ini).open(QIODevice::WriteOnly));
    data::protectFile(ini);
    const QString key = QStringLiteral("CE011003313 ");
    const struct {
        const char* name;
        QString linked, to;
        const char* refusal;
    } cases[] = {
        {"the owner file a hard link to a database", programs.ownerFile(key), database,
         "é um banco de dados"},
        {"the owner file a hard link to Carvao.INI", programs.ownerFile(key), ini, "(Carvao.INI)"},
        {"the movement file a hard link to a database", programs.movementFile(key), database,
         "é um banco de dados"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing nfe also removes the previous case's link, so ::link below does not find its
        // target path already taken.
        QDir(t.folder() + "/nfe").removeRecursively();
        QDir(t.folder()).mkpath("nfe/Entrada");
        QDir(t.folder()).mkpath("nfe/Notas");
        // A hard link makes the owner or movement path the same file as the database or
        // Carvao.INI, so any write through it would change that file. The link must succeed for
        // the case to mean anything.
        ASSERT_EQ(::link(QFile::encodeName(c.to).constData(), QFile::encodeName(c.linked).constData()), 0);
        EmitterHandoff handoff(t.db(), programs, runner, dialogs);
        try {
            handoff.claimKey(key, {3313, "1"});
            ADD_FAILURE() << "accepted";
        } catch (const common::Error& e) {
            // The refusal names the linked path and says what it is: a database or Carvao.INI.
            EXPECT_TRUE(e.message().startsWith("NFe não emitida: O arquivo " + c.linked))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
        }
    }
    // Carvao.INI was created empty, so size 0 shows no case wrote through its link.
    EXPECT_EQ(QFileInfo(ini).size(), 0);
    // The test database still answers with invoice 4521 after every refused claim.
    EXPECT_EQ(stored("Nro_nfe").toInt(), 4521);
    if (t.dialect() != data::Dialect::SQLite) {
        // Closes the extra connection and unregisters its name so it is not left open after the
        // test.
        QSqlDatabase::database("handoff-other").close();
        QSqlDatabase::removeDatabase("handoff-other");
    }
}

// The demo's simulator, run as the emitter is: it authorizes an invoice whose movement file it finds and
// rejects one whose files were never written.
TEST_P(EmitterHandoffTest, TheDemoSimulatorAnswersAsTheEmitterDoes) {
    // Installs the simulator under the test folder, which programs.installDir points at.
    invoicing::installEmitterSimulator(t.folder(), QStringLiteral(BRASALIS_EMITTER_SIMULATOR));
    // An empty movement file suffices: the simulator authorizes when the file is present, and none
    // is written for 4522.
    QFile movement(QDir(t.folder()).filePath("nfe/Entrada/mvCE011004521"));
    ASSERT_TRUE(movement.open(QIODevice::WriteOnly));
    movement.close();
    // Shadows the fixture's runner, so here the simulator really runs.
    platform::QtProcessRunner runner;
    EmitterHandoff handoff(t.db(), programs, runner, dialogs);
    EXPECT_EQ(handoff.emitInvoice(kKey, {4521, "1"}), "0");
    EXPECT_TRUE(stored("PROTOCOLO").toString().startsWith("SIMULADOR-"))
        << stored("PROTOCOLO").toString().toStdString();
    EXPECT_EQ(stored("AutorizacaoNFe").toDouble(), 0.0);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // Invoice 4522 has no movement file, so the answer is status 9, state 2 is stored, and the
    // simulator's message is shown as an error.
    EXPECT_EQ(handoff.emitInvoice("CE011004522 ", {4522, "1"}), "9");
    EXPECT_EQ(stored("AutorizacaoNFe", 4522).toDouble(), 2.0);
    EXPECT_EQ(dialogs.messages,
              (QList<Message>{{MessageKind::Error,
                               "SIMULADOR: arquivo de movimento nfe/Entrada/mvCE011004522 nao encontrado"}}));
}

TEST(EmitterPrograms, SettingsOfTheCompanyResolveAgainstTheInstallation) {
    QTemporaryDir dir;
    QFile ini(dir.filePath("Carvao.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Company sections are named in [Empresa]. The lowercase emissordanfe and tempolimiteemissor
    // are expected to be read, so key case does not matter.
    ini.write("[Empresa]\r\n1=CARVAO A\r\n2=CARVAO B\r\n3=CARVAO C\r\n[CARVAO B]\r\n"
              "EmissorNFE=/opt/emissor/EmissorNFE\r\nemissordanfe=bin/danfe\r\ntempolimiteemissor=45\r\n"
              "[CARVAO C]\r\nTempoLimiteEmissor=cinco\r\n");
    ini.close();
    // CARVAO A has no section of its own, so both programs fall back to the defaults under nfe in
    // the installation.
    const EmitterPrograms a = EmitterPrograms::load(dir.path(), "CARVAO A");
    EXPECT_EQ(a.emitterPath(), QDir(dir.path()).filePath("nfe/EmissorNFE"));
    EXPECT_EQ(a.danfePath(), QDir(dir.path()).filePath("nfe/EmissorDanfe"));
    const EmitterPrograms b = EmitterPrograms::load(dir.path(), "CARVAO B");
    // An absolute setting is kept as written, while the relative bin/danfe is resolved against the
    // installation.
    EXPECT_EQ(b.emitterPath(), "/opt/emissor/EmissorNFE");
    EXPECT_EQ(b.danfePath(), QDir(dir.path()).filePath("bin/danfe"));
    EXPECT_EQ(b.returnFile("CE011004521 "), QDir(dir.path()).filePath("nfe/Retorno/CE011004521.ret"));
    // Seconds an emitter is awaited: 300 unless the company's section says otherwise.
    EXPECT_EQ(a.timeoutSeconds, 300);
    EXPECT_EQ(b.timeoutSeconds, 45);
    // A non-numeric TempoLimiteEmissor falls back to 300 seconds.
    EXPECT_EQ(EmitterPrograms::load(dir.path(), "CARVAO C").timeoutSeconds, 300);
}

// Instantiates the parameterized suite; GetParam returns each backend name supplied here.
BRASALIS_INSTANTIATE_BACKENDS(EmitterHandoffTest);

} // namespace
