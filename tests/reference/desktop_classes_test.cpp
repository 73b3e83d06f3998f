// The classes window as a clerk uses it: opened from the main menu, typed from the keyboard, a
// refused save answered in the real message box, closed. Input goes to the window that has the
// keyboard as window-system events, so modality and shortcuts apply as at a real display.
#include "simple_fixture.h"

#include "platform/qtdialogs.h"
#include "reference/registration.h"
#include "shell/tfmain.h"

#include <QMessageBox>
#include <QQueue>
#include <QTimer>
#include <functional>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// Steps run one after another from the event loop, each once its condition holds, so that they go on
// while a modal window or a message box runs a loop of its own. A step that waits too long fails the
// test and closes what is open, so a message that never goes away cannot hang the run.
class Script : public QObject {
  public:
    Script() { schedule(); }
    void then(std::function<bool()> ready, std::function<void()> act) {
        m_steps.enqueue({std::move(ready), std::move(act)});
    }
    void then(std::function<void()> act) {
        then([] { return true; }, std::move(act));
    }
    bool finished() const { return m_steps.isEmpty() && m_running == 0; }

  private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // A fresh timer each time: Qt does not fire a timer again while its own handler still runs, and a
    // step's handler runs for as long as the modal loop it opened.
    void schedule() { QTimer::singleShot(10, this, &Script::poll); }
    void poll() {
        schedule();
        if (m_steps.isEmpty()) return;
        if (!m_steps.head().ready()) {
            if (++m_waited * 10 < 10000) return;
            ADD_FAILURE() << "a step of the script waited 10 s";
            m_steps.clear();
            while (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        m_waited = 0;
        const Step step = m_steps.dequeue();
        ++m_running;
        step.act(); // may open a modal loop, inside which the next steps run
        --m_running;
    }
    QQueue<Step> m_steps;
    int m_waited = 0;
    int m_running = 0;
};

// The window that receives the keyboard, as the window system sees it.
QWindow* keyboardWindow() {
    if (QWindow* w = QGuiApplication::focusWindow()) return w;
    QWidget* active = QApplication::activeWindow();
    return active ? active->windowHandle() : nullptr;
}

void key(QKeyCombination k) {
    QWindow* w = keyboardWindow();
    ASSERT_NE(w, nullptr) << "no window has the keyboard";
    QTest::keyClick(w, k.key(), k.keyboardModifiers());
}

void type(const char* text) {
    for (const char* c = text; *c; ++c) {
        QWindow* w = keyboardWindow();
        ASSERT_NE(w, nullptr) << "no window has the keyboard";
        QTest::keyClick(w, *c);
    }
}

QMessageBox* openBox() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

QWidget* openWindow(const char* name) {
    QWidget* active = QApplication::activeWindow();
    return active && active->objectName() == QLatin1String(name) ? active : nullptr;
}

class DesktopClasses : public SimpleWindowTest {
  protected:
    platform::QtDialogs realDialogs;
    QStringList boxes; // the texts of the message boxes answered, in order

    // The data module speaks through real message boxes, as in the program.
    void SetUp() override {
        insertRow(db(), "classe", {{"DES_CLASSE", "EUCALIPTO"}, {"Vlr_taxa", 6.35}});
        dm = std::make_unique<data::TDm>(db(), data::CompanySettings{}, realDialogs, clock);
        dm->openAll();
        context = std::make_unique<shell::AppContext>(shell::AppContext{
            *dm,
            shell::Services{realDialogs, clock, printer, processes, platform::CurrentPrinter::instance()},
            shell::Session{}});
        reference::registerWindows();
    }
    // Reads the box, presses its default button with Enter, and gives the keyboard back to the
    // window under it as a window manager does.
    void answerBox(Script& script, const char* under) {
        script.then([] { return openBox() != nullptr; },
                    [this] {
                        boxes << openBox()->text();
                        key(Qt::Key_Return);
                    });
        script.then([] { return openBox() == nullptr; },
                    [under] {
                        QWidget* window = nullptr;
                        for (QWidget* top : QApplication::topLevelWidgets())
                            if (top->objectName() == QLatin1String(under) && top->isVisible()) window = top;
                        ASSERT_NE(window, nullptr);
                        window->activateWindow();
                        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
                    });
    }
};

TEST_P(DesktopClasses, ARowTypedFromTheMenuThroughARefusedSaveToClosing) {
    shell::TFMain main(*context);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    data::Dataset& classes = dm->Classe();

    Script script;
    script.then([] { return openWindow("TFClassif") != nullptr; },
                [] {
                    QWidget* window = openWindow("TFClassif");
                    EXPECT_EQ(window->windowTitle(), QStringLiteral("Classificação do Carvão"));
                    EXPECT_TRUE(window->isModal());
                });
    // A new row with the rate only, posted with the navigator's key: refused.
    script.then([] {
        key(Qt::ALT | Qt::Key_Insert);
        key(Qt::Key_Right);
        type("12,5");
        key(Qt::ALT | Qt::Key_Return);
    });
    answerBox(script, "TFClassif");
    script.then([&] {
        EXPECT_EQ(boxes, QStringList{"Field 'DES_CLASSE' must have a value"});
        EXPECT_EQ(classes.state(), data::DatasetState::Insert);
        EXPECT_EQ(countRows(db(), "classe"), 1);
        // The name typed in the same row, which is still the current one; posted by key again.
        key(Qt::Key_Left);
        type("NATIVO");
        key(Qt::ALT | Qt::Key_Return);
    });
    script.then([&] {
        EXPECT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
        EXPECT_EQ(countRows(db(), "classe", "DES_CLASSE = ? AND Vlr_taxa = ?", {"NATIVO", 12.5}), 1);
        key(Qt::ALT | Qt::Key_S);
    });

    // The menu, then its first entry; the window is modal, so this returns once it has closed.
    key(Qt::ALT | Qt::Key_A);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    key(Qt::Key_Return);

    EXPECT_TRUE(QTest::qWaitFor([&] { return script.finished(); }));
    EXPECT_FALSE(openWindow("TFClassif"));
    EXPECT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_EQ(classes.state(), data::DatasetState::Browse);
    EXPECT_TRUE(classes.isOpen());
}

BRASALIS_INSTANTIATE_BACKENDS(DesktopClasses);

} // namespace
