// The keyboard habits every window shares, as the clerk meets them: Enter through a report's
// selection to "Imprimir", a filled masked box typed over after Tab, a list chosen by a letter, a row
// picked with Enter, the consultation's keys walked with the arrows.
#include "data/database.h"
#include "data/demo.h"
#include "forms/grid.h"
#include "reports/windows/selectionwindow.h"
#include "shell/mainmenu.h"
#include "shell/windowregistry.h"
#include "support/desktop.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

QString lineText(const QString& name) {
    auto* edit = QApplication::activeWindow()->findChild<QLineEdit*>(name);
    return edit ? edit->text() : QStringLiteral("<%1 not found>").arg(name);
}

// Every report's selection window: Enter goes from field to field and, on the last one, presses
// "Imprimir" (what the report does then is its own: here the button only counts its presses).
TEST(DesktopKeyboard, EnterThroughEveryReportSelectionPrintsFromTheLastField) {
    Desktop desktop;
    QStringList checked;
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.openEveryMenuWindow([&](const QString& className, const QString& window) {
            auto presses = std::make_shared<int>(0);
            const bool selection = desktop.gui([presses] {
                auto* window = qobject_cast<reports::SelectionWindow*>(QApplication::activeWindow());
                if (!window) return false;
                auto* print = window->findChild<QAbstractButton*>(QStringLiteral("Imprimir"));
                QObject::disconnect(print, &QAbstractButton::clicked, nullptr, nullptr);
                QObject::connect(print, &QAbstractButton::clicked, [presses] { ++*presses; });
                return true;
            });
            if (selection) {
                checked << className;
                QString last;
                for (int i = 0; i < 20 && *presses == 0; ++i) {
                    last = desktop.focusWidgetName();
                    ASSERT_NE(last, QStringLiteral("Imprimir")) << "Enter went past the last field";
                    desktop.key(Qt::Key_Return);
                    ASSERT_EQ(desktop.focusWindowName(), window);
                }
                EXPECT_EQ(*presses, 1);
                EXPECT_NE(last, QStringLiteral("DataIni")) << "the period's end was skipped";
            }
            desktop.key(Qt::Key_Escape);
        });
        desktop.menu(QStringLiteral("Sair"));
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList());
    for (const char* window : {"TFResumo", "TFEntrada", "TFRel_Expedicao", "TFRel_ief", "TFRel_lote"})
        EXPECT_TRUE(checked.contains(QLatin1String(window))) << window;
}

// Every other window of the menu: Enter in the field it opens on moves on to another field of the same
// window, as Tab does, without a message. Windows whose Enter is a command of their own keep it.
TEST(DesktopKeyboard, EnterInTheFirstFieldOfEveryWindowMovesOn) {
    const QStringList ownEnter = {"TFGeraTxtNFe", "TFGca",   "TFGuia",      "TFGuia_ctrl",
                                  "TFdeposito",   "TFPreco", "TFExportSiam"};
    Desktop desktop;
    QStringList checked;
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.openEveryMenuWindow([&](const QString& className, const QString& window) {
            const bool field = !ownEnter.contains(className) && desktop.gui([] {
                QWidget* focused = QApplication::focusWidget();
                return !qobject_cast<reports::SelectionWindow*>(QApplication::activeWindow()) &&
                       (qobject_cast<QLineEdit*>(focused) || qobject_cast<QComboBox*>(focused));
            });
            if (field) {
                checked << className;
                const QString first = desktop.focusWidgetName();
                desktop.key(Qt::Key_Return);
                EXPECT_EQ(desktop.focusWindowName(), window);
                EXPECT_NE(desktop.focusWidgetName(), first) << first.toStdString();
                // Leaving the ticket starts a new entry, which the window asks about dropping.
                if (window == QLatin1String("Fcompra"))
                    desktop.expectBox(QStringLiteral("Entrada não foi gravada. Abandona?"),
                                      QStringLiteral("Sim"));
            }
            desktop.key(Qt::Key_Escape);
        });
        desktop.menu(QStringLiteral("Sair"));
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList({QStringLiteral("Entrada não foi gravada. Abandona?")}));
    for (const char* window : {"TFcompra", "TFParametro", "TFIrenda", "TFexportnfe", "TFVenda"})
        EXPECT_TRUE(checked.contains(QLatin1String(window))) << window;
}

// The report as the clerk prints it from the keyboard alone: the period typed, Enter, Enter.
TEST(DesktopKeyboard, EnterOnAReportsLastFieldShowsItsPreview) {
    Desktop desktop;
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu(QStringLiteral("TFResumo"));
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFResumo")));
        desktop.type(QStringLiteral("01102026"));
        desktop.key(Qt::Key_Return);
        EXPECT_EQ(desktop.focusWidgetName(), QStringLiteral("DataFim"));
        desktop.type(QStringLiteral("30112026"));
        desktop.key(Qt::Key_Return);
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("PreviewWindow")));
        desktop.key(Qt::Key_Escape);
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain")));
        desktop.menu(QStringLiteral("Sair"));
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList());
}

class KeyboardDesktop : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    data::DemoSummary demo = data::writeDemoInstallation(dir.path());
    Desktop desktop{dir.path()};

    QVariant stored(const QString& sql) { return test::storedValue(demo.companies.at(0).databasePath, sql); }
    QString text(const QString& name) {
        return desktop.gui([name] { return lineText(name); });
    }
    void leaveProgram() {
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain")));
        desktop.menu(QStringLiteral("Sair"));
        EXPECT_TRUE(desktop.waitForExit());
    }
};

// A letter typed in "Tipo de Recibo" chooses as the mouse does: the voucher group follows at once.
TEST_F(KeyboardDesktop, AListChoiceTypedByItsLetterActsAsAClick) {
    const struct {
        const char* letter;
        const char* chosen;
        bool voucher;
    } cases[] = {{"V", "VRC", true}, {"P", "Padrão", false}, {"v", "VRC", true}};
    const int ticket = stored("SELECT MAX(Nro_entrada) FROM nfe WHERE Fato = 'EF'").toInt();
    ASSERT_GT(ticket, 0);
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu(QStringLiteral("TFcompra"));
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("Fcompra")));
        desktop.retype(QString::number(ticket));
        desktop.click(QStringLiteral("RECIBOS"));
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFrecibo")));
        ASSERT_NO_FATAL_FAILURE(desktop.tabTo(QStringLiteral("TipoRecibo")));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.letter);
            desktop.type(QLatin1String(c.letter));
            EXPECT_EQ(desktop.focusWidgetName(), QStringLiteral("TipoRecibo"));
            EXPECT_EQ(desktop.gui([] {
                return QApplication::activeWindow()->findChild<QComboBox*>("TipoRecibo")->currentText();
            }),
                      QString::fromUtf8(c.chosen));
            EXPECT_EQ(desktop.gui([] {
                return QApplication::activeWindow()->findChild<QGroupBox*>("VRC")->isEnabled();
            }),
                      c.voucher);
        }
        desktop.key(Qt::Key_Escape);
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("Fcompra")));
        desktop.key(Qt::Key_Escape);
        leaveProgram();
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList());
}

// The pickers of the sale window: Enter on a row picks it and closes the picker.
TEST_F(KeyboardDesktop, EnterOnAPickersRowPicksItAndCloses) {
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu(QStringLiteral("TFVenda"));
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("FVenda")));
        desktop.retype(QStringLiteral("95001"));

        // "Pesquisa Naturezas" (F1 in "Natureza"): Down into the list, Down to its second row, Enter.
        ASSERT_NO_FATAL_FAILURE(desktop.tabTo(QStringLiteral("Natureza")));
        desktop.key(Qt::Key_F1);
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFNaturezaPesq")));
        desktop.key(Qt::Key_Down);
        desktop.key(Qt::Key_Down);
        const QString nature = desktop.gui([] {
            auto* grid = QApplication::activeWindow()->findChild<QTableView*>("DBGrid");
            return grid->model()->index(grid->currentIndex().row(), 0).data().toString();
        });
        ASSERT_FALSE(nature.isEmpty());
        desktop.key(Qt::Key_Return);
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("FVenda")));
        EXPECT_EQ(text(QStringLiteral("Natureza")).trimmed(), nature);

        // "Empreiteiros": Down in the list of contractors, Enter.
        desktop.click(QStringLiteral("SelecionaEmpreiteiro"));
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFEmpreiteiro")));
        ASSERT_NO_FATAL_FAILURE(desktop.tabTo(QStringLiteral("DBGrid1")));
        desktop.key(Qt::Key_Down);
        const QString contractor = desktop.gui([] {
            auto* grid = QApplication::activeWindow()->findChild<forms::DbGrid*>("DBGrid1");
            return grid->dataset().field("Nome").asString();
        });
        ASSERT_FALSE(contractor.isEmpty());
        desktop.key(Qt::Key_Return);
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("FVenda")));
        EXPECT_EQ(text(QStringLiteral("Empreiteiro_Trans")).trimmed(), contractor.trimmed());

        desktop.expectBox(QStringLiteral("Saida não foi gravada. Abandona?"), QStringLiteral("Sim"));
        desktop.key(Qt::Key_Escape);
        leaveProgram();
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{"Saida não foi gravada. Abandona?"});
}

// "Con&sulta": the arrows walk the keys, the box following the key but keeping out of the way;
// Enter on a key takes the cursor to the box.
TEST_F(KeyboardDesktop, TheConsultationsArrowsWalkTheKeys) {
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu(QStringLiteral("TFConsulta"));
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFConsulta")));
        desktop.click(QStringLiteral("Ticket"));
        ASSERT_EQ(desktop.focusWidgetName(), QStringLiteral("Argumento"));
        desktop.key(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(desktop.focusWidgetName(), QStringLiteral("Ticket"));
        for (const char* key : {"CicProdutor", "NomeProdutor", "Selo"}) {
            desktop.key(Qt::Key_Down);
            EXPECT_EQ(desktop.focusWidgetName(), QLatin1String(key));
        }
        desktop.key(Qt::Key_Up);
        EXPECT_EQ(desktop.focusWidgetName(), QStringLiteral("NomeProdutor"));
        desktop.key(Qt::Key_Return);
        EXPECT_EQ(desktop.focusWidgetName(), QStringLiteral("Argumento"));
        EXPECT_EQ(
            desktop.gui([] { return QApplication::activeWindow()->findChild<QLabel*>("Prompt")->text(); }),
            QStringLiteral("Entre com o nome/rasão social do produtor: "));
        desktop.key(Qt::Key_Escape);
        leaveProgram();
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList());
}

// A filled masked box entered by Tab or Shift+Tab has its content selected: what is typed replaces it,
// in a date the window fills in on entering as in a report's period.
TEST_F(KeyboardDesktop, AFilledMaskedBoxEnteredByTabIsTypedOver) {
    const int ticket = stored("SELECT MAX(Nro_entrada) FROM ent_carvao WHERE Fato = 'EF'").toInt();
    ASSERT_GT(ticket, 0);
    const struct {
        const char* name;
        const char* window;
        const char* field;
        std::function<void()> enter;
        QString shown;
    } cases[] = {
        {"entry date by Tab", "TFcompra", "DAT_ENTRADA",
         [&] {
             desktop.retype(QString::number(ticket));
             desktop.tabTo(QStringLiteral("DAT_ENTRADA"));
         },
         QStringLiteral("03/10/2026")},
        {"period end by Tab", "TFResumo", "DataFim", [&] { desktop.key(Qt::Key_Tab); },
         QStringLiteral("03/10/2026")},
        {"period start by Shift+Tab", "TFResumo", "DataIni",
         [&] {
             desktop.key(Qt::Key_Tab);
             desktop.key(Qt::Key_Tab, Qt::ShiftModifier);
         },
         QStringLiteral("03/10/2026")},
    };
    desktop.run([&] {
        desktop.enterCompany(0);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            desktop.menu(QLatin1String(c.window));
            ASSERT_TRUE(
                desktop.waitFor([&] { return desktop.focusWindowName() != QLatin1String("TFMain"); }));
            c.enter();
            ASSERT_EQ(desktop.focusWidgetName(), QLatin1String(c.field));
            const QString before = text(QLatin1String(c.field));
            EXPECT_FALSE(before.startsWith(c.shown)) << "the case must type over another date";
            EXPECT_EQ(desktop.gui([] {
                auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                return edit ? edit->selectedText() : QString();
            }),
                      before);
            desktop.type(QStringLiteral("03102026"));
            EXPECT_TRUE(text(QLatin1String(c.field)).startsWith(c.shown))
                << text(QLatin1String(c.field)).toStdString();
            // In the entry, Escape drops the typing and the next one leaves (with the entry's own
            // question); the period's boxes are no fields of a row: Escape leaves at once.
            if (QLatin1String(c.window) == QLatin1String("TFcompra")) {
                desktop.key(Qt::Key_Escape);
                EXPECT_EQ(text(QLatin1String(c.field)), before);
                desktop.expectBox(QStringLiteral("Entrada não foi gravada. Abandona?"),
                                  QStringLiteral("Sim"));
            }
            desktop.key(Qt::Key_Escape);
            ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain")));
        }
        leaveProgram();
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{"Entrada não foi gravada. Abandona?"});
}

} // namespace
