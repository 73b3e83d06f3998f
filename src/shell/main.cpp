// The desktop program: the company selection window is the main form; closing it ends the run.
#include "common/inifile.h"
#include "platform/clock.h"
#include "platform/currentprinter.h"
#include "platform/processrunner.h"
#include "platform/qtdialogs.h"
#include "platform/textprinter.h"
#include "receiving/registration.h"
#include "reference/registration.h"
#include "reports/registration.h"
#include "shell/tfselempresa.h"

#include <QApplication>
#include <QLocale>

using namespace brasalis;

int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brasalis"));

    reference::registerWindows();
    receiving::registerWindows();
    reports::registerReports();

    platform::QtDialogs dialogs;
    platform::SystemClock clock;
    platform::CurrentPrinter& currentPrinter = platform::CurrentPrinter::instance();
    platform::QtTextPrinter printer(currentPrinter);
    platform::QtProcessRunner processes;

    shell::TFSelEmpresa selection({dialogs, clock, printer, processes, currentPrinter}, common::installDir());
    selection.show();
    return app.exec();
}
