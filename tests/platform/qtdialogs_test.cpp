/*
 * Tests the Qt message boxes. question returns true for "Sim" and false for "Não", and shows its
 * caption, or "Confirmação" when none is given. information, warning and error each show their
 * text with a matching icon and a single OK button. A box raised while no window is active is
 * parented to the window that last had the focus. Each test arms a zero-delay timer that fires
 * inside the box's modal loop, reads what the box shows and clicks a button so the call returns.
 */
#include "platform/qtdialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace brasalis::platform;

namespace {

// Presses the button with the given text on the message box once it is up, and keeps what it showed.
struct BoxDriver {
    // buttonText names the button to press; the other fields are filled when the box appears.
    explicit BoxDriver(QString press) : buttonText(std::move(press)) {}
    QString buttonText;
    QString shownText;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

    // Must be called just before the call that shows the box, because the zero-delay timer fires
    // once the modal loop runs. Everything is read before any button is clicked, since the click
    // ends the box.
    void arm() {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed ASSERT here only leaves the lambda, not the test.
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
        // Exactly two buttons, so the question offers nothing beyond Sim and Não.
        EXPECT_EQ(driver.buttons.size(), 2);
        EXPECT_TRUE(driver.buttons.contains(QStringLiteral("Sim")));
        EXPECT_TRUE(driver.buttons.contains(QStringLiteral("Não")));
    }
}

TEST(QtDialogs, MessagesShowTheirTextWithIconAndOk) {
    const struct {
        // A pointer to member lets one loop run the three functions that share this signature.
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

// A box raised while no window is active (the box before it has just closed and the window manager has
// not given the focus back yet) belongs to the window the user was working in: a box of no window
// would stand for the whole program and bring its main window to the front when it closes.
TEST(QtDialogs, ABoxBetweenActivationsBelongsToTheWindowLastWorkedIn) {
    QtDialogs dialogs;
    QWidget main;
    main.setObjectName(QStringLiteral("principal"));
    main.show();
    QWidget entry;
    entry.setObjectName(QStringLiteral("entrada"));
    auto* field = new QLineEdit(&entry);
    entry.show();
    // Activating entry with focus in its field, then clearing the active window, recreates the
    // moment between one box closing and the focus returning.
    QApplication::setActiveWindow(&entry);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    // Stays as it is when the box has no parent, so a box of no window fails the comparison.
    QString owner = QStringLiteral("<nenhuma>");
    QTimer::singleShot(0, [&owner] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // window() climbs to the top level, so the name compared is the window's, not a child
        // widget's.
        if (box->parentWidget()) owner = box->parentWidget()->window()->objectName();
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.warning(QStringLiteral("CNPJ/CIC Inválido informe novamente para continuar"));
    EXPECT_EQ(owner, QStringLiteral("entrada"));
}
