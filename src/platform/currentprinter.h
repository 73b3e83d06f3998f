#pragma once
#include <QPageLayout>
#include <QString>
#include <optional>

class QPrinter;

namespace brasalis::platform {

// The printer chosen with "&Selecionar impressora" for the rest of the run; nothing is stored.
// Without a choice, jobs go to the system's default printer.
class CurrentPrinter {
  public:
    // The run's choice, shared by every print job and report.
    static CurrentPrinter& instance();

    bool hasChoice() const { return !m_name.isEmpty(); }
    QString printerName() const { return m_name; }

    // Keeps the printer and page layout set up in a printer dialog.
    void choose(const QPrinter& printer);
    // Directs a job to the chosen printer (left to the system default without a choice).
    void apply(QPrinter& printer) const;
    void clear();

  private:
    QString m_name;
    std::optional<QPageLayout> m_layout;
};

} // namespace brasalis::platform
