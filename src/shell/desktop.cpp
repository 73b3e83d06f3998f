/*
 * Builds the program's start-up in one object: the constructor makes Brazilian Portuguese the
 * default locale, installs Qt's own translations when they load, installs the keyboard habits,
 * then creates the company selection window over the owned seams and shows it. The destructor
 * drops that window before removing the translator, so the window goes while the translations it
 * uses are still installed.
 */
#include "shell/desktop.h"

#include "common/inifile.h"
#include "forms/window.h"
#include "shell/tfselempresa.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace brasalis::shell {

// QTranslator::load joins the file name, the underscore and the locale's UI languages, so it looks
// for a file such as qtbase_pt_BR in Qt's translations directory.
bool loadQtTranslations(QTranslator& translator) {
    return translator.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

// m_printer is built from m_chooser, which works only because m_chooser is declared first and so
// is initialised first.
DesktopProgram::DesktopProgram(const DesktopOptions& options)
    : m_chooser(m_dialogs, platform::CurrentPrinter::instance()),
      m_printer(m_chooser, platform::CurrentPrinter::instance()) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QApplication::setApplicationName(QStringLiteral("Brasalis"));
    if (loadQtTranslations(m_translator)) QCoreApplication::installTranslator(&m_translator);
    forms::installKeyboardHabits();

    const platform::Clock& clock = options.clock ? *options.clock : m_systemClock;
    platform::CurrentPrinter& currentPrinter = platform::CurrentPrinter::instance();
    m_selection = std::make_unique<TFSelEmpresa>(
        Services{m_dialogs, clock, m_printer, m_processes, currentPrinter},
        options.installDir.isEmpty() ? common::installDir() : options.installDir);
    m_selection->show();
}

DesktopProgram::~DesktopProgram() {
    m_selection.reset();
    QCoreApplication::removeTranslator(&m_translator);
}

} // namespace brasalis::shell
