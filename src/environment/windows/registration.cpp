/*
 * Puts the environmental report builders in the registry, then registers each report window with
 * the shell under its class name, so a menu entry can open a window by that name. Three windows
 * are registered with OnClose::Keep and the other eleven with OnClose::Delete.
 */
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

using shell::OnClose;

void registerEnvironment() {
    // The report builders are registered before any window class. Below there is one independent
    // call per window, and each name string spells its class exactly.
    registerEnvironmentReports();
    shell::registerWindowClass<TFExportSiam>("TFExportSiam", OnClose::Keep);
    shell::registerWindowClass<TFRel_transito>("TFRel_transito", OnClose::Keep);
    shell::registerWindowClass<TFRel_lote>("TFRel_lote", OnClose::Keep);
    shell::registerWindowClass<TFRel_ief>("TFRel_ief", OnClose::Delete);
    shell::registerWindowClass<TFRel_ief2>("TFRel_ief2", OnClose::Delete);
    shell::registerWindowClass<TFRel_ief3>("TFRel_ief3", OnClose::Delete);
    shell::registerWindowClass<TFRel_iefrts>("TFRel_iefrts", OnClose::Delete);
    shell::registerWindowClass<TFRel_ibama>("TFRel_ibama", OnClose::Delete);
    shell::registerWindowClass<TFRel_ibamaForn>("TFRel_ibamaForn", OnClose::Delete);
    shell::registerWindowClass<TFRel_desm>("TFRel_desm", OnClose::Delete);
    shell::registerWindowClass<TFRel_ent_mun>("TFRel_ent_mun", OnClose::Delete);
    shell::registerWindowClass<TFRel_ent_for>("TFRel_ent_for", OnClose::Delete);
    shell::registerWindowClass<TFRel_fornec>("TFRel_fornec", OnClose::Delete);
    shell::registerWindowClass<TFRel_controle>("TFRel_controle", OnClose::Delete);
}

} // namespace brasalis::environment
