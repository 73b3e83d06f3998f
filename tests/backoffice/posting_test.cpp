// The posting run into the stand-in back office over ODBC: the note's records and registers, the export
// mark, the failure files and the run's stops, on a SQLite and a PostgreSQL back office.
#include "postingfixture.h"

#include "nfe/backofficefile.h"
#include "support/builders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace brasalis::test {
namespace {

using backoffice::PostingResult;

// GetParam() gives the back-end name, which is passed to PostingFixture and compared with
// kPostgresql. BRASALIS_INSTANTIATE_BACKENDS, at the end, runs each test once per back end.
class PostingTest : public ::testing::TestWithParam<std::string> {};

// A macro rather than a function, because GTEST_SKIP returns from the function it is written in;
// this way it ends the test body itself. Inside a loop it declares a new fixture on each pass.
#define POSTING_FIXTURE(f)                                                                                   \
    PostingFixture f(GetParam());                                                                            \
    if (!f.skipReason().isEmpty()) GTEST_SKIP() << f.skipReason().toStdString()

TEST_P(PostingTest, PurchaseWritesItsRegistersNoteRecordsAndLogRowThenMarksTheInvoice) {
    POSTING_FIXTURE(f);
    // INSS 46 comes back as MV's despesafora and as the PREV deduction. The due date comes back as
    // CPagar's DattaVenc in yyyy/MM/dd form.
    f.addInvoice(123, "EF", {},
                 {{"Vlr_inss", 46.0}, {"Data_Vencto", QDateTime(QDate(2026, 12, 20), QTime())}});
    f.addReceipt(123);
    const PostingResult r = f.post();
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(f.exportDate(123), QDate(2026, 12, 10));
    EXPECT_TRUE(f.messages.contains("NF: 1/123 (Nota enviada com Sucesso)"))
        << f.messages.join("\n").toStdString();
    EXPECT_EQ(f.messages.last(), "Fim de Processamento");

    // The note key, as noteKeyOf builds it: C, E for an EF invoice, filial 01, series 1, and the
    // number padded to six digits.
    const QString key = "CE011000123";
    // The producer becomes the company's first supplier, its texts cleaned.
    EXPECT_EQ(f.bo1("SELECT Codigo FROM Fornecedores WHERE CNPJ = ?", {"11144477735"}).toString(), "000001");
    // LimpaTexto on the producer's name: the apostrophe becomes a blank and & becomes E. The sale
    // test shows the same name kept as it is for a customer.
    EXPECT_EQ(f.bo1("SELECT Nome FROM Fornecedores").toString(), "JOAO D ARC E FILHOS");
    EXPECT_EQ(f.bo1("SELECT Endereco FROM Fornecedores").toString(), "FAZENDA  BOA VISTA ");
    EXPECT_EQ(f.bo1("SELECT GrupoImpostos FROM Fornecedores").toString(), "GPF");
    EXPECT_EQ(f.bo1("SELECT Estatus FROM Fornecedores").toString(), "A");
    EXPECT_EQ(f.bo1("SELECT Nome FROM Estados WHERE Sigla = 'MG'").toString(), "MINAS GERAIS");
    EXPECT_EQ(f.bo1("SELECT NOME FROM MUNICIPIOS WHERE CODIGO = '3120904'").toString(), "CURVELO");

    // One query reads many columns of a single row, so it goes straight to the back-office
    // connection rather than through bo1.
    QSqlQuery mv = exec(
        f.bo.direct(),
        "SELECT Fato, Serie, Numero, DattaEmissao, Valor, CFOP, CFOPDescricao, TipoNota, Natureza, "
        "despesafora, textoobserv, Edicao, CodMunicPrestServ, NfeFinalidade, Transacao FROM MV WHERE Seq = ?",
        {key});
    ASSERT_TRUE(mv.next());
    EXPECT_EQ(mv.value(0).toString(), "EF");
    EXPECT_EQ(mv.value(1).toString(), "1");
    EXPECT_EQ(mv.value(2).toString(), "123");
    EXPECT_EQ(mv.value(3).toString(), "2026/12/01");
    EXPECT_DOUBLE_EQ(mv.value(4).toDouble(), 2000.0);
    // The invoice's CFOP "1.101" is written without its point.
    EXPECT_EQ(mv.value(5).toString(), "1101");
    EXPECT_EQ(mv.value(6).toString(), "COMPRA PARA INDUSTRIALIZACAO");
    EXPECT_EQ(mv.value(7).toString(), "N");
    EXPECT_EQ(mv.value(8).toString(), "NAT1");
    EXPECT_DOUBLE_EQ(mv.value(9).toDouble(), 46.0);
    // Trailing blanks in the observation text are kept.
    EXPECT_EQ(mv.value(10).toString(), "CARGA DE CARVAO    ");
    EXPECT_EQ(mv.value(11).toString(), "20261210@@004321");
    EXPECT_EQ(mv.value(12).toString(), "3120904");
    EXPECT_EQ(mv.value(13).toString(), "1");
    EXPECT_EQ(mv.value(14).toString(), key);
    mv.finish();

    EXPECT_EQ(f.bo1("SELECT Nome FROM MVItens WHERE SeqNota = ?", {key}).toString(), "CARVAO VEGETAL  MDC");
    EXPECT_EQ(f.bo1("SELECT SeqProduto FROM MVItens WHERE SeqNota = ?", {key}).toInt(), 10);
    // A person: IPI and ICMS, the ICMS record second.
    EXPECT_EQ(f.boCount("MVImpostos", "SeqItem = ?", {key}), 2);
    // An item's tax records are keyed by the note key plus their position.
    EXPECT_EQ(f.bo1("SELECT Imposto FROM MVImpostos WHERE Seq = ?", {key + "2"}).toString(), "ICMS");
    EXPECT_DOUBLE_EQ(
        f.bo1("SELECT Valor FROM MVDeducoes WHERE Seqnota = ? AND Tipo = 'PREV'", {key}).toDouble(), 46.0);
    EXPECT_EQ(f.bo1("SELECT Fornecedor FROM MVFornec WHERE SeqNota = ?", {key}).toString(), "000001");
    EXPECT_EQ(f.bo1("SELECT Numero FROM CPagar WHERE Seq = ?", {key}).toInt(), 123);
    EXPECT_EQ(f.bo1("SELECT DattaVenc FROM CPagar WHERE Seq = ?", {key}).toString(), "2026/12/20");
    EXPECT_EQ(f.bo1("SELECT TIPO FROM MVTRANSP WHERE SEQNOTA = ?", {key}).toString(), "T");
    EXPECT_EQ(f.bo1("SELECT CODIGO FROM MOTORISTAS WHERE CPF = ?", {"52998224725"}).toString(), "000001");
    EXPECT_EQ(f.bo1("SELECT Motorista FROM GusaCustoVRC WHERE SEQNOTA = ?", {key}).toString(), "000001");
    EXPECT_EQ(f.bo1("SELECT Seq FROM Diario WHERE Registro = ?", {key}).toString(), "000000000001");
    // A purchase writes no customer note. NotasRec.txt stays empty when no note fails.
    EXPECT_EQ(f.boCount("MVClientes"), 0);
    EXPECT_TRUE(f.fileText("NotasRec.txt").isEmpty());
}

TEST_P(PostingTest, SaleBecomesACustomerNoteAndOnlyThePostedInvoiceIsMarked) {
    POSTING_FIXTURE(f);
    // Same number in both kinds; the entry invoice's municipality is unknown, so it is never selected.
    f.addInvoice(7, "SC", {{"Natureza", "VEN"}, {"TIPO_PESS_PRODUTOR", "J"}},
                 {{"Serie", "2"}, {"CFOP", "5.101"}});
    f.addInvoice(7, "EF", {{"Nom_munic_produtor", "LUGAR NENHUM"}});
    const PostingResult r = f.post();
    // selected counts only the invoices the run takes; the entry invoice with the unknown
    // municipality is not among them.
    EXPECT_EQ(r.selected, 1);
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(f.exportDate(7, "SC"), QDate(2026, 12, 10));
    // exportDate takes the kind as well, because both invoices carry number 7.
    EXPECT_FALSE(f.exportDate(7, "EF").isValid());
    const QString key = "CS011000007";
    // S for a sale, against N for the purchase in the previous test.
    EXPECT_EQ(f.bo1("SELECT TipoNota FROM MV WHERE Seq = ?", {key}).toString(), "S");
    EXPECT_EQ(f.bo1("SELECT Natureza FROM MV WHERE Seq = ?", {key}).toString(), "VEN");
    EXPECT_EQ(f.bo1("SELECT Cliente FROM MVClientes WHERE SeqNota = ?", {key}).toString(), "000001");
    EXPECT_EQ(f.bo1("SELECT Nome FROM Clientes").toString(),
              "JOAO D'ARC & FILHOS"); // customers' texts as they are
    // Transport type P here, against T for the purchase.
    EXPECT_EQ(f.bo1("SELECT TIPO FROM MVTRANSP WHERE SEQNOTA = ?", {key}).toString(), "P");
    EXPECT_EQ(f.boCount("MVFornec"), 0);
    EXPECT_EQ(f.boCount("CPagar"), 0);
    // A company: IPI, PIS, COFINS and ICMS fourth.
    EXPECT_EQ(f.boCount("MVImpostos", "SeqItem = ?", {key}), 4);
    // The PIS record, second: 1.65 % of the note's 2000 is 33.
    EXPECT_DOUBLE_EQ(f.bo1("SELECT Valor FROM MVImpostos WHERE Seq = ?", {key + "2"}).toDouble(), 33.0);
    EXPECT_EQ(f.bo1("SELECT Imposto FROM MVImpostos WHERE Seq = ?", {key + "4"}).toString(), "ICMS");
}

TEST_P(PostingTest, AStepFailingInTheThirdOfFiveInvoicesRollsBackOnlyThatNote) {
    POSTING_FIXTURE(f);
    for (int n = 1; n <= 5; ++n)
        f.addInvoice(n);
    // The transport record of the third note is already there: its insert meets the key.
    exec(f.bo.direct(), "INSERT INTO MVTRANSP (SEQNOTA, EMPRESA) VALUES (?, ?)", {"CE011000003", "001"});
    const PostingResult r = f.post();
    EXPECT_EQ(r.posted, 4);
    EXPECT_EQ(r.failed, 1);
    for (int n : {1, 2, 4, 5})
        EXPECT_TRUE(f.exportDate(n).isValid()) << n;
    EXPECT_FALSE(f.exportDate(3).isValid());
    // Nothing of the failed note is left, neither its header nor its items.
    EXPECT_EQ(f.boCount("MV", "Seq = ?", {"CE011000003"}), 0);
    EXPECT_EQ(f.boCount("MVItens", "SeqNota = ?", {"CE011000003"}), 0);
    // One Diario row per posted note: four.
    EXPECT_EQ(f.boCount("Diario"), 4);
    EXPECT_TRUE(f.messages.contains(" Erro Transportador Nota : CE011000003 -  (Não foi atualizado)"));
    // The failed key is listed in NotasRec.txt, followed by CR LF.
    EXPECT_EQ(f.fileText("NotasRec.txt"), "CE011000003\r\n");
    // The log line starts with the date and time, then the key twice.
    EXPECT_TRUE(f.fileText("ComCarvaoKorda.log")
                    .startsWith("10/12/2026 09:30:15 CE011000003CE011000003Erro Nota - "));
    EXPECT_EQ(f.messages.last(), "Fim de Processamento");

    // Once the cause is gone the next run posts it; the key stays listed until it fails again.
    exec(f.bo.direct(), "DELETE FROM MVTRANSP WHERE SEQNOTA = ? AND NOME IS NULL", {"CE011000003"});
    const PostingResult again = f.post();
    // Only the unmarked third invoice is selected again.
    EXPECT_EQ(again.selected, 1);
    EXPECT_EQ(again.posted, 1);
    EXPECT_TRUE(f.exportDate(3).isValid());
    // The file is not rewritten by a run with no failure, so the earlier key stays.
    EXPECT_EQ(f.fileText("NotasRec.txt"), "CE011000003\r\n");
}

TEST_P(PostingTest, ANoteAlreadyInTheBackOfficeIsSkippedAndAnOwnNoteLeftUnmarkedIsMarked) {
    POSTING_FIXTURE(f);
    f.addInvoice(1);
    f.addInvoice(2);
    // Invoice 1 entered in the back office by hand under another sequence.
    exec(f.bo.direct(),
         "INSERT INTO MV (Seq, Empresa, Fato, Filial, Serie, Numero, DattaEmissao) VALUES (?, ?, ?, ?, ?, ?, "
         "?)",
         {"MANUAL1", "001", "EF", "01", "1", "1", "2026/12/01"});
    exec(f.bo.direct(), "INSERT INTO MVFornec (SeqNota, Empresa) VALUES (?, ?)", {"MANUAL1", "001"});
    PostingResult r = f.post();
    // Invoice 1 is skipped because its note is already there under MANUAL1, and it stays unmarked.
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.posted, 1);
    EXPECT_FALSE(f.exportDate(1).isValid());
    EXPECT_TRUE(f.exportDate(2).isValid());
    EXPECT_EQ(f.boCount("MV"), 2);

    // The mark of invoice 2 lost after its commit: the next run finds its note and only marks it.
    exec(f.company.db(), "UPDATE nfe SET Dat_exportacao = NULL WHERE Nro_nfe = 2");
    r = f.post();
    // Invoice 1 is skipped again. Invoice 2 counts as posted but is only marked: MV and Diario
    // keep their counts.
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.posted, 1);
    EXPECT_TRUE(f.exportDate(2).isValid());
    EXPECT_EQ(f.boCount("MV"), 2);
    EXPECT_EQ(f.boCount("Diario"), 1);
    // Neither the skip nor the re-marking writes a message.
    EXPECT_EQ(f.messages, QStringList{"Fim de Processamento"});
}

TEST_P(PostingTest, TheNoteKeyPreCheckStopsTheRun) {
    POSTING_FIXTURE(f);
    f.addInvoice(1);
    f.addInvoice(2);
    f.addInvoice(3);
    // The key of invoice 2 taken by a note of another date.
    exec(f.bo.direct(),
         "INSERT INTO MV (Seq, Empresa, Fato, Filial, Serie, Numero, DattaEmissao) VALUES (?, ?, ?, ?, ?, ?, "
         "?)",
         {"CE011000002", "001", "EF", "01", "1", "2", "2025/01/01"});
    const PostingResult r = f.post();
    // The run stops at invoice 2, so invoice 3 is never reached, while invoice 1, posted before
    // the stop, keeps its mark.
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.posted, 1);
    EXPECT_TRUE(f.exportDate(1).isValid());
    EXPECT_FALSE(f.exportDate(2).isValid());
    EXPECT_FALSE(f.exportDate(3).isValid());
    EXPECT_EQ(f.messages.mid(f.messages.size() - 2),
              (QStringList{" Nota fiscal já existe na retaguarda: CE011000002",
                           " Erro Notas: CE011000002 -  (Não foi atualizado)"}));
    EXPECT_EQ(f.fileText("NotasRec.txt"), "CE011000002\r\n");
}

TEST_P(PostingTest, PreChecksNameEveryMissingCode) {
    POSTING_FIXTURE(f);
    // The CFOP "1.999" is reported without its point, as 1999.
    f.addInvoice(1, "EF", {}, {{"CFOP", "1.999"}});
    f.settings.setValue("CondPagto", "999");
    f.settings.setValue("CodImpostoCofins", "XX");
    const PostingResult r = f.post();
    EXPECT_TRUE(r.stopped);
    // Each missing code gets its own message, in this order, before the note's failure line, and
    // no note is written.
    EXPECT_EQ(f.messages,
              (QStringList{" Erro - Código Cond. Pagamento não cadastrado na retaguarda: 999",
                           " Erro - Código CFOP não cadastrado na retaguarda: 1999",
                           " Erro - Código do Imposto COFINS não cadastrado na  Empresa da retaguarda:  XX",
                           " Erro Notas: CE011000001 -  (Não foi atualizado)"}));
    EXPECT_EQ(f.boCount("MV"), 0);
}

TEST_P(PostingTest, RegistersAreFoundBeforeTheyAreCreated) {
    POSTING_FIXTURE(f);
    // The producer known as exempt: its registration and address are brought up to date, its code kept.
    exec(f.bo.direct(), "INSERT INTO Fornecedores (Empresa, Codigo, CNPJ, InscEst) VALUES (?, ?, ?, ?)",
         {"001", "F00009", "11144477735", "ISENTO"});
    exec(f.bo.direct(), "INSERT INTO MOTORISTAS (EMPRESA, CODIGO, CPF) VALUES (?, ?, ?)",
         {"001", "000129", "99999999999"});
    exec(f.bo.direct(), "INSERT INTO MOTORISTAS (EMPRESA, CODIGO, CPF) VALUES (?, ?, ?)",
         {"001", "000120", "88888888888"});
    f.addInvoice(1);
    f.addReceipt(1);
    f.addInvoice(2);
    f.addReceipt(2);
    const PostingResult r = f.post();
    EXPECT_EQ(r.posted, 2);
    // The supplier is found by its CNPJ, so no second row is created and both notes link to
    // F00009.
    EXPECT_EQ(f.boCount("Fornecedores"), 1);
    // The stored ISENTO registration is replaced by the producer's.
    EXPECT_EQ(f.bo1("SELECT InscEst FROM Fornecedores").toString(), "0012345670088");
    EXPECT_EQ(f.bo1("SELECT CEP FROM Fornecedores").toString(), "35790000");
    EXPECT_EQ(f.bo1("SELECT Cidade FROM Fornecedores").toString(), "CURVELO");
    EXPECT_EQ(f.boCount("MVFornec", "Fornecedor = ?", {"F00009"}), 2);
    // 000129 steps to 000120, taken, then to 000130; the second receipt finds that driver.
    EXPECT_EQ(f.bo1("SELECT CODIGO FROM MOTORISTAS WHERE CPF = ?", {"52998224725"}).toString(), "000130");
    EXPECT_EQ(f.boCount("GusaCustoVRC", "Motorista = ?", {"000130"}), 2);
    // Two notes, yet the state and the municipality are each created once.
    EXPECT_EQ(f.boCount("Estados"), 1);
    EXPECT_EQ(f.boCount("MUNICIPIOS"), 1);
}

TEST_P(PostingTest, QuintaroMeteringDifferenceGoesToTheIcmsRecordAndTheFiscalText) {
    POSTING_FIXTURE(f);
    // The model is set in the company's own parametro table, not in the settings.
    exec(f.company.db(), "UPDATE parametro SET Modelo_NF = ?", {"Quintaro"});
    // 30 m3 at 50 makes an operation of 1500 on an ICMS base of 1000: the Quintaro row that yields
    // LF10 with a reduced base of 500 and 33.33 %.
    f.addInvoice(1, "EF", {},
                 {{"CFOP", "2.101"},
                  {"Qtd_m3", 30.0},
                  {"Vlr_m3", 50.0},
                  {"Vlr_icms", 120.0},
                  {"Vr_base_iocms", 1000.0},
                  {"Vlr_total", 1500.0}});
    ASSERT_EQ(f.post().posted, 1);
    QSqlQuery q = exec(f.bo.direct(),
                       "SELECT VrBase, Valor, Aliquota, VrRedBase, PercRedBase, EsquemaLF, CST FROM "
                       "MVImpostos WHERE Seq = ?",
                       {"CE0110000012"});
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 120.0);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 500.0);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 33.33);
    EXPECT_EQ(q.value(5).toString(), "LF10");
    EXPECT_EQ(q.value(6).toString(), "000");
    q.finish();
    EXPECT_EQ(f.bo1("SELECT textofiscal FROM MV").toString(), "DIFERENCA DE PRECO DE METRAGEM ");
}

TEST_P(PostingTest, TheBackOfficeDroppingTheConnectionInTheMiddleOfANoteLeavesNothingOfIt) {
    POSTING_FIXTURE(f);
    if (GetParam() != kPostgresql) GTEST_SKIP() << "a SQLite file has no server connection to drop";
    for (int n = 1; n <= 3; ++n)
        f.addInvoice(n);
    int items = 0;
    const PostingResult r = f.post([&](backoffice::TdtmCvPrincipal& module) {
        // The process id of the module's own back-office session, so terminate() ends exactly that
        // connection.
        const qint64 pid = scalar(module.backOffice(), "SELECT pg_backend_pid()").toLongLong();
        // The hook runs before each posting step with its name; the second GravaItem is the second
        // note's first item, after its header.
        module.setBeforeStep([&f, &items, pid](const QString& step) {
            // The server ends the connection after the second note's header was written.
            if (step == "GravaItem" && ++items == 2) f.bo.terminate(pid);
        });
    });
    // Note 3 is never tried. Note 2 counts as failed, and its header is gone from MV.
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(f.boCount("MV"), 1);
    EXPECT_TRUE(f.exportDate(1).isValid());
    EXPECT_FALSE(f.exportDate(2).isValid());
    EXPECT_FALSE(f.exportDate(3).isValid());
    EXPECT_EQ(f.fileText("NotasRec.txt"), "CE011000002\r\n");
    EXPECT_EQ(f.messages.last(), "Conexão com a retaguarda perdida; processamento interrompido.");

    // A new connection posts the rest, each once.
    const PostingResult again = f.post();
    EXPECT_EQ(again.posted, 2);
    EXPECT_EQ(f.boCount("MV"), 3);
    EXPECT_EQ(f.boCount("Diario"), 3);
    // After the second run, every company invoice carries an export mark.
    EXPECT_EQ(countRows(f.company.db(), "nfe", "Dat_exportacao IS NULL"), 0);
}

TEST_P(PostingTest, ANoteWhoseMarkWasLostIsOnlyMarkedWhateverTheInvoiceSeries) {
    // The note is written under the setting's series ("1"); the invoice may carry another.
    for (const QString serie : {"1", "2"}) {
        POSTING_FIXTURE(f);
        f.addInvoice(5, "EF", {}, {{"Serie", serie}});
        f.addInvoice(6, "EF", {}, {{"Serie", serie}});
        ASSERT_EQ(f.post().posted, 2) << f.messages.join("\n").toStdString();
        // Committed in the back office, mark lost.
        exec(f.company.db(), "UPDATE nfe SET Dat_exportacao = NULL WHERE Nro_nfe = 5");
        const PostingResult r = f.post();
        // With either series the existing note must be taken as this same note and only marked,
        // not reported as a taken key, which would stop the run.
        EXPECT_FALSE(r.stopped) << serie.toStdString() << ": " << f.messages.join("\n").toStdString();
        EXPECT_EQ(r.posted, 1) << serie.toStdString();
        EXPECT_TRUE(f.exportDate(5).isValid()) << serie.toStdString();
        EXPECT_EQ(f.boCount("MV"), 2);
        EXPECT_EQ(f.boCount("Diario"), 2);
    }
}

TEST_P(PostingTest, AReadOnlyCompanyDatabaseIsRefusedBeforeAnythingIsPosted) {
    POSTING_FIXTURE(f);
    f.addInvoice(1);
    f.addInvoice(2);
    const QString name = "posting_test_read_only_company";
    PostingResult r;
    {
        // A second, read-only connection under its own name, passed to post as the company
        // database.
        QSqlDatabase readOnly = data::openDatabase(f.company.dataSource(), name, f.company.user(),
                                                   f.company.password(), {}, data::Access::Read);
        r = f.post({}, readOnly);
        // Closed inside the block, so the handle is destroyed before the connection is removed
        // below.
        readOnly.close();
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.posted, 0);
    // The refusal comes before any note, so the back office gets neither a note nor a Diario row.
    EXPECT_EQ(f.boCount("MV"), 0);
    EXPECT_EQ(f.boCount("Diario"), 0);
    ASSERT_FALSE(f.messages.isEmpty());
    EXPECT_TRUE(f.messages.last().contains("só pode ser lido")) << f.messages.join("\n").toStdString();
    EXPECT_TRUE(f.messages.last().contains("nenhuma nota foi exportada"));
}

TEST_P(PostingTest, ADriverIsRegisteredOncePerTaxpayerAcrossPostings) {
    // The taxpayer may be an 11-digit CPF or a 14-digit CNPJ; each gets a new fixture and two
    // runs.
    for (const QString taxpayer : {"52998224725", "11222333000181"}) {
        POSTING_FIXTURE(f);
        for (int n = 1; n <= 2; ++n) {
            f.addInvoice(n);
            f.addReceipt(n, {{"Cpf", taxpayer}});
        }
        ASSERT_EQ(f.post().posted, 2);
        f.addInvoice(3);
        f.addReceipt(3, {{"Cpf", taxpayer}});
        ASSERT_EQ(f.post().posted, 1);
        // A single driver row across both runs, and all three notes point to 000001.
        EXPECT_EQ(f.boCount("MOTORISTAS"), 1) << taxpayer.toStdString();
        EXPECT_EQ(f.boCount("GusaCustoVRC", "Motorista = ?", {"000001"}), 3) << taxpayer.toStdString();
    }
}

TEST_P(PostingTest, AmountsQuantitiesWeightsAndVolumesAreWrittenWithTwoDecimals) {
    POSTING_FIXTURE(f);
    // Halves in decimal that a double holds just below or at the half.
    f.addInvoice(1, "EF",
                 {{"TIPO_PESS_PRODUTOR", "J"}, {"QTD_KG_CARGA", 12000.555}, {"QTD_KG_BRUTO", 30000.125}},
                 {{"Qtd_m3", 40.125},
                  {"Vlr_m3", 50.005},
                  {"Vlr_total", 2006.455},
                  {"Vlr_inss", 30.095},
                  {"Vlr_frete", 10.005}});
    f.addReceipt(1, {{"Volume", 40.125}, {"Umidade", 5.555}, {"Densidade", 230.345}});
    ASSERT_EQ(f.post().posted, 1) << f.messages.join("\n").toStdString();
    const QString key = "CE011000001";
    // Each case is a query, its parameters and the value to read back. EXPECT_EQ compares the
    // doubles exactly, so the stored value must round to the literal. Examples: 2006.455 gives
    // 2006.46, 30.095 gives 30.10, 40.125 gives 40.13, and 50.005 gives 50.01.
    struct Case {
        const char* sql;
        QVariantList values;
        double expected;
    } cases[] = {
        {"SELECT Valor FROM MV WHERE Seq = ?", {key}, 2006.46},
        {"SELECT despesafora FROM MV WHERE Seq = ?", {key}, 30.10},
        {"SELECT Quantidade FROM MVItens WHERE SeqNota = ?", {key}, 40.13},
        {"SELECT PrecoUnit FROM MVItens WHERE SeqNota = ?", {key}, 50.01},
        {"SELECT Valor FROM MVItens WHERE SeqNota = ?", {key}, 2006.46},
        {"SELECT Peso FROM MVItens WHERE SeqNota = ?", {key}, 12000.56},
        {"SELECT Volume FROM MVItens WHERE SeqNota = ?", {key}, 40.13},
        {"SELECT Custo FROM MVItens WHERE SeqNota = ?", {key}, 50.01},
        // The operation value: 40.125 x 50.005 = 2006.450625.
        {"SELECT VrBase FROM MVImpostos WHERE Seq = ?", {key + "1"}, 2006.45},
        // 1.65 % and 7.6 % of it: 33.106425 and 152.4902.
        {"SELECT Valor FROM MVImpostos WHERE Seq = ?", {key + "2"}, 33.11},
        {"SELECT Valor FROM MVImpostos WHERE Seq = ?", {key + "3"}, 152.49},
        {"SELECT Valor FROM MVDeducoes WHERE Seqnota = ?", {key}, 30.10},
        {"SELECT Valor FROM CPagar WHERE Seq = ?", {key}, 2006.46},
        {"SELECT FRETE FROM MVTRANSP WHERE SEQNOTA = ?", {key}, 10.01},
        {"SELECT PESOLIQUIDO FROM MVTRANSP WHERE SEQNOTA = ?", {key}, 12000.56},
        {"SELECT PESOBRUTO FROM MVTRANSP WHERE SEQNOTA = ?", {key}, 30000.13},
        {"SELECT QuantidadeTotal FROM GusaCustoVRC WHERE SEQNOTA = ?", {key}, 40.13},
        {"SELECT Umidade FROM GusaCustoVRC WHERE SEQNOTA = ?", {key}, 5.56},
        {"SELECT Densidade FROM GusaCustoVRC WHERE SEQNOTA = ?", {key}, 230.35},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.bo1(c.sql, c.values).toDouble(), c.expected) << c.sql;
}

TEST_P(PostingTest, TextsAreCutToTheirColumnsByCharacterWithControlCharactersAsBlanks) {
    POSTING_FIXTURE(f);
    // Codes of the settings that are not checked are written as they stand.
    f.settings.setValue("Transportador", QString("TRANSPORTADORA ").repeated(20) + "FIM");
    // Í counts as one character, so the cut to four leaves "TÍQU".
    f.settings.setValue("Tic", "TÍQUETE LONGO");
    // A sale: the customer's texts go whole, so they must still fit.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\xB3"); // one character, two UTF-16 units
    f.addInvoice(1, "SC",
                 {{"Natureza", "VEN"},
                  {"Nom_produtor", QString("ÁRVORE\tVERDE D") + emoji + "O VALE"},
                  {"End_produtor", "RUA\r\nDAS\x01" + QString("FLORES")},
                  {"NOM_MOTORISTA", QString("JOSÉ DA SILVA") + QString(13, QChar('X')) + emoji + "YY"}},
                 {{"CFOP", "5.101"}, {"Obs1", "LINHA\tUM"}});
    const PostingResult r = f.post();
    ASSERT_EQ(r.posted, 1) << f.messages.join("\n").toStdString();
    const QString key = "CS011000001";
    EXPECT_EQ(f.bo1("SELECT CODIGO FROM MVTRANSP WHERE SEQNOTA = ?", {key}).toString(), "TRANSP");
    EXPECT_EQ(f.bo1("SELECT tic FROM MV WHERE Seq = ?", {key}).toString(), "TÍQU");
    EXPECT_EQ(f.bo1("SELECT Nome FROM Clientes").toString(), "ÁRVORE VERDE D" + emoji + "O VALE");
    // 15 characters: the tree is the fifteenth, whole.
    EXPECT_EQ(f.bo1("SELECT NomeReduzido FROM Clientes").toString(), "ÁRVORE VERDE D" + emoji);
    EXPECT_EQ(f.bo1("SELECT Endereco FROM Clientes").toString(), "RUA  DAS FLORES");
    // 27 characters: the last one is the tree, not half of it.
    EXPECT_EQ(f.bo1("SELECT NOME FROM MVTRANSP WHERE SEQNOTA = ?", {key}).toString(),
              "JOSÉ DA SILVA" + QString(13, QChar('X')) + emoji);
    // Only the start is checked; the observation's tab became a blank.
    EXPECT_TRUE(f.bo1("SELECT textoobserv FROM MV WHERE Seq = ?", {key}).toString().startsWith("LINHA UM"));
}

TEST_P(PostingTest, LinkedAccountsArePostedWithTheAccountsTheSettingsWindowAccepted) {
    POSTING_FIXTURE(f);
    // ValorAlfa SIM in the back office together with FlagMetaConta S puts the module in
    // linked-account mode, which the callback asserts.
    exec(f.bo.direct(), "UPDATE Parametros SET ValorAlfa = ?", {"SIM"});
    f.settings.setValue("FlagMetaConta", "S");
    f.addInvoice(1);
    f.addInvoice(2, "SC", {{"Natureza", "VEN"}}, {{"CFOP", "5.101"}});
    const PostingResult r = f.post([](backoffice::TdtmCvPrincipal& module) {
        ASSERT_TRUE(module.linkedAccountMode());
        // As the window checks the fields when they are left.
        EXPECT_EQ(module.checkSetting("PlanoContas", "PL1", "001"), "");
        EXPECT_EQ(module.checkSetting("ContaFornec", "FORN", "001"), "");
        EXPECT_EQ(module.checkSetting("ContaCliente", "CLI", "001"), "");
    });
    EXPECT_FALSE(r.stopped) << f.messages.join("\n").toStdString();
    EXPECT_EQ(r.posted, 2);
    // The supplier and the customer each get an account link.
    EXPECT_EQ(f.bo1("SELECT SeqConta FROM MetaFornec WHERE Codigo = ?", {"000001"}).toInt(), 77);
    EXPECT_EQ(f.bo1("SELECT SeqConta FROM MetaClientes WHERE Codigo = ?", {"000001"}).toInt(), 88);
}

TEST_P(PostingTest, ASettingsCheckNamesTheCodeItDidNotFind) {
    POSTING_FIXTURE(f);
    exec(f.bo.direct(), "UPDATE Parametros SET ValorAlfa = ?", {"SIM"});
    f.settings.setValue("FlagMetaConta", "S");
    struct Case {
        const char* key;
        QString text;
        QString message;
    };
    // An empty expected message means the text is accepted. Filial's " 77 " is reported trimmed,
    // as "77".
    const QList<Case> cases{
        {"Empresa", "999", " Erro - Código da Empresa não cadastrado na retaguarda: 999"},
        {"Filial", " 77 ", " Erro - Código da Filial não cadastrado na  Empresa da retaguarda: 77"},
        {"Portador", "PX", " Erro - Portador não cadastrado na  retaguarda: PX"},
        {"ProdutosCodMuda", "MUDA", " Erro - Codigo produto não cadastrado na  retaguarda: MUDA"},
        {"CodImpostoCofins", "COF9",
         " Erro - Código de imposto de COFINS não cadastrado na retaguarda: COF9"},
        {"ContaCliente", "CLI9", " Erro - Código da Conta de Cliente não cadastrado na retaguarda: CLI9"},
        // A message without a colon stays as it is.
        {"Serie", "ZZ", " Falta Cadastrar a Serie da Nota Fiscal . Erro - Série inválida"},
        {"Comprador", "C9", " Erro - Comprador não cadastrado na retaguarda: C9"},
        {"TerrVenda", "R9",
         " Erro - Código do Territorio de Vendas não cadastrado na  Empresa da retaguarda: R9"},
        {"CodImpostoPis", "PIS9", " Erro - Código de imposto de PIS não cadastrado na retaguarda: PIS9"},
        // An optional product, and a key without a check, pass as they are.
        {"ProdutosCodOutro", " ", ""},
        {"Parcela", "ZZZ", ""},
        {"Empresa", "001", ""},
    };
    // The result of post is not checked; only the settings checks in the callback matter.
    f.post([&](backoffice::TdtmCvPrincipal& module) {
        ASSERT_TRUE(module.linkedAccountMode());
        for (const Case& c : cases)
            EXPECT_EQ(module.checkSetting(c.key, c.text, "001"), c.message) << c.key;
    });
}

TEST_P(PostingTest, AWrongPasswordNamesItsSettingsAndAPasswordWithASemicolonLogsIn) {
    POSTING_FIXTURE(f);
    if (GetParam() != kPostgresql) GTEST_SKIP() << "a SQLite file takes no login";
    const QString name = "posting_test_login";
    try {
        // The password contains ; and }, characters that carry meaning in an ODBC connection
        // string.
        backoffice::openBackOffice(f.settings.value("DnsRetaguarda"), f.settings.user, "errada;de}novo",
                                   name);
        ADD_FAILURE() << "a wrong password logged in";
    } catch (const data::DataError& e) {
        // The error names the settings keys to correct and contains no part of the password.
        EXPECT_TRUE(e.message().contains("UsuarioRetaguarda")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("SenhaRetaguarda"));
        EXPECT_FALSE(e.message().contains("errada"));
        EXPECT_FALSE(e.message().contains("novo"));
    }
    QSqlDatabase::removeDatabase(name);

    // An optional login whose password contains a semicolon; the test skips when it is not set.
    const QString login = qEnvironmentVariable("BRASALIS_TEST_KORDA_LOGIN");
    const QString password = qEnvironmentVariable("BRASALIS_TEST_KORDA_LOGIN_PASSWORD");
    if (login.isEmpty()) GTEST_SKIP() << "BRASALIS_TEST_KORDA_LOGIN not set";
    ASSERT_TRUE(password.contains(';'));
    // The grant lets that login write the back-office tables.
    exec(f.bo.direct(), QString("GRANT ALL ON ALL TABLES IN SCHEMA public TO \"%1\"").arg(login));
    f.settings.user = login;
    f.settings.password = password;
    f.addInvoice(1);
    EXPECT_EQ(f.post().posted, 1) << f.messages.join("\n").toStdString();
}

BRASALIS_INSTANTIATE_BACKENDS(PostingTest);

TEST(BackOfficeConnection, AMissingSqliteFileIsReportedAsMissingAndNeverCreated) {
    const QString driver = nfe::sqliteOdbcDriver();
    if (driver.isEmpty()) GTEST_SKIP() << "SQLite ODBC driver not installed";
    QTemporaryDir dir;
    const QString inFolder = QDir(dir.path()).filePath("retaguarda.db");
    const QString inMissingFolder = QDir(dir.path()).filePath("sem pasta/retaguarda.db");
    const QString withSemicolon = QDir(dir.path()).filePath("a;b.db");
    struct Case {
        QString dataSource, path;
    } cases[] = {
        {nfe::sqliteOdbcConnection(inFolder), inFolder},
        {"Driver=" + driver + ";DATABASE=" + inMissingFolder + ";Timeout=1000", inMissingFolder},
        {"DRIVER={" + driver + "};Database={" + withSemicolon + "}", withSemicolon},
    };
    for (const Case& c : cases) {
        try {
            backoffice::openBackOffice(c.dataSource, "SYSDBA", "segredo", "posting_test_missing");
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const data::DataError& e) {
            EXPECT_TRUE(e.message().contains("não existe")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.path)) << e.message().toStdString();
            // The error must not suggest init-db.
            EXPECT_FALSE(e.message().contains("init-db"));
        }
        QSqlDatabase::removeDatabase("posting_test_missing");
        // Trying to connect must not create the file.
        EXPECT_FALSE(QFileInfo::exists(c.path)) << c.path.toStdString();
    }
}

TEST(PostingRules, NextCodeStepsTheLastCharacterOfItsClassThatGivesAFreeCode) {
    struct Case {
        QString highest;
        QStringList taken;
        QString expected;
    } cases[] = {
        {"", {}, "000001"},       {"000123", {}, "000124"},
        {"000129", {}, "000120"}, {"000129", {"000120"}, "000130"},
        {"F0000Z", {}, "F0000A"}, {"abz ", {}, "aba "},
        {"A-9", {"A-0"}, "B-0"},  {"9", {"0"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            backoffice::ProximoCodigo(c.highest, [&](const QString& code) { return c.taken.contains(code); }),
            c.expected)
            << c.highest.toStdString();
}

TEST(PostingRules, CleaningAndNoteKey) {
    // The apostrophe and both double quotes become blanks, and & becomes E.
    EXPECT_EQ(backoffice::LimpaTexto("D'AVILA \"X\" & CIA"), "D AVILA  X  E CIA");
    EXPECT_EQ(backoffice::noteKeyOf("EF", "01", "1", 1234), "CE011001234");
    // The filial is trimmed to "02" and the blank series adds nothing. Of 123456789, only the last
    // six digits, 456789, are kept.
    EXPECT_EQ(backoffice::noteKeyOf("SC", " 02 ", "  ", 123456789), "CS02456789");
    // Of the series "12", only the 2 enters the key.
    EXPECT_EQ(backoffice::noteKeyOf("EF", "01", "12", 7), "CE012000007");
}

} // namespace
} // namespace brasalis::test
