#include "platform/qtdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace brasalis::platform {

namespace {

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) {}

QWidget* QtDialogs::parentWidget() const {
    return m_parent ? m_parent.data() : QApplication::activeWindow();
}

void QtDialogs::information(const QString& text) {
    showBox(parentWidget(), QMessageBox::Information, QStringLiteral("Informação"), text);
}

void QtDialogs::warning(const QString& text) {
    showBox(parentWidget(), QMessageBox::Warning, QStringLiteral("Aviso"), text);
}

void QtDialogs::error(const QString& text) {
    showBox(parentWidget(), QMessageBox::Critical, QStringLiteral("Erro"), text);
}

bool QtDialogs::question(const QString& text) {
    return question(text, QString());
}

bool QtDialogs::question(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? QStringLiteral("Confirmação") : caption, text,
                    QMessageBox::NoButton, parentWidget());
    QPushButton* yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

QString QtDialogs::openFileName(const QString& caption, const QString& filter, const QString& dir) {
    return QFileDialog::getOpenFileName(parentWidget(), caption, dir, filter);
}

QString QtDialogs::saveFileName(const QString& caption, const QString& filter, const QString& dir) {
    return QFileDialog::getSaveFileName(parentWidget(), caption, dir, filter);
}

QString QtDialogs::saveFileName(const QString& caption, const QString& filter, QString* chosenFilter,
                                const QString& dir) {
    return QFileDialog::getSaveFileName(parentWidget(), caption, dir, filter, chosenFilter);
}

} // namespace brasalis::platform
