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

namespace {

enum class OnClose { Keep, Delete };

template <class Window> void registerWindow(const QString& className, OnClose onClose) {
    shell::WindowRegistry::registerWindow(className,
                                          [onClose](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              auto* window = new Window(context, parent);
                                              if (onClose == OnClose::Delete)
                                                  window->setAttribute(Qt::WA_DeleteOnClose);
                                              return window;
                                          });
}

} // namespace

void registerReports() {
    registerReportBuilders();
    registerWindow<TFResumo>("TFResumo", OnClose::Delete);
    registerWindow<TFEntrada>("TFEntrada", OnClose::Delete);
    registerWindow<TFRel_cotista>("TFRel_cotista", OnClose::Keep);
    registerWindow<TFRel_cotista2>("TFRel_cotista2", OnClose::Keep);
    registerWindow<TFRel_nfe>("TFRel_nfe", OnClose::Keep);
    registerWindow<TFRel_Demonfe>("TFRel_Demonfe", OnClose::Keep);
    registerWindow<TFRel_Nfe_Forn>("TFRel_Nfe_Forn", OnClose::Keep);
    registerWindow<TFRel_munic>("TFRel_munic", OnClose::Delete);
    registerWindow<TFRel2_munic>("TFRel2_munic", OnClose::Delete);
    registerWindow<TFRel_inss>("TFRel_inss", OnClose::Delete);
    registerWindow<TFRel_tx_flo>("TFRel_tx_flo", OnClose::Delete);
    registerWindow<TFRel_nps>("TFRel_nps", OnClose::Delete);
    registerWindow<TFRel_Expedicao>("TFRel_Expedicao", OnClose::Keep);
}

} // namespace brasalis::reports
