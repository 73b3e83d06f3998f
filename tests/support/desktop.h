#pragma once
// Tests through the window system: the program started as the user starts it (the start-up of
// main(), the real message boxes and file dialogs of platform::QtDialogs, every window registered),
// driven by a script that types on the keyboard and clicks the mouse as a user does.
//
// The script runs on a thread of its own while the test's main thread runs the program's event
// loop, so a modal window, a message box or a picker that waits in its own loop never stops the
// script: input is delivered as window-system events to the window that has the focus, and Qt's
// modality decides who gets it. Beside the program the harness plays two parts:
//  - the user answering message boxes and file dialogs: expectBox()/expectFileDialog() queue the
//    answers; each box is answered by keys as it appears. A box nobody expected is recorded as a
//    failure and answered with Escape; a run of boxes with no input between them (a message that
//    comes back forever) fails the test and ends the program;
//  - the window manager: when the focused window closes or hides (a message box, a preview), the
//    focus goes back, at that moment, to the window that had it before.
// The harness looks at the program whenever its event loop goes idle, and the script waits on what
// the program reports (idle, a window activated, the program ended), never on a count of ticks.
// Every wait has a deadline, multiplied by BRASALIS_TEST_TIME_FACTOR; a step that cannot be done
// fails the test and ends the script. When the run ends, the harness checks that the program still
// holds its locks on the databases it has open (support/databasehold.h).
//
//   TEST(DesktopReports, SummaryToPdf) {
//       QTemporaryDir out;
//       test::Desktop desktop;                    // the demo installation in a temporary folder
//       desktop.run([&] {                         // the script's thread; the program runs on this one
//           desktop.enterCompany(0);              // Home, Space, Enter in the company list
//           desktop.menu("TFResumo");             // Alt, Right.., Enter, Down.., Enter in the main menu
//           ASSERT_TRUE(desktop.waitForWindow("TFResumo"));
//           desktop.key(Qt::Key_Home);
//           desktop.type("01102026");
//           desktop.click("Imprimir");
//           ASSERT_TRUE(desktop.waitForWindow("PreviewWindow"));
//           EXPECT_EQ(desktop.gui([] { return QApplication::activeWindow()->windowTitle(); }),
//                     "Resumo das Entradas de Carvão");
//           desktop.expectFileDialog(out.filePath("resumo.pdf"));
//           desktop.key(Qt::Key_E, Qt::ControlModifier);         // the preview's export
//           desktop.key(Qt::Key_Escape);                          // closes the preview
//           EXPECT_EQ(desktop.focusWindowName(), "TFMain");
//           desktop.menu("Sair");
//           EXPECT_TRUE(desktop.waitForExit());
//       });
//       EXPECT_EQ(desktop.boxTexts(), QStringList{"Exportar relatório"}); // and every expectBox() text
//       EXPECT_EQ(desktop.exitCode(), 0);
//   }
//
// In the script: the operator's actions (key, type, click, menu, enterCompany) return once the
// program is idle again; read or change widgets only inside gui(), which runs on the main thread
// (it must not open windows: input does that). Use ASSERT_* in the script to stop it.
#include "support/fakes.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace brasalis::test {

class Desktop {
  public:
    // A box the program showed: a message box (its text) or a file dialog (its caption).
    struct Box {
        enum Kind { Message, File } kind = Message;
        QString text;
        QString answer;        // the button pressed or the path typed; "Escape" when not expected
        bool expected = false; // it matched the first answer queued
        bool operator==(const Box&) const = default;
    };

    // Every wait's default, multiplied by BRASALIS_TEST_TIME_FACTOR (support/deadline.h).
    static constexpr int kTimeoutMs = 10000;

    // The demo installation (two companies, six weeks of data from data::kDemoStart).
    Desktop();
    // An installation the test wrote (Carvao.INI and the databases it names).
    explicit Desktop(const QString& installDir);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    QString installDir() const { return m_installDir; }
    // The program's clock; the default falls a few days after the demo's six weeks.
    FixedClock clock{QDateTime(QDate(2026, 11, 20), QTime(9, 30, 0))};
    // More boxes than this in a row, with no input between them, is a message that never stops.
    int maxBoxesInARow = 4;
    // Called on the main thread with each box or file dialog as it appears, before it is answered.
    std::function<void(QWidget*)> onBox;

    // Starts the program as main() does and runs script beside it. Returns when the script has
    // returned and the program has ended (ended by the harness when the script left it running).
    void run(const std::function<void()>& script);

    // --- The operator's actions, from the script ---
    // A key, with its modifiers pressed around it, to the window that has the focus.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Each character as a key of its own.
    void type(const QString& text);
    // Replaces what the focused field holds (Ctrl+A, then the text).
    void retype(const QString& text);
    // Tab (Shift+Tab when back) until the widget of that object name has the focus; fails the test
    // when it never does.
    void tabTo(const QString& objectName, bool back = false);
    // Opens each window of the main menu that has a registered class, in turn, and calls visit with its
    // class and the object name of the window that took the focus; visit must leave it, back to the main
    // window. Returns the classes opened.
    QStringList
    openEveryMenuWindow(const std::function<void(const QString& className, const QString& window)>& visit);
    // A left click in the middle of the visible widget of that object name (a tool button may be
    // named by its action), in whichever window holds it: a window blocked by a modal one gets nothing.
    void click(const QString& objectName);
    // The main window's menu entry whose action has this object name (its window class, "Sair"),
    // by keyboard: Alt, Right to its menu, Enter, Down to the entry, Enter.
    void menu(const QString& actionName);
    // Gives the focus to the window with this object name, as a click on its title bar does.
    void activate(const QString& windowName);
    // Picks the company of that row in the selection window by keyboard and waits for the main window.
    void enterCompany(int row = 0);
    // The answer to the next box: the message text and the button to press ("OK", "Sim", "Não"...).
    void expectBox(const QString& text, const QString& button = QStringLiteral("OK"));
    // The title bar's close box of the window with this object name, as the window manager sends it.
    void closeBox(const QString& windowName);
    // The answer to the next file dialog: the path typed in its file name field; empty cancels it.
    // With browseFirst, the user first goes to that folder and waits until the dialog lists it.
    void expectFileDialog(const QString& path, const QString& browseFirst = {});

    // --- Waiting and looking, from the script ---
    // Polls condition on the main thread until it holds; false after the timeout.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs);
    // Until the window with this object name has the focus and the program is idle.
    bool waitForWindow(const QString& objectName, int timeoutMs = kTimeoutMs);
    // Until the program has ended by itself.
    bool waitForExit(int timeoutMs = kTimeoutMs);
    // Until the program is idle: its event loop waits, no box is up, a window has the focus.
    void settle();
    QString focusWindowName(); // object name of the window that has the focus
    QString focusWidgetName(); // object name of the widget that has the keyboard focus
    // Runs f on the main thread without waiting for it to return (it may open a modal window,
    // as a menu choice does), then waits until the program is idle.
    void act(std::function<void()> f);
    // Runs f on the main thread and returns what it returns.
    template <typename F> auto gui(F&& f) -> std::invoke_result_t<F&> {
        using Result = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<Result>) {
            callOnGui(std::function<void()>(f));
        } else {
            std::optional<Result> result;
            callOnGui([&] { result.emplace(f()); });
            return std::move(*result);
        }
    }

    // --- What happened, from the script or after run() ---
    QList<Box> boxes() const;
    QStringList boxTexts() const;
    bool programEnded() const;
    // The program's exit code when it ended by itself.
    std::optional<int> exitCode() const;

    struct State; // the harness's own, shared with its window watch

  private:
    void callOnGui(const std::function<void()>& f);
    void post(std::function<void()> f);
    void keyEvent(bool press, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text);
    [[noreturn]] void abort(const QString& why);
    void expectRunning();

    std::unique_ptr<QTemporaryDir> m_demoDir;
    QString m_installDir;
    std::unique_ptr<State> d;
};

void PrintTo(const Desktop::Box& box, std::ostream* os);

} // namespace brasalis::test
