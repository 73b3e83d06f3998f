// The program through the window system, keyboard first: start-up, the main menu, report previews
// opened from modal and non-modal windows, closing the main window with windows open, and the
// size of every window against a 1024 x 768 screen.
#include "reports/windows/selectionwindow.h"
#include "shell/tfmain.h"
#include "shell/windowregistry.h"
#include "support/desktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

// Where a window lies against the available area of its screen.
struct Placement {
    bool onScreen = false;
    bool centred = false;
    QString describe;
};

Placement placementOf(const QString& objectName) {
    Placement p;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->objectName() != objectName) continue;
        const QRect area = w->screen()->availableGeometry();
        const QRect frame = w->frameGeometry();
        p.onScreen = area.contains(frame);
        // Placed before it is shown, the window cannot know the frame the window manager adds.
        const QPoint off = frame.center() - area.center();
        const QSize slack = frame.size() - w->size() + QSize(1, 1);
        p.centred = std::abs(off.x()) <= slack.width() && std::abs(off.y()) <= slack.height();
        p.describe = QStringLiteral("%1 at %2,%3 %4x%5 on %6x%7")
                         .arg(objectName)
                         .arg(frame.x())
                         .arg(frame.y())
                         .arg(frame.width())
                         .arg(frame.height())
                         .arg(area.width())
                         .arg(area.height());
    }
    return p;
}

QString labelText(const QString& window, const QString& label) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == window)
            if (auto* l = w->findChild<QLabel*>(label)) return l->text();
    return {};
}

// The page label of the preview: "  Página N de M".
QString previewPage() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("PreviewWindow"))
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->text().contains(u"Página")) return l->text().trimmed();
    return {};
}

// From the script: the report's selection window opened from the menu of the demo's first company,
// the demo's two months typed, and its preview shown.
void previewTheDemoPeriod(Desktop& desktop, const QString& className) {
    desktop.enterCompany(0);
    desktop.menu(className);
    ASSERT_TRUE(desktop.waitForWindow(className));
    EXPECT_EQ(desktop.focusWidgetName(), QStringLiteral("DataIni"));
    desktop.key(Qt::Key_Home);
    desktop.type(QStringLiteral("01102026"));
    desktop.key(Qt::Key_Tab);
    desktop.type(QStringLiteral("30112026"));
    desktop.click(QStringLiteral("Imprimir"));
    ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("PreviewWindow")));
}

shell::TFMain* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<shell::TFMain*>(w); main && main->isVisible()) return main;
    return nullptr;
}

// Opens a registered window as the main menu would, without its modality.
void openRegistered(const QString& className) {
    shell::TFMain* main = mainWindow();
    QWidget* w = shell::WindowRegistry::factory(className)(main->context(), main);
    w->setObjectName(className);
    w->setWindowFlag(Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

bool windowOpen(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == objectName) return true;
    return false;
}

} // namespace

TEST(DesktopStartup, CompanyChosenByKeyboardOpensTheMainWindowAndSairEndsTheProgram) {
    const struct {
        int row;
        QString company;
    } cases[] = {{0, QStringLiteral("SIDERURGICA DEMONSTRACAO LTDA")},
                 {1, QStringLiteral("GUSA EXEMPLO S.A.")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.company.toStdString());
        Desktop desktop;
        desktop.run([&] {
            desktop.enterCompany(c.row);
            EXPECT_EQ(desktop.gui([] { return labelText("TFMain", "NomEmpresa"); }), c.company);
            // The main window is modal: the selection window under it takes no click.
            desktop.click(QStringLiteral("ENTRAR"));
            EXPECT_EQ(desktop.focusWindowName(), QStringLiteral("TFMain"));
            desktop.menu(QStringLiteral("Sair"));
            EXPECT_TRUE(desktop.waitForExit());
        });
        EXPECT_EQ(desktop.exitCode(), 0);
        EXPECT_EQ(desktop.boxes(), QList<Desktop::Box>());
    }
}

TEST(DesktopStartup, QtDialogsSpeakPortuguese) {
    Desktop desktop;
    desktop.run([&] {
        desktop.waitForWindow(QStringLiteral("TFSelEmpresa"));
        const QStringList buttons = desktop.gui([] {
            QMessageBox box;
            box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel | QMessageBox::Yes |
                                   QMessageBox::No);
            QStringList texts;
            for (auto b : {QMessageBox::Save, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No})
                texts << box.button(b)->text().remove(QLatin1Char('&'));
            QFileDialog files;
            files.setOption(QFileDialog::DontUseNativeDialog);
            texts << files.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->text().remove('&');
            return texts;
        });
        EXPECT_EQ(buttons, (QStringList{"Salvar", "Cancelar", "Sim", "Não", "Abrir"}));
    });
}

// A report from the menu to its preview, which must take input whether the selection window was
// opened modally (TFRel_nfe) or not (TFResumo): page through it, export it to PDF through the file
// dialog, close it; the selection window closes with it and the main window has the focus again.
TEST(DesktopReports, PreviewFromTheMenuPagesExportsAndCloses) {
    const struct {
        QString className;
        QString lastPage;
    } cases[] = {{QStringLiteral("TFResumo"), QStringLiteral("Página 1 de 1")},
                 {QStringLiteral("TFRel_nfe"), QStringLiteral("Página 6 de 6")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("relatorio.pdf"));
        Desktop desktop;
        desktop.run([&] {
            ASSERT_NO_FATAL_FAILURE(previewTheDemoPeriod(desktop, c.className));

            const Placement preview =
                desktop.gui([] { return placementOf(QStringLiteral("PreviewWindow")); });
            EXPECT_TRUE(preview.onScreen) << preview.describe.toStdString();
            EXPECT_TRUE(preview.centred) << preview.describe.toStdString();
            EXPECT_EQ(desktop.gui(previewPage), QStringLiteral("Página 1 de %1").arg(c.lastPage.back()));
            desktop.key(Qt::Key_PageDown);
            desktop.key(Qt::Key_End);
            EXPECT_EQ(desktop.gui(previewPage), c.lastPage);

            desktop.expectFileDialog(pdf);
            desktop.key(Qt::Key_E, Qt::ControlModifier);
            EXPECT_EQ(desktop.focusWindowName(), QStringLiteral("PreviewWindow"));

            desktop.key(Qt::Key_Escape);
            EXPECT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain")));
            EXPECT_FALSE(desktop.gui([&] { return windowOpen(c.className) || windowOpen("PreviewWindow"); }));
            desktop.menu(QStringLiteral("Sair"));
            EXPECT_TRUE(desktop.waitForExit());
        });
        EXPECT_EQ(desktop.boxes(),
                  (QList<Desktop::Box>{{Desktop::Box::File, "Exportar relatório", pdf, true}}));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(5) == "%PDF-");
    }
}

// The export dialog opens in the user's own folder; gone to the installation folder, it lists the
// company databases without reading them, so the program keeps its locks and its log (the harness
// checks both when the script ends).
TEST(DesktopReports, ExportDialogListsTheInstallationWithoutLosingTheDatabase) {
    Desktop desktop;
    QString openedIn;
    desktop.onBox = [&](QWidget* box) {
        if (auto* dialog = qobject_cast<QFileDialog*>(box)) openedIn = dialog->directory().absolutePath();
    };
    desktop.run([&] {
        ASSERT_NO_FATAL_FAILURE(previewTheDemoPeriod(desktop, QStringLiteral("TFResumo")));
        desktop.expectFileDialog(QString(), desktop.installDir()); // looked at, then cancelled
        desktop.key(Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(desktop.focusWindowName(), QStringLiteral("PreviewWindow"));
    });
    EXPECT_FALSE(openedIn.isEmpty());
    EXPECT_NE(QDir(openedIn), QDir(desktop.installDir()));
}

TEST(DesktopReports, SelectionWindowsShowTheirTitleWhole) {
    Desktop desktop;
    desktop.run([&] {
        desktop.enterCompany(0);
        for (const QString& className : reports::ReportRegistry::classNames()) {
            SCOPED_TRACE(className.toStdString());
            desktop.act([className] { openRegistered(className); });
            ASSERT_TRUE(desktop.waitForWindow(className));
            desktop.gui([&] {
                QWidget* w = QApplication::activeWindow();
                QFont bold = QApplication::font("QMdiSubWindowTitleBar");
                bold.setBold(true);
                // The caption, and the minimise and close buttons beside it.
                const int needed = QFontMetrics(bold).horizontalAdvance(w->windowTitle()) +
                                   2 * w->style()->pixelMetric(QStyle::PM_TitleBarButtonSize);
                EXPECT_GE(w->width(), needed) << w->windowTitle().toStdString();
                w->close();
            });
            ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain")));
        }
    });
}

TEST(DesktopMain, PlaceholderOpensCentredAndClosesFromTheKeyboardOrItsButton) {
    const struct {
        const char* name;
        std::function<void(Desktop&)> close;
    } cases[] = {
        {"Escape", [](Desktop& d) { d.key(Qt::Key_Escape); }},
        {"Enter on Fechar", [](Desktop& d) { d.key(Qt::Key_Return); }},
        {"click on Fechar", [](Desktop& d) { d.click(QStringLiteral("Fechar")); }},
    };
    Desktop desktop;
    desktop.run([&] {
        // Every entry has its window now: this one stands for an entry without one.
        desktop.gui([] { shell::WindowRegistry::unregisterWindow(QStringLiteral("TfrmCvPrincipal")); });
        desktop.enterCompany(0);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            desktop.menu(QStringLiteral("TfrmCvPrincipal"));
            ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TfrmCvPrincipal")));
            EXPECT_EQ(desktop.gui([] { return labelText("TfrmCvPrincipal", "EmConstrucao"); }),
                      "Em construção");
            const Placement placement =
                desktop.gui([] { return placementOf(QStringLiteral("TfrmCvPrincipal")); });
            EXPECT_TRUE(placement.onScreen && placement.centred) << placement.describe.toStdString();
            c.close(desktop);
            EXPECT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain")));
            EXPECT_FALSE(desktop.gui([] { return windowOpen("TfrmCvPrincipal"); }));
        }
    });
    EXPECT_EQ(desktop.boxes(), QList<Desktop::Box>());
}

namespace {

// A window holding unsaved work: closing it asks whether to discard it.
class UnsavedWork : public QWidget {
  public:
    UnsavedWork(platform::Dialogs& dialogs, QWidget* parent)
        : QWidget(parent, Qt::Window), m_dialogs(dialogs) {
        setWindowTitle(QStringLiteral("Trabalho não salvo"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QPushButton(QStringLiteral("OK"), this));
    }

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (!m_dialogs.question(kQuestion)) event->ignore();
    }

  public:
    static inline const QString kQuestion = QStringLiteral("Descartar as alterações?");

  private:
    platform::Dialogs& m_dialogs;
};

struct UnsavedWorkEntry {
    UnsavedWorkEntry() {
        shell::WindowRegistry::registerWindow(QStringLiteral("TFVenda"),
                                              [](shell::AppContext& c, QWidget* parent) {
                                                  return new UnsavedWork(c.services.dialogs, parent);
                                              });
    }
    ~UnsavedWorkEntry() { shell::WindowRegistry::unregisterWindow(QStringLiteral("TFVenda")); }
};

} // namespace

// Sair and the close box close every open window first, each asking its own question; "Não" keeps
// the window, the main window and the program; "Sim" lets the program end.
TEST(DesktopMain, ClosingTheMainWindowClosesEachOpenWindowFirst) {
    const struct {
        const char* name;
        std::function<void(Desktop&)> closeMain;
    } cases[] = {
        {"Sair", [](Desktop& d) { d.menu(QStringLiteral("Sair")); }},
        {"close box", [](Desktop& d) { d.closeBox(QStringLiteral("TFMain")); }},
    };
    UnsavedWorkEntry entry;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop desktop;
        desktop.run([&] {
            desktop.enterCompany(0);
            desktop.menu(QStringLiteral("TFVenda"));
            ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFVenda")));
            desktop.activate(QStringLiteral("TFMain"));

            desktop.expectBox(UnsavedWork::kQuestion, QStringLiteral("Não"));
            c.closeMain(desktop);
            EXPECT_FALSE(desktop.programEnded());
            EXPECT_TRUE(desktop.gui([] { return windowOpen("TFMain") && windowOpen("TFVenda"); }));
            EXPECT_EQ(desktop.focusWindowName(), QStringLiteral("TFMain"));

            desktop.expectBox(UnsavedWork::kQuestion, QStringLiteral("Sim"));
            c.closeMain(desktop);
            EXPECT_TRUE(desktop.waitForExit());
        });
        EXPECT_EQ(desktop.boxTexts(), (QStringList{UnsavedWork::kQuestion, UnsavedWork::kQuestion}));
        EXPECT_EQ(desktop.exitCode(), 0);
    }
}

// Every window must be usable on a 1024 x 768 screen: its smallest size, with a title bar above it.
TEST(DesktopWindows, EveryRegisteredWindowFitsA1024By768Screen) {
    const QSize screen(1024, 768);
    QMap<QString, QSize> minimum;
    Desktop desktop;
    desktop.run([&] {
        desktop.enterCompany(0);
        for (const QString& className : shell::WindowRegistry::classNames()) {
            SCOPED_TRACE(className.toStdString());
            desktop.act([className] { openRegistered(className); });
            desktop.gui([&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (!w->isVisible() || w->objectName() != className) continue;
                    const int titleBar = w->style()->pixelMetric(QStyle::PM_TitleBarHeight);
                    minimum[className] =
                        w->minimumSizeHint().expandedTo(w->minimumSize()) + QSize(0, titleBar);
                    w->close();
                }
            });
            ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain")));
        }
    });
    ASSERT_FALSE(minimum.isEmpty());
    for (auto it = minimum.cbegin(); it != minimum.cend(); ++it) {
        if (it.key() == QLatin1String("TFcompra")) continue; // below, on its own
        EXPECT_TRUE(it.value().width() <= screen.width() && it.value().height() <= screen.height())
            << it.key().toStdString() << " needs " << it.value().width() << "x" << it.value().height();
    }
    // ==== The charcoal entry window (TFcompra): fails while its layout is taller than the screen. ====
    const QSize entry = minimum.value(QStringLiteral("TFcompra"));
    EXPECT_TRUE(entry.isValid() && entry.width() <= screen.width() && entry.height() <= screen.height())
        << "TFcompra needs " << entry.width() << "x" << entry.height();
}

namespace {

// A window that shows a message as it opens; with `everyFocus`, each time it gets the focus, so
// that the message comes back as soon as the message box hands the focus back.
class MessageOnFocus : public QWidget {
  public:
    MessageOnFocus(platform::Dialogs& dialogs, bool everyFocus, QWidget* parent)
        : QWidget(parent, Qt::Window), m_dialogs(dialogs), m_everyFocus(everyFocus) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QPushButton(QStringLiteral("OK"), this));
    }
    static inline const QString kMessage = QStringLiteral("Divisão por zero: informe a quantidade em m3");

  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && (m_everyFocus || !m_shown)) {
            m_shown = true;
            QMetaObject::invokeMethod(
                this, [this] { m_dialogs.information(kMessage); }, Qt::QueuedConnection);
        }
        return QWidget::event(e);
    }

  private:
    platform::Dialogs& m_dialogs;
    bool m_everyFocus;
    bool m_shown = false;
};

enum class Repeat { Once, EveryFocus };

// Opens the window from the menu with as many answers queued as the harness lets a run of boxes
// go; returns the boxes seen.
QList<Desktop::Box> openMessageWindow(Repeat repeat, int answers) {
    shell::WindowRegistry::registerWindow(
        QStringLiteral("TFVenda"), [repeat](shell::AppContext& c, QWidget* parent) {
            return new MessageOnFocus(c.services.dialogs, repeat == Repeat::EveryFocus, parent);
        });
    Desktop desktop;
    desktop.run([&] {
        desktop.enterCompany(0);
        for (int i = 0; i < answers; ++i)
            desktop.expectBox(MessageOnFocus::kMessage);
        desktop.menu(QStringLiteral("TFVenda"));
        desktop.waitFor([&] { return !desktop.boxes().isEmpty(); });
        desktop.settle();
    });
    shell::WindowRegistry::unregisterWindow(QStringLiteral("TFVenda"));
    return desktop.boxes();
}

} // namespace

TEST(DesktopHarness, AMessageThatComesBackForeverFailsTheTestAndEndsTheProgram) {
    static QList<Desktop::Box> boxes;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(boxes = openMessageWindow(Repeat::EveryFocus, 4),
                                           "5 boxes in a row");
    EXPECT_EQ(boxes.size(), 4);
}

TEST(DesktopHarness, AnUnexpectedBoxFailsTheTestAndIsAnsweredWithEscape) {
    static QList<Desktop::Box> boxes;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(boxes = openMessageWindow(Repeat::Once, 0), "unexpected box");
    EXPECT_EQ(boxes,
              (QList<Desktop::Box>{{Desktop::Box::Message, MessageOnFocus::kMessage, "Escape", false}}));
}
