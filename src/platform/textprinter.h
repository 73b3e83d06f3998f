#pragma once
// Plain-text print jobs: documents on pre-printed forms are lines of text in a fixed-pitch font,
// positioned by line counts and blank padding.
#include "common/error.h"
#include "platform/currentprinter.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

class QPagedPaintDevice;

namespace brasalis::platform {

// A print job that could not be done, with the message to show the user.
class PrintError : public common::Error {
  public:
    explicit PrintError(const QString& message) : common::Error(message) {}
};

// Lines of a job printed in a size of their own (a form whose notes are smaller than its fields).
struct TextSection {
    QStringList lines;
    int pointSize = 10;
};

class TextPrinter {
  public:
    virtual ~TextPrinter() = default;
    // One job: every line once, in order, one printed line each; throws PrintError.
    virtual void print(const QStringList& lines, const QString& font = QStringLiteral("Courier New"),
                       int pointSize = 10) = 0;
    // One job of sections one after another, each in its size. A printer that cannot mix sizes in a job
    // prints each section as a job of its own.
    virtual void printSections(const QList<TextSection>& sections,
                               const QString& font = QStringLiteral("Courier New")) {
        for (const TextSection& section : sections)
            print(section.lines, font, section.pointSize);
    }
};

// Writes the lines from the top of the printable area, going on to a new page when one is full.
// The painter must be able to begin on the device; returns false when it cannot.
bool paintTextLines(QPagedPaintDevice& device, const QStringList& lines, const QString& font, int pointSize);
// The same for sections of their own sizes, each line below the one before.
bool paintTextSections(QPagedPaintDevice& device, const QList<TextSection>& sections, const QString& font);

// Prints on the queue given, else on the printer chosen for the run, else on the system's default.
class QtTextPrinter : public TextPrinter {
  public:
    explicit QtTextPrinter(const CurrentPrinter& current = CurrentPrinter::instance(), QString queue = {});
    void print(const QStringList& lines, const QString& font = QStringLiteral("Courier New"),
               int pointSize = 10) override;
    void printSections(const QList<TextSection>& sections,
                       const QString& font = QStringLiteral("Courier New")) override;

  private:
    const CurrentPrinter& m_current;
    QString m_queue;
};

// Writes each job to a PDF file (A4, the margins of a typical printer's unprintable border).
class PdfTextPrinter : public TextPrinter {
  public:
    explicit PdfTextPrinter(QString path);
    void print(const QStringList& lines, const QString& font = QStringLiteral("Courier New"),
               int pointSize = 10) override;
    void printSections(const QList<TextSection>& sections,
                       const QString& font = QStringLiteral("Courier New")) override;
    const QString& path() const { return m_path; }

  private:
    QString m_path;
};

} // namespace brasalis::platform
