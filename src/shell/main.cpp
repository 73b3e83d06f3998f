// The desktop program: the company selection window is the main form; closing it ends the run.
#include "backoffice/registration.h"
#include "common/localtime.h"
#include "consultation/windows/registration.h"
#include "dispatch/dispatchrules.h"
#include "environment/windows/registration.h"
#include "invoicing/registration.h"
#include "nfe/registration.h"
#include "documents/registration.h"
#include "guides/guiderules.h"
#include "guides/registration.h"
#include "dispatch/registration.h"
#include "receiving/receivingrules.h"
#include "receiving/registration.h"
#include "reference/referencerules.h"
#include "reference/registration.h"
#include "reports/windows/registration.h"
#include "shell/desktop.h"

#include <QApplication>

using namespace brasalis;

int main(int argc, char** argv) {
    // Called first, before QApplication exists and before any window or rule can read the time.
    common::pinLocalTimeZone();
    QApplication app(argc, argv);
    // Every window and rule is registered before DesktopProgram is built, because its constructor
    // already creates and shows the company selection window, which composes the data module from
    // the registered rules.
    reference::registerWindows();
    receiving::registerWindows();
    consultation::registerWindows();
    documents::registerWindows();
    guides::registerWindows();
    invoicing::registerWindows();
    dispatch::registerWindows();
    reports::registerReports();
    environment::registerEnvironment();
    nfe::registerWindows();
    backoffice::registerWindows();
    reference::registerRules();
    receiving::registerRules();
    dispatch::registerRules();
    guides::registerRules();
    // Lives on the stack until exec returns, so the selection window and its seams are destroyed
    // after the event loop ends and before app.
    shell::DesktopProgram program;
    return app.exec();
}
