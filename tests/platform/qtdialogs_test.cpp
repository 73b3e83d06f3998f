#include "platform/qtdialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace brasalis::platform;

namespace {

// Presses the button with the given text on the message box once it is up, and keeps what it showed.
struct BoxDriver {
    explicit BoxDriver(QString press) : buttonText(std::move(press)) {}
    QString buttonText;
    QString shownText;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

    void arm() {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownText = box->text();
            icon = box->icon();
            for (QAbstractButton* b : box->buttons())
                buttons.append(b->text());
            for (QAbstractButton* b : box->buttons())
                if (b->text() == buttonText) b->click();
        });
    }
};

} // namespace

TEST(QtDialogs, QuestionAnswersWithSimOrNao) {
    const struct {
        QString press;
        bool expected;
    } cases[] = {{QStringLiteral("Sim"), true}, {QStringLiteral("Não"), false}};
    for (const auto& c : cases) {
        QtDialogs dialogs;
        BoxDriver driver{c.press};
        driver.arm();
        EXPECT_EQ(dialogs.question(QStringLiteral("Confirma Emissão do Romaneio?")), c.expected);
        EXPECT_EQ(driver.shownText, QStringLiteral("Confirma Emissão do Romaneio?"));
        EXPECT_EQ(driver.buttons.size(), 2);
        EXPECT_TRUE(driver.buttons.contains(QStringLiteral("Sim")));
        EXPECT_TRUE(driver.buttons.contains(QStringLiteral("Não")));
    }
}

TEST(QtDialogs, MessagesShowTheirTextWithIconAndOk) {
    const struct {
        void (QtDialogs::*show)(const QString&);
        QMessageBox::Icon icon;
    } cases[] = {{&QtDialogs::information, QMessageBox::Information},
                 {&QtDialogs::warning, QMessageBox::Warning},
                 {&QtDialogs::error, QMessageBox::Critical}};
    for (const auto& c : cases) {
        QtDialogs dialogs;
        BoxDriver driver{QStringLiteral("OK")};
        driver.arm();
        (dialogs.*c.show)(QStringLiteral("Linha 1\nLinha 2"));
        EXPECT_EQ(driver.shownText, QStringLiteral("Linha 1\nLinha 2"));
        EXPECT_EQ(driver.icon, c.icon);
        EXPECT_EQ(driver.buttons, QStringList{QStringLiteral("OK")});
    }
}

TEST(QtDialogs, AQuestionCarriesItsCaption) {
    const struct {
        QString caption, shown;
    } cases[] = {{QString(), QStringLiteral("Confirmação")},
                 {QStringLiteral("Reenviar"), QStringLiteral("Reenviar")}};
    for (const auto& c : cases) {
        QtDialogs dialogs;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("Sim")) b->click();
        });
        EXPECT_TRUE(dialogs.question(QStringLiteral("Deseja tentar enviar novamente a NFe?"), c.caption));
        EXPECT_EQ(title, c.shown);
    }
}
