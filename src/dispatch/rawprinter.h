#pragma once
// Raw printing of documents on pre-printed continuous forms: the bytes of the lines go to the printer as
// they are, in its own font. A destination is a print queue of the system, sent by "lp" in raw mode, or a
// path (a printer device such as /dev/usb/lp0, or a file); a PDF file gets the lines drawn on one page.
#include "platform/printchooser.h"
#include "platform/processrunner.h"
#include "platform/textprinter.h"

#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace brasalis::dispatch {

inline const QString kPrinterUnreachable = QStringLiteral("Não foi possível comunicar com a impressora");
inline const QString kPrinterRefused =
    QStringLiteral("Não foi possível mandar o comando direto para a impressora");

// Asks the user where the job goes; nullopt when cancelled.
using RawPrinterPicker = std::function<std::optional<platform::PrintTarget>(QWidget* parent)>;

// The lines in Windows-1252 with CR LF endings, as the forms' printers expect them. Control characters
// become blanks: a stored line break or printer command never moves the form.
QByteArray rawBytes(const QStringList& lines);

// Sends the lines; throws platform::PrintError with kPrinterUnreachable when the queue is unknown and with
// kPrinterRefused when the queue or the path does not take the job. A file is written whole or not at all.
void sendRaw(const QString& destination, const QStringList& lines, platform::ProcessRunner& processes);

// The point size at which the form's lines fit one A4 page of a PDF file, at most 10.
int rawFormPdfPointSize(const QStringList& lines);

// Sends the lines where the user chose: a queue or path as sendRaw does, a PDF file drawn in the
// fixed-pitch print font.
void printRaw(const platform::PrintTarget& target, const QStringList& lines,
              platform::ProcessRunner& processes);

} // namespace brasalis::dispatch
