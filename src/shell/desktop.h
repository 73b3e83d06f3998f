#pragma once
// The desktop program as the user starts it: Portuguese for Qt's own dialogs, the platform's real
// seams and the company selection window. main() and the window-system tests share this start-up,
// so the tests drive the program the user runs. The windows are registered by the caller (the
// subsystems sit above this library).
#include "platform/clock.h"
#include "platform/currentprinter.h"
#include "platform/printchooser.h"
#include "platform/processrunner.h"
#include "platform/qtdialogs.h"
#include "platform/textprinter.h"

#include <QString>
#include <QTranslator>
#include <memory>

namespace brasalis::shell {

class TFSelEmpresa;

struct DesktopOptions {
    QString installDir;                     // empty: common::installDir()
    const platform::Clock* clock = nullptr; // null: the system clock; kept by the caller
};

// Loads Qt's Brazilian Portuguese texts (standard buttons, print, page setup and file dialogs) into
// the application; false when the translation files are not installed.
bool loadQtTranslations(QTranslator& translator);

// Owns the run's seams and the selection window, which it shows; destroyed after the event loop.
class DesktopProgram {
  public:
    explicit DesktopProgram(const DesktopOptions& options = {});
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    TFSelEmpresa& selectionWindow() { return *m_selection; }

  private:
    QTranslator m_translator;
    platform::SystemClock m_systemClock;
    platform::QtDialogs m_dialogs;
    platform::QtPrintChooser m_chooser;
    platform::ChoosingTextPrinter m_printer;
    platform::QtProcessRunner m_processes;
    std::unique_ptr<TFSelEmpresa> m_selection;
};

} // namespace brasalis::shell
