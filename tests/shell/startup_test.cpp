// The start-up driven as the user does it: company list, ENTRAR, tables opened, main window.
#include "data/database.h"
#include "data/tdm.h"
#include "shell/mainmenu.h"
#include "shell/tfmain.h"
#include "shell/tfselempresa.h"
#include "shell/windowregistry.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace brasalis;
using namespace brasalis::test;
using shell::TFMain;
using shell::TFSelEmpresa;

namespace {

// Writes the text as UTF-8 into Carvao.INI in the given folder, replacing any earlier file. A
// failed open ends only this helper, not the calling test.
void writeIni(const QString& folder, const QString& text) {
    QFile file(QDir(folder).filePath(QStringLiteral("Carvao.INI")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Builds settings with one company, DEMO, whose data source sits under the same key 1, so row 0 of
// the list is DEMO over dataSource.
QString companyIni(const QString& dataSource, const QString& user = {}, const QString& password = {}) {
    QString text = QStringLiteral("[Empresa]\r\n1=DEMO\r\n[DsnEmpresa]\r\n1=%1\r\n"
                                  "[DEMO]\r\nSerie=12345\r\nProdutosCodCarvao=CARVAO\r\n")
                       .arg(dataSource);
    // The Login section is written only when a user is given; a password given without a user is
    // dropped.
    if (!user.isEmpty()) text += QStringLiteral("[Login]\r\nUsuario=%1\r\nSenha=%2\r\n").arg(user, password);
    return text;
}

// The selection window with scripted seams; a fatal start-up failure is recorded instead of quitting.
struct Startup {
    // Scripted message boxes; the tests read back each message's kind and text from it.
    FakeDialogs dialogs;
    // A fixed instant, so the main window's date and time panels are known: "Segunda-feira, 01 de
    // junho de 2026" and "14:05:09".
    FixedClock clock{QDateTime(QDate(2026, 6, 1), QTime(14, 5, 9))};
    CapturingTextPrinter printer;
    FakeProcessRunner processes;
    platform::CurrentPrinter currentPrinter;
    // Set only by the exit handler; stays empty when the window never asks to end the program.
    std::optional<int> exitCode;
    bool mainWindowShown = false;
    // Declared after the fakes, so it is destroyed before the services it was built with.
    std::unique_ptr<TFSelEmpresa> window;

    // The handlers are installed before show(); the default hook marks the main window as reached
    // and closes it at once, so enterCompany returns to the test. Tests that inspect the main
    // window replace this hook.
    explicit Startup(const QString& folder) {
        window = std::make_unique<TFSelEmpresa>(
            shell::Services{dialogs, clock, printer, processes, currentPrinter}, folder);
        window->setExitHandler([this](int code) { exitCode = code; });
        window->setMainWindowHook([this](TFMain& main) {
            mainWindowShown = true;
            main.close();
        });
        window->show();
    }
    // Finds a descendant of the selection window by object name and type; null when none matches.
    template <typename T> T* child(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    QListWidget* companies() const { return child<QListWidget>("LbEmpresa"); }
    QListWidget* dataSources() const { return child<QListWidget>("LbODBC"); }
    // The rows' texts in list order, empty rows included as empty strings.
    QStringList lines(QListWidget* list) const {
        QStringList result;
        for (int i = 0; i < list->count(); ++i)
            result << list->item(i)->text();
        return result;
    }
    void clickEnter() { QTest::mouseClick(child<QPushButton>("ENTRAR"), Qt::LeftButton); }
    void enterCompany(int row) {
        companies()->setCurrentRow(row);
        clickEnter();
    }
    // A single click comes first, then a double click, both at the centre of the row's rectangle
    // in viewport coordinates.
    void doubleClickCompany(int row) {
        QListWidget* list = companies();
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
};

// Runs inspect on the modal window once its modal loop is up, then closes it.
void onModalWindow(std::function<void(QWidget*)> inspect) {
    // The zero-time timer fires only once events are processed, which happens inside the modal
    // window's own loop when it is queued just before the call that opens the window. inspect may
    // receive null when nothing modal is open; only a window that exists is closed, which lets the
    // blocking call return.
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        inspect(modal);
        if (modal) modal->close();
    });
}

// Registers a window factory under className for the scope of one test and unregisters it on
// destruction, so later tests do not see it.
struct RegisteredWindow {
    QString className;
    RegisteredWindow(QString name, shell::WindowRegistry::Factory factory) : className(std::move(name)) {
        shell::WindowRegistry::registerWindow(className, std::move(factory));
    }
    ~RegisteredWindow() { shell::WindowRegistry::unregisterWindow(className); }
};

// Separators appear as "-", so a menu's layout can be compared as one list.
QStringList actionTexts(const QList<QAction*>& actions) {
    QStringList texts;
    for (QAction* a : actions)
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

// Keys 1, 2 and 4 give named companies; key 5's name is blank and is not listed, and data source 3
// has no company. The two lists stay row-aligned, so ORVEL, which has no data source, gets an
// empty row.
TEST(CompanySelection, ListsTheCompaniesBesideTheirDataSources) {
    QTemporaryDir dir;
    writeIni(dir.path(), QStringLiteral("[Empresa]\r\n1=QUINTARO\r\n2=ORVEL\r\n4=MONTELAVRA\r\n5=  \r\n"
                                        "[DsnEmpresa]\r\n1=sqlite:q.db\r\n3=sqlite:x.db\r\n4=sqlite:m.db\r\n"
                                        "5=sqlite:b.db\r\n"));
    Startup s(dir.path());
    EXPECT_EQ(s.window->windowTitle(), QStringLiteral("Seleciona  Empresa"));
    EXPECT_EQ(s.lines(s.companies()), (QStringList{"QUINTARO", "ORVEL", "MONTELAVRA"}));
    EXPECT_EQ(s.lines(s.dataSources()), (QStringList{"sqlite:q.db", "", "sqlite:m.db"}));
    EXPECT_FALSE(s.dataSources()->isEnabled());
    EXPECT_EQ(s.child<QProgressBar>("Progresso")->value(), 0);
    EXPECT_EQ(s.child<QLabel>("Label2")->text(), QString());
}

TEST(CompanySelection, TheFirstCompanyIsChosenSoEnterAloneEntersIt) {
    QTemporaryDir dir;
    writeIni(dir.path(), companyIni(QStringLiteral("sqlite:demo.db")));
    Startup s(dir.path());
    ASSERT_EQ(s.companies()->currentRow(), 0);
    EXPECT_TRUE(s.companies()->currentItem()->isSelected());
    // Return is sent to the list widget itself, with no click on ENTRAR.
    QTest::keyClick(s.companies(), Qt::Key_Return);
    // The empty database is refused further on; the company itself was taken.
    EXPECT_FALSE(s.dialogs.texts().contains(QStringLiteral("Selecione uma empresa na lista.")));
    EXPECT_FALSE(s.dialogs.texts().isEmpty());
}

TEST(CompanySelection, EnterWithoutAHighlightedCompanyAsksForOne) {
    QTemporaryDir dir;
    writeIni(dir.path(), companyIni(QStringLiteral("sqlite:demo.db")));
    Startup s(dir.path());
    // Row -1 leaves the list with no current company.
    s.companies()->setCurrentRow(-1);
    s.clickEnter();
    EXPECT_EQ(s.dialogs.messages, (QList<Message>{{MessageKind::Information,
                                                   QStringLiteral("Selecione uma empresa na lista.")}}));
    // No data module was created, so no connection was attempted.
    EXPECT_EQ(s.window->dm(), nullptr);
    EXPECT_TRUE(s.window->isVisible());
}

TEST(CompanySelection, WithoutSettingsFileOnlySairWorks) {
    QTemporaryDir dir;
    Startup s(dir.path());
    EXPECT_EQ(s.companies()->count(), 0);
    EXPECT_EQ(s.dataSources()->count(), 0);
    s.clickEnter();
    EXPECT_EQ(s.dialogs.texts(), QStringList{QStringLiteral("Selecione uma empresa na lista.")});
    EXPECT_EQ(s.window->dm(), nullptr);
    // Sair hides the window without going through the exit handler.
    QTest::mouseClick(s.child<QPushButton>("Sair"), Qt::LeftButton);
    EXPECT_FALSE(s.window->isVisible());
    EXPECT_FALSE(s.exitCode.has_value());
}

TEST(CompanySelection, UnreachableDataSourceReturnsToTheSelection) {
    const struct {
        const char* name;
        QString dataSource;
        // Captureless lambdas convert to this plain function pointer.
        void (*choose)(Startup&);
    } cases[] = {
        {"server refusing, double click", QStringLiteral("postgresql://127.0.0.1:1/nothing"),
         [](Startup& s) { s.doubleClickCompany(0); }},
        {"missing file, Enter key", QStringLiteral("sqlite:nao-existe.db"),
         [](Startup& s) {
             s.companies()->setCurrentRow(0);
             QTest::keyClick(s.companies(), Qt::Key_Return);
         }},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        writeIni(dir.path(), companyIni(c.dataSource));
        Startup s(dir.path());
        c.choose(s);
        ASSERT_EQ(s.dialogs.messages.size(), 1) << c.name;
        const Message& m = s.dialogs.messages.first();
        EXPECT_EQ(m.kind, MessageKind::Error) << c.name;
        const QString prefix = QStringLiteral("Não foi possível conectar ao banco de dados da empresa.\n");
        // The message must carry some detail from the connection after the fixed first line, not
        // just the prefix.
        EXPECT_TRUE(m.text.startsWith(prefix) && m.text.size() > prefix.size()) << m.text.toStdString();
        EXPECT_FALSE(s.mainWindowShown) << c.name;
        EXPECT_EQ(s.window->dm(), nullptr) << c.name;
        EXPECT_TRUE(s.window->isVisible()) << c.name;
        // After the failure ENTRAR is enabled again, so another company can be tried.
        EXPECT_TRUE(s.child<QPushButton>("ENTRAR")->isEnabled()) << c.name;
        EXPECT_FALSE(s.exitCode.has_value()) << c.name;
    }
}

class StartupDatabase : public ::testing::TestWithParam<std::string> {};
// Each test below runs once for every backend name the macro instantiates.
BRASALIS_INSTANTIATE_BACKENDS(StartupDatabase);

TEST_P(StartupDatabase, MissingTableEndsTheProgram) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    // Removing one table makes the table check fail partway through the opening sequence.
    data::exec(t.db(), QStringLiteral("DROP TABLE deposito"));
    writeIni(t.folder(), companyIni(t.dataSourceText(), t.user(), t.password()));
    Startup s(t.folder());
    s.enterCompany(0);
    EXPECT_EQ(
        s.dialogs.messages,
        (QList<Message>{{MessageKind::Error, QStringLiteral("O banco de dados está desatualizado!\n"
                                                            "Tabela : Deposito\nO sistema sera fechado!")}}));
    EXPECT_EQ(s.exitCode, 1);
    EXPECT_FALSE(s.mainWindowShown);
    EXPECT_FALSE(s.window->isVisible());
    EXPECT_EQ(s.child<QLabel>("Label2")->text(), QString());
    EXPECT_EQ(s.child<QProgressBar>("Progresso")->value(), 7); // Classe .. Ent_carvao were opened
}

TEST_P(StartupDatabase, OpensTheMainWindowOverTheChosenCompany) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    data::exec(t.db(), QStringLiteral("UPDATE parametro SET NOM_EMPRESA = ?"),
               {QStringLiteral("CARVOARIA DEMO")});
    writeIni(t.folder(), companyIni(t.dataSourceText(), t.user(), t.password()));
    Startup s(t.folder());

    struct Seen {
        QString title, company, panelDb, panelVersion, panelDate, panelTime;
        bool maximized = false;
        QStringList menuBar, arquivos;
        QString placeholderTitle, placeholderLabel;
        Qt::WindowModality placeholderModality = Qt::ApplicationModal;
        int progress = 0;
        QString status;
    } seen;
    // Everything is read inside the hook because the main window is closed by the time
    // enterCompany returns.
    s.window->setMainWindowHook([&](TFMain& main) {
        s.mainWindowShown = true;
        seen.title = main.windowTitle();
        seen.maximized = main.windowState().testFlag(Qt::WindowMaximized);
        seen.company = main.findChild<QLabel*>(QStringLiteral("NomEmpresa"))->text();
        seen.panelDb = main.findChild<QLabel*>(QStringLiteral("PainelBanco"))->text();
        seen.panelVersion = main.findChild<QLabel*>(QStringLiteral("PainelVersao"))->text();
        seen.panelDate = main.findChild<QLabel*>(QStringLiteral("PainelData"))->text();
        seen.panelTime = main.findChild<QLabel*>(QStringLiteral("PainelHora"))->text();
        seen.menuBar = actionTexts(main.menuBar()->actions());
        seen.arquivos = actionTexts(main.menuBar()->actions().first()->menu()->actions());
        // The selection window's progress and status are read while the main window is up, after
        // every table has been opened.
        seen.progress = s.child<QProgressBar>("Progresso")->value();
        seen.status = s.child<QLabel>("Label2")->text();

        // Triggering the action creates a child named TFdeposito; it is non-modal, so trigger
        // returns and the window can be read and closed here.
        main.findChild<QAction*>(QStringLiteral("TFdeposito"))->trigger();
        if (QWidget* w = main.findChild<QWidget*>(QStringLiteral("TFdeposito"))) {
            seen.placeholderTitle = w->windowTitle();
            seen.placeholderLabel = w->findChild<QLabel*>()->text();
            seen.placeholderModality = w->windowModality();
            w->close();
        }
        // Quitting from the menu closes the main window; the selection window is then expected
        // hidden, without an exit code.
        main.findChild<QAction*>(shell::kQuitAction)->trigger();
    });
    s.enterCompany(0);

    ASSERT_TRUE(s.mainWindowShown);
    EXPECT_TRUE(s.dialogs.messages.isEmpty()) << s.dialogs.texts().join('|').toStdString();
    EXPECT_EQ(seen.title, QStringLiteral("Brasalis  V. 1.1"));
    EXPECT_TRUE(seen.maximized);
    EXPECT_EQ(seen.company, QStringLiteral("CARVOARIA DEMO"));
    EXPECT_EQ(seen.panelDb, QStringLiteral("Versão do Banco: 4.08.030"));
    EXPECT_EQ(seen.panelVersion, QStringLiteral("Versão Atual: 4.08.030"));
    EXPECT_EQ(seen.panelDate, QStringLiteral("Segunda-feira, 01 de junho de 2026"));
    EXPECT_EQ(seen.panelTime, QStringLiteral("14:05:09"));
    // One step per table object, and the bar's maximum matches, so the bar ends full.
    EXPECT_EQ(seen.progress, data::TDm::tableObjectNames().size()); // every table object counted
    EXPECT_EQ(s.child<QProgressBar>("Progresso")->maximum(), seen.progress);
    EXPECT_EQ(seen.status, QString());
    EXPECT_EQ(seen.menuBar, (QStringList{"&Arquivos", "&Tabela de preços", "&Cotistas", "Com&pra de Carvão",
                                         "Venda de Carvão", "&IBAMA/IEF", "&Relatórios de Entrada",
                                         "Relatórios de Saída", "Con&sulta", "Sair"}));
    // Only the last four entries of the first menu are checked.
    EXPECT_EQ(seen.arquivos.mid(seen.arquivos.size() - 4),
              (QStringList{"Geração NFe", "-", "&Selecionar impressora", "-"}));
    EXPECT_EQ(seen.placeholderTitle, QStringLiteral("Depósitos"));
    EXPECT_EQ(seen.placeholderLabel, QStringLiteral("Em construção"));
    EXPECT_EQ(seen.placeholderModality, Qt::NonModal);

    // The run's values and the company's own settings reached the data module.
    EXPECT_EQ(s.window->session().companyName, QStringLiteral("DEMO"));
    EXPECT_EQ(s.window->session().dataSource, t.dataSourceText());
    ASSERT_NE(s.window->dm(), nullptr);
    // "Serie=12345" was written to the settings; the data module is expected to hold "123".
    EXPECT_EQ(s.window->dm()->settings().serie, QStringLiteral("123"));
    EXPECT_EQ(s.window->dm()->settings().produtosCodCarvao, QStringLiteral("CARVAO"));
    // Closing the main window closes the selection window, which ends the run.
    EXPECT_FALSE(s.window->isVisible());
    EXPECT_FALSE(s.exitCode.has_value());
}

TEST_P(StartupDatabase, MenuOpensRegisteredWindowsWithTheirModality) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    writeIni(t.folder(), companyIni(t.dataSourceText(), t.user(), t.password()));
    Startup s(t.folder());

    data::TDm* factoryDm = nullptr;
    QString factoryCompany;
    // The factory returns a plain QDialog and records the data module and company that the context
    // handed it.
    RegisteredWindow classif(QStringLiteral("TFClassif"), [&](shell::AppContext& context, QWidget* parent) {
        factoryDm = &context.dm;
        factoryCompany = context.session.companyName;
        return new QDialog(parent);
    });
    struct Opened {
        QString name, title;
        bool modal = false;
    };
    QList<Opened> opened;
    s.window->setMainWindowHook([&](TFMain& main) {
        // The inspection is queued before each trigger, because trigger blocks inside the modal
        // window's loop until onModalWindow closes it.
        for (const char* className : {"TFClassif", "TFProduto"}) {
            onModalWindow([&](QWidget* w) {
                if (w) opened.append({w->objectName(), w->windowTitle(), w->isModal()});
            });
            main.findChild<QAction*>(QLatin1String(className))->trigger();
        }
        main.close();
    });
    s.enterCompany(0);

    // The factory received the same data module the selection window holds.
    EXPECT_EQ(factoryDm, s.window->dm());
    EXPECT_EQ(factoryCompany, QStringLiteral("DEMO"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].name, QStringLiteral("TFClassif"));
    EXPECT_TRUE(opened[0].modal);
    EXPECT_EQ(opened[1].name, QStringLiteral("TFProduto"));
    EXPECT_EQ(opened[1].title, QStringLiteral("Produtos"));
    EXPECT_TRUE(opened[1].modal);
}

TEST_P(StartupDatabase, OlderDatabaseIsReportedWhenTheMainWindowOpens) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    // An older version than the system's makes the main window warn but still open.
    data::exec(t.db(), QStringLiteral("UPDATE parametro SET VERSAO = ?"), {QStringLiteral("4.07.999")});
    writeIni(t.folder(), companyIni(t.dataSourceText(), t.user(), t.password()));
    Startup s(t.folder());
    QString panel;
    s.window->setMainWindowHook([&](TFMain& main) {
        panel = main.findChild<QLabel*>(QStringLiteral("PainelBanco"))->text();
        main.close();
    });
    s.enterCompany(0);
    EXPECT_EQ(s.dialogs.messages,
              (QList<Message>{{MessageKind::Warning, QStringLiteral("O banco de dados está desatualizado!\n"
                                                                    "Versão do Banco : 4.07.999\n"
                                                                    "Versão do Sistema : 4.08.030")}}));
    EXPECT_EQ(panel, QStringLiteral("Versão do Banco: 4.07.999"));
}
