#include "platform/qtdialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

namespace brasalis::platform {

namespace {

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

// Types and icons told by the file's name alone. Qt's own provider reads each file listed to guess
// its type; reading a company database from inside the program, then closing it, would drop every
// lock SQLite holds on it for the whole process.
class NameOnlyIconProvider : public QFileIconProvider {
  public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("Pasta");
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType mime =
            QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }
};

QSettings userSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Brasalis"),
                     QStringLiteral("brasalis"));
}

const QString kFolderKey = QStringLiteral("Arquivos/UltimaPasta");

// Where a file dialog opens: a path given in full as it is; otherwise the folder this user last chose
// a file in, else the user's documents folder (never the installation folder, which holds the company
// databases), with the name given, if any.
QString startingPath(const QString& given) {
    if (QDir::isAbsolutePath(given)) return given;
    QString folder = userSettings().value(kFolderKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return given.isEmpty() ? folder : QDir(folder).filePath(given);
}

QString runFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& caption,
                      const QString& filter, QString* chosenFilter, const QString& dir) {
    QFileDialog dialog(parent, caption, startingPath(dir), filter);
    // The desktop's own dialog would guess types by reading the files, in this process.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    NameOnlyIconProvider icons;
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (chosenFilter && !chosenFilter->isEmpty()) dialog.selectNameFilter(*chosenFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString path = dialog.selectedFiles().constFirst();
    if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
    userSettings().setValue(kFolderKey, QFileInfo(path).absolutePath());
    return path;
}

// The window the user last worked in (never a box of ours). A box raised just after another one closed,
// before the window manager has given the focus back, still belongs to that window: without a parent
// it would stand for the whole program and bring the main window up with it.
QPointer<QWidget>& lastWindow() {
    static QPointer<QWidget> window;
    return window;
}

void followFocus() {
    static bool hooked = false;
    if (hooked || !qApp) return;
    hooked = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (!now) return;
        QWidget* window = now->window();
        if (!qobject_cast<QMessageBox*>(window) && !qobject_cast<QFileDialog*>(window)) lastWindow() = window;
    });
}

} // namespace

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) {
    followFocus();
}

QWidget* QtDialogs::parentWidget() const {
    if (m_parent) return m_parent;
    followFocus();
    if (QWidget* active = QApplication::activeWindow()) return active;
    QWidget* last = lastWindow();
    return last && last->isVisible() ? last : nullptr;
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
    return runFileDialog(parentWidget(), QFileDialog::AcceptOpen, caption, filter, nullptr, dir);
}

QString QtDialogs::saveFileName(const QString& caption, const QString& filter, const QString& dir) {
    return runFileDialog(parentWidget(), QFileDialog::AcceptSave, caption, filter, nullptr, dir);
}

QString QtDialogs::saveFileName(const QString& caption, const QString& filter, QString* chosenFilter,
                                const QString& dir) {
    return runFileDialog(parentWidget(), QFileDialog::AcceptSave, caption, filter, chosenFilter, dir);
}

} // namespace brasalis::platform
