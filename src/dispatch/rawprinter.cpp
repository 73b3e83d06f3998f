#include "dispatch/rawprinter.h"

#include "common/record.h"
#include "common/textencoding.h"
#include "data/database.h"
#include "data/outputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>

namespace brasalis::dispatch {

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

int rawFormPdfPointSize(const QStringList& lines) {
    // The print font's advance is 0.6 of its size and its line 1.14; an A4 page less 5 mm around
    // holds 566 by 813 points.
    qsizetype widest = 1;
    for (const QString& line : lines)
        widest = std::max(widest, line.size());
    const double across = 566.0 / (0.6 * double(widest));
    const double down = 813.0 / (1.14 * double(std::max<qsizetype>(lines.size(), 1)));
    return std::clamp(int(std::min(across, down)), 4, 10);
}

void printRaw(const platform::PrintTarget& target, const QStringList& lines,
              platform::ProcessRunner& processes) {
    if (target.kind == platform::PrintTarget::Kind::PdfFile) {
        platform::PdfTextPrinter(target.name)
            .print(lines, QStringLiteral("Courier New"), rawFormPdfPointSize(lines));
        return;
    }
    sendRaw(target.name, lines, processes);
}

} // namespace brasalis::dispatch
