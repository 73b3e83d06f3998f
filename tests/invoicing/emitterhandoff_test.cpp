// The emitter hand-off against stand-ins of the emitter: each writes the return line its case needs.
#include "invoicing/emitterhandoff.h"

#include "invoicing/simulatorinstall.h"

#include "common/error.h"
#include "data/database.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QQueue>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using invoicing::EmitterHandoff;
using invoicing::EmitterPrograms;
using test::Message;
using test::MessageKind;

namespace {

const QString kKey = QStringLiteral("CE011004521 ");
const QString kProtocol =
    QStringLiteral("135260000123456ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"); // 45: cut to 44 below

// A return line: status, a 44-character protocol, the message.
QString returnLine(const QString& status, const QString& protocol, const QString& message) {
    return status + protocol.left(44).leftJustified(44) + message;
}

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
        QDir(t.folder()).mkpath("nfe/Retorno");
        runner.onRun = [this](const test::FakeProcessRunner::Call& call) {
            if (call.program.endsWith("EmissorNFE") && !answers.isEmpty()) writeReturn(answers.dequeue());
            return 0;
        };
        test::insertEntry(t.db(), 77);
        test::insertInvoice(t.db(), 77, "EF", 4521, {{"Serie", "1"}});
        test::insertInvoice(t.db(), 78, "EF", 4522, {{"Serie", "1"}});
    }

    void writeReturn(const QString& line) {
        QFile file(programs.returnFile(kKey));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(line.toLatin1() + "\r\n");
    }
    QVariant stored(const QString& column, int number = 4521) {
        return test::scalar(t.db(), "SELECT " + column + " FROM nfe WHERE Nro_nfe = ?", {number});
    }
};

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
    const QString erro = QStringLiteral("Erro de comunicacao com a SEFAZ");
    const QString rro = QStringLiteral("rro de comunicacao com a SEFAZ");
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
        data::exec(t.db(), "UPDATE nfe SET PROTOCOLO = NULL, AutorizacaoNFe = NULL");
        dialogs.clear();
        runner.calls.clear();
        answers = QQueue<QString>();
        for (const QString& line : c.returns)
            answers.enqueue(line);
        for (bool answer : c.answers)
            dialogs.answers.enqueue(answer);

        EmitterHandoff handoff(t.db(), programs, runner, dialogs);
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
        QStringList runs;
        for (const auto& call : runner.calls) {
            runs << call.args.join('|');
            EXPECT_EQ(call.workingDir, t.folder());
        }
        EXPECT_EQ(runs, c.runs);
        // The other invoice of the series is never touched.
        EXPECT_TRUE(stored("AutorizacaoNFe", 4522).isNull());
    }
}

TEST_P(EmitterHandoffTest, AMissingReturnFileStopsWithNothingRecorded) {
    EmitterHandoff handoff(t.db(), programs, runner, dialogs);
    try {
        handoff.emitInvoice(kKey, {4521, "1"});
        FAIL() << "no error";
    } catch (const common::Error& e) {
        EXPECT_TRUE(e.message().startsWith("Não foi possível ler o arquivo de retorno do emissor da NFe"))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("CE011004521.ret")) << e.message().toStdString();
    }
    EXPECT_TRUE(stored("AutorizacaoNFe").isNull());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The demo's simulator, run as the emitter is: it authorizes an invoice whose movement file it finds and
// rejects one whose files were never written.
TEST_P(EmitterHandoffTest, TheDemoSimulatorAnswersAsTheEmitterDoes) {
    invoicing::installEmitterSimulator(t.folder(), QStringLiteral(BRASALIS_EMITTER_SIMULATOR));
    QFile movement(QDir(t.folder()).filePath("nfe/Entrada/mvCE011004521"));
    ASSERT_TRUE(movement.open(QIODevice::WriteOnly));
    movement.close();
    platform::QtProcessRunner runner;
    EmitterHandoff handoff(t.db(), programs, runner, dialogs);
    EXPECT_EQ(handoff.emitInvoice(kKey, {4521, "1"}), "0");
    EXPECT_TRUE(stored("PROTOCOLO").toString().startsWith("SIMULADOR-"))
        << stored("PROTOCOLO").toString().toStdString();
    EXPECT_EQ(stored("AutorizacaoNFe").toDouble(), 0.0);
    EXPECT_TRUE(dialogs.messages.isEmpty());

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
    ini.write("[Empresa]\r\n1=CARVAO A\r\n2=CARVAO B\r\n[CARVAO B]\r\nEmissorNFE=/opt/emissor/EmissorNFE\r\n"
              "emissordanfe=bin/danfe\r\n");
    ini.close();
    const EmitterPrograms a = EmitterPrograms::load(dir.path(), "CARVAO A");
    EXPECT_EQ(a.emitterPath(), QDir(dir.path()).filePath("nfe/EmissorNFE"));
    EXPECT_EQ(a.danfePath(), QDir(dir.path()).filePath("nfe/EmissorDanfe"));
    const EmitterPrograms b = EmitterPrograms::load(dir.path(), "CARVAO B");
    EXPECT_EQ(b.emitterPath(), "/opt/emissor/EmissorNFE");
    EXPECT_EQ(b.danfePath(), QDir(dir.path()).filePath("bin/danfe"));
    EXPECT_EQ(b.returnFile("CE011004521 "), QDir(dir.path()).filePath("nfe/Retorno/CE011004521.ret"));
}

BRASALIS_INSTANTIATE_BACKENDS(EmitterHandoffTest);

} // namespace
