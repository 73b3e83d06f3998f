#include "environment/windows/registration.h"

#include "environment/registration.h"
#include "environment/windows/tfexportsiam.h"
#include "environment/windows/tfrel_controle.h"
#include "environment/windows/tfrel_desm.h"
#include "environment/windows/tfrel_ent_mun.h"
#include "environment/windows/tfrel_fornec.h"
#include "environment/windows/tfrel_ibama.h"
#include "environment/windows/tfrel_ief.h"
#include "environment/windows/tfrel_ief2.h"
#include "environment/windows/tfrel_ief3.h"
#include "environment/windows/tfrel_iefrts.h"
#include "environment/windows/tfrel_lote.h"
#include "environment/windows/tfrel_transito.h"
#include "shell/windowregistry.h"

namespace brasalis::environment {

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

void registerEnvironment() {
    registerEnvironmentReports();
    registerWindow<TFExportSiam>("TFExportSiam", OnClose::Keep);
    registerWindow<TFRel_transito>("TFRel_transito", OnClose::Keep);
    registerWindow<TFRel_lote>("TFRel_lote", OnClose::Keep);
    registerWindow<TFRel_ief>("TFRel_ief", OnClose::Delete);
    registerWindow<TFRel_ief2>("TFRel_ief2", OnClose::Delete);
    registerWindow<TFRel_ief3>("TFRel_ief3", OnClose::Delete);
    registerWindow<TFRel_iefrts>("TFRel_iefrts", OnClose::Delete);
    registerWindow<TFRel_ibama>("TFRel_ibama", OnClose::Delete);
    registerWindow<TFRel_ibamaForn>("TFRel_ibamaForn", OnClose::Delete);
    registerWindow<TFRel_desm>("TFRel_desm", OnClose::Delete);
    registerWindow<TFRel_ent_mun>("TFRel_ent_mun", OnClose::Delete);
    registerWindow<TFRel_ent_for>("TFRel_ent_for", OnClose::Delete);
    registerWindow<TFRel_fornec>("TFRel_fornec", OnClose::Delete);
    registerWindow<TFRel_controle>("TFRel_controle", OnClose::Delete);
}

} // namespace brasalis::environment
