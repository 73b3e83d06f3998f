// The handover of a run of guides: the checks of the typed numbers, only registered guides handed over,
// each saved on its own, and a failed save asked about.
#include "guides/tfguia.h"

#include "guides/guidehandover.h"
#include "guides_fixture.h"

#include <QComboBox>

using namespace brasalis;
using brasalis::test::Message;
using brasalis::test::MessageKind;

namespace {

TEST(HandoverChecks, NumbersAreCheckedAsTheyAreLeft) {
    struct Case {
        const char* initial;
        const char* final;
        // The message expected from the check.
        QString message; // empty: accepted
        guides::NumberCheck::Field backTo;
    } cases[] = {
        {"", "10", "Numero inicial em branco", guides::NumberCheck::Initial},
        {"1a", "10", "Valor não numerico no campo numero inicial", guides::NumberCheck::Initial},
        {" 9", "10", "Valor não numerico no campo numero inicial", guides::NumberCheck::Initial},
        {"9", "", "Numero final em branco", guides::NumberCheck::Final},
        {"9", "1O", "Valor não numerico no campo numero final", guides::NumberCheck::Final},
        {"9", "10", "", guides::NumberCheck::Initial},
        {"10", "9", "Numero inicial maior que numero final", guides::NumberCheck::Initial},
        {"0010", "10", "", guides::NumberCheck::Initial},
        {"99999999999", "100000000000", "", guides::NumberCheck::Initial},
        {"105", "105", "", guides::NumberCheck::Initial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.initial) + " / " + c.final);
        // Cases whose message is about the initial field go to checkInitial alone, and every other
        // case, accepted ones included, goes to checkFinal with both numbers.
        const bool initialField = QString(c.message).contains("inicial em branco") ||
                                  QString(c.message).contains("campo numero inicial");
        const std::optional<guides::NumberCheck> failed =
            initialField ? guides::checkInitial(c.initial) : guides::checkFinal(c.initial, c.final);
        EXPECT_EQ(failed ? failed->message : QString(), c.message);
        // backTo names the field that focus returns to and is checked only on failure; a reversed
        // pair goes back to the initial field.
        if (failed) EXPECT_EQ(failed->backTo, c.backTo);
    }
}

class HandoverTest : public test::GuideWindowTest {
  protected:
    // Guides 101, 102 and 104 of Minas Gerais, and a 103 of São Paulo that no Minas run touches.
    void insertRunWithGaps() {
        for (int number : {101, 102, 104})
            insertGuide("MG", number);
        insertGuide("SP", 103);
    }
    guides::HandoverRun run(int first, int last, const QString& driver = "JOAO DA SILVA") {
        // A Minas Gerais run handed over on 2026-12-10 to driver, which defaults to the name
        // shown.
        return {"MG", first, last, QDate(2026, 12, 10), driver};
    }
    QStringList statuses(int first, int last) {
        QStringList r;
        for (int n = first; n <= last; ++n)
            r << guideValue("MG", n, "STATUS").toString();
        return r;
    }
    // A database that refuses to save guide `number`, as a server refusing the write does.
    void refuseSaving(int number) {
        // SQLite raises inside the trigger body, while PostgreSQL needs a trigger function created
        // first; both fire only on UPDATE, so the inserts above still work.
        if (t.dialect() == data::Dialect::SQLite) {
            data::exec(db(),
                       QString("CREATE TRIGGER refuse_guide BEFORE UPDATE ON guia WHEN NEW.NRO_GUIA = %1"
                               " BEGIN SELECT RAISE(ABORT, 'guia recusada'); END")
                           .arg(number));
        } else {
            data::exec(db(), "CREATE FUNCTION refuse_guide() RETURNS trigger AS $$ BEGIN"
                             " RAISE EXCEPTION 'guia recusada'; END $$ LANGUAGE plpgsql");
            data::exec(db(), QString("CREATE TRIGGER refuse_guide BEFORE UPDATE ON guia FOR EACH ROW"
                                     " WHEN (NEW.NRO_GUIA = %1) EXECUTE FUNCTION refuse_guide()")
                                 .arg(number));
        }
    }
};

TEST_P(HandoverTest, OnlyTheRegisteredGuidesOfTheRunAreHandedOver) {
    insertRunWithGaps();
    QList<std::pair<int, int>> progress;
    const guides::HandoverResult result = guides::handOver(db(), run(100, 105),
                                                           [&](int done, int total) {
                                                               // Records every call and always goes on.
                                                               progress.append({done, total});
                                                               return true;
                                                           },
                                                           {});
    EXPECT_EQ(result.handedOver, 3);
    EXPECT_FALSE(result.stopped);
    // The total counts only the three registered guides of 100 to 105, and the first call comes
    // with done 0, before any guide.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(test::countRows(db(), "guia"), 4) << "no guide is created for the gaps";
    // 103 reads "" because Minas Gerais has no guide 103.
    EXPECT_EQ(statuses(101, 104), (QStringList{"Em Trânsito", "Em Trânsito", "", "Em Trânsito"}));
    EXPECT_EQ(guideValue("MG", 102, "NOM_MOTORISTA"), "JOAO DA SILVA");
    EXPECT_EQ(data::fromDbDateTime(guideValue("MG", 104, "DAT_ENT_MOTORISTA")),
              QDateTime(QDate(2026, 12, 10), QTime(0, 0)));
    EXPECT_EQ(guideValue("SP", 103, "STATUS"), " ");
}

TEST_P(HandoverTest, AHandedOverOrUsedGuideIsHandedOverAgain) {
    insertGuide("MG", 7, {{"STATUS", "Utilizada - NFE:55"}, {"NOM_MOTORISTA", "PEDRO"}});
    // Neither callback is given.
    guides::handOver(db(), run(7, 7, "ANA"), {}, {});
    EXPECT_EQ(guideValue("MG", 7, "STATUS"), "Em Trânsito");
    EXPECT_EQ(guideValue("MG", 7, "NOM_MOTORISTA"), "ANA");
}

TEST_P(HandoverTest, ARunBackwardsOrOfAnotherStateChangesNothing) {
    insertRunWithGaps();
    // First after last, then an empty state.
    guides::handOver(db(), run(105, 100), {}, {});
    guides::HandoverRun noState = run(100, 105);
    noState.uf.clear();
    guides::handOver(db(), noState, {}, {});
    EXPECT_EQ(statuses(101, 102), (QStringList{" ", " "}));
}

TEST_P(HandoverTest, AGuideThatCannotBeSavedIsAskedAboutAndEachGuideStandsAlone) {
    // The same run in two states: "No" ends one at the refused guide, "Yes" goes on in the other.
    for (const char* uf : {"MG", "BA"})
        for (int number : {101, 102, 104})
            insertGuide(uf, number);
    // The trigger tests only the number, so it refuses 102 in both states.
    refuseSaving(102);
    for (const bool goOn : {false, true}) {
        // MG runs first with the answer No, then BA with Yes.
        const QString uf = goOn ? "BA" : "MG";
        SCOPED_TRACE(uf.toStdString());
        guides::HandoverRun r = run(100, 105);
        r.uf = uf;
        QList<int> asked;
        const guides::HandoverResult result = guides::handOver(db(), r, {}, [&](int number) {
            asked << number;
            return goOn;
        });
        EXPECT_EQ(asked, QList<int>{102});
        EXPECT_EQ(result.stopped, !goOn);
        QStringList stored;
        for (int number : {101, 102, 104})
            stored << guideValue(uf, number, "STATUS").toString();
        // 101, saved before the question, stays saved in both states; 102 keeps its blank; 104 is
        // saved only after Yes.
        EXPECT_EQ(stored, (QStringList{"Em Trânsito", " ", goOn ? "Em Trânsito" : " "}));
    }
    EXPECT_EQ(guides::saveFailureQuestion(102), "Guia 102 já cadastrada, continua?");
}

TEST_P(HandoverTest, StoppingTheProgressKeepsWhatWasHandedOver) {
    insertRunWithGaps();
    const guides::HandoverResult result =
        guides::handOver(db(), run(100, 105), [](int done, int) { return done < 1; }, {});
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(statuses(101, 104), (QStringList{"Em Trânsito", " ", "", " "}));
}

TEST_P(HandoverTest, TheWindowHandsARunOverAndReturnsToTheInitialNumber) {
    insertRunWithGaps();
    auto& w = open<guides::TFGuia>();
    EXPECT_EQ(w.windowTitle(), "Entrega de guias para motoristas");
    type("Estado", "MG");
    EXPECT_EQ(shown("NomeEstado"), "MINAS GERAIS");
    type("NumeroInicial", "10");
    type("NumeroFinal", "9");
    // The reversed pair is reported as soon as NumeroFinal is left, and focus goes back to the
    // initial number.
    EXPECT_EQ(dialogs.texts(), QStringList{"Numero inicial maior que numero final"});
    EXPECT_EQ(focusName(), "NumeroInicial");
    dialogs.clear();
    type("NumeroInicial", "100");
    type("NumeroFinal", "105");
    type("DataEntrega", "10122026");
    type("Nome", "joao da silva");
    // The name is shown in upper case.
    EXPECT_EQ(shown("Nome"), "JOAO DA SILVA");
    click("OK");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    EXPECT_EQ(statuses(101, 104), (QStringList{"Em Trânsito", "Em Trânsito", "", "Em Trânsito"}));
    EXPECT_EQ(focusName(), "NumeroInicial");
}

TEST_P(HandoverTest, TheWindowRefusesBadNumbersAndDatesBeforeAnyGuide) {
    insertRunWithGaps();
    struct Case {
        const char* initial;
        const char* final;
        const char* date;
        QString message; // empty: none, and nothing changes either
    } cases[] = {{"10", "9", "10122026", ""},
                 {"1x", "105", "10122026", "'1x' is not a valid integer value"},
                 {"100", "105", "", "'' is not a valid date"},
                 {"100", "105", "31022026", "'31/02/2026' is not a valid date"}};
    open<guides::TFGuia>();
    type("Estado", "MG");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        for (const auto& [name, text] :
             {std::pair{"NumeroInicial", c.initial}, {"NumeroFinal", c.final}, {"DataEntrega", c.date}})
            widget(name)->setText(text);
        dialogs.clear();
        click("OK");
        EXPECT_EQ(dialogs.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        // Whatever the case, the registered guides 101 and 102 keep their blanks.
        EXPECT_EQ(statuses(101, 102), (QStringList{" ", " "}));
    }
}

BRASALIS_INSTANTIATE_BACKENDS(HandoverTest);

} // namespace
