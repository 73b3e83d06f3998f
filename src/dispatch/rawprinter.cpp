#include "dispatch/rawprinter.h"

#include "common/record.h"
#include "common/textencoding.h"
#include "data/database.h"
#include "data/outputfile.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace brasalis::dispatch {

std::optional<QString> pickRawPrinter(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("RawPrinterDialog"));
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(
        new QLabel(QStringLiteral("Impressora (ou caminho do dispositivo ou arquivo):"), &dialog));
    auto* box = new QComboBox(&dialog);
    box->setObjectName(QStringLiteral("Impressora"));
    box->setEditable(true);
    box->setMinimumWidth(320);
    const QString preferred = QPrinterInfo::defaultPrinterName();
    QStringList names = QPrinterInfo::availablePrinterNames();
    if (names.removeAll(preferred) > 0) names.prepend(preferred);
    box->addItems(names);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    box->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return box->currentText().trimmed();
}

QByteArray rawBytes(const QStringList& lines) {
    QStringList printable;
    for (const QString& line : lines)
        printable << common::blankControls(line);
    return common::recordBytes(printable, common::TextEncoding::Cp1252);
}

namespace {

void writePath(const QString& path, const QByteArray& bytes) {
    // The one rule of every file written: a device is written into, a file replaced whole, the
    // installation's own files refused.
    try {
        data::OutputFile file(path);
        file.write(bytes);
        file.commit();
    } catch (const data::DataError& e) {
        throw platform::PrintError(kPrinterRefused + QStringLiteral("\n") + e.message());
    }
}

} // namespace

void sendRaw(const QString& destination, const QStringList& lines, platform::ProcessRunner& processes) {
    const QString target = destination.trimmed();
    if (target.isEmpty()) throw platform::PrintError(kPrinterUnreachable);
    const QByteArray bytes = rawBytes(lines);
    if (target.startsWith(QLatin1Char('/'))) {
        writePath(target, bytes);
        return;
    }
    // A queue of the system: it must exist, then it takes the job file untouched. A name starting with '-'
    // would reach lpstat and lp as an option of theirs.
    if (target.startsWith(QLatin1Char('-'))) throw platform::PrintError(kPrinterUnreachable);
    if (processes.run(QStringLiteral("lpstat"), {QStringLiteral("-p"), target}, QDir::tempPath()) != 0)
        throw platform::PrintError(kPrinterUnreachable);
    QTemporaryFile job(QDir::tempPath() + QStringLiteral("/brasalis-raw-XXXXXX"));
    if (!job.open() || job.write(bytes) != bytes.size() || !job.flush())
        throw platform::PrintError(kPrinterRefused);
    job.close();
    const int code = processes.run(
        QStringLiteral("lp"),
        {QStringLiteral("-d"), target, QStringLiteral("-o"), QStringLiteral("raw"), job.fileName()},
        QDir::tempPath());
    if (code != 0) throw platform::PrintError(kPrinterRefused);
}

} // namespace brasalis::dispatch
