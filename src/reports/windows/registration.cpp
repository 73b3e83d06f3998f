/*
 * Wires every report into the shell. The report builders are registered first. Then each selection
 * window class is mapped to the name the shell opens it by, with its close policy. That name is
 * also the key SelectionWindow::print looks up in the report registry, so a window's registered
 * name, its class name and its builder's entry must agree.
 */
#include "reports/windows/registration.h"

#include "reports/registration.h"
#include "reports/windows/tfentrada.h"
#include "reports/windows/tfrel2_munic.h"
#include "reports/windows/tfrel_cotista.h"
#include "reports/windows/tfrel_cotista2.h"
#include "reports/windows/tfrel_demonfe.h"
#include "reports/windows/tfrel_expedicao.h"
#include "reports/windows/tfrel_inss.h"
#include "reports/windows/tfrel_munic.h"
#include "reports/windows/tfrel_nfe.h"
#include "reports/windows/tfrel_nfe_forn.h"
#include "reports/windows/tfrel_nps.h"
#include "reports/windows/tfrel_tx_flo.h"
#include "reports/windows/tfresumo.h"
#include "shell/windowregistry.h"

namespace brasalis::reports {

using shell::OnClose;

void registerReports() {
    // Builders first, so that any window opened afterwards finds its report entry when it prints.
    registerReportBuilders();
    shell::registerWindowClass<TFResumo>("TFResumo", OnClose::Delete);
    shell::registerWindowClass<TFEntrada>("TFEntrada", OnClose::Delete);
    shell::registerWindowClass<TFRel_cotista>("TFRel_cotista", OnClose::Keep);
    shell::registerWindowClass<TFRel_cotista2>("TFRel_cotista2", OnClose::Keep);
    shell::registerWindowClass<TFRel_nfe>("TFRel_nfe", OnClose::Keep);
    shell::registerWindowClass<TFRel_Demonfe>("TFRel_Demonfe", OnClose::Keep);
    shell::registerWindowClass<TFRel_Nfe_Forn>("TFRel_Nfe_Forn", OnClose::Keep);
    shell::registerWindowClass<TFRel_munic>("TFRel_munic", OnClose::Delete);
    shell::registerWindowClass<TFRel2_munic>("TFRel2_munic", OnClose::Delete);
    shell::registerWindowClass<TFRel_inss>("TFRel_inss", OnClose::Delete);
    shell::registerWindowClass<TFRel_tx_flo>("TFRel_tx_flo", OnClose::Delete);
    shell::registerWindowClass<TFRel_nps>("TFRel_nps", OnClose::Delete);
    shell::registerWindowClass<TFRel_Expedicao>("TFRel_Expedicao", OnClose::Keep);
}

} // namespace brasalis::reports
