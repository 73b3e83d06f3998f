/*
 * Registers the IEF, IBAMA and supply reports for both entry points. Each report name gets its
 * builder and option names in the report registry and a matching window factory in the window
 * registry. Both go through one helper, so the two entries always carry the same name.
 */
#include "environment/registration.h"
#include "environment/tfrel_controle.h"
#include "environment/tfrel_desm.h"
#include "environment/tfrel_ent_mun.h"
#include "environment/tfrel_fornec.h"
#include "environment/tfrel_ibama.h"
#include "environment/tfrel_ief.h"
#include "environment/tfrel_ief2.h"
#include "environment/tfrel_ief3.h"
#include "environment/tfrel_iefrts.h"
#include "shell/windowregistry.h"

namespace brasalis::environment {

namespace {

// Window must be constructible from (AppContext&, QWidget*); the factory makes a new heap window
// on each call, and the builder is moved into the registry entry.
template <typename Window>
void registerReport(const QString& className, const QStringList& options, reports::ReportBuilder build) {
    reports::ReportRegistry::add({className, options, std::move(build), {}});
    shell::WindowRegistry::registerWindow(className,
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              auto* window = new Window(context, parent);
                                              // Qt deletes the window when it is closed, so
                                              // closing it releases it rather than only hiding it.
                                              window->setAttribute(Qt::WA_DeleteOnClose);
                                              return window;
                                          });
}

} // namespace

void registerIefReports() {
    registerReport<TFRel_ief>("TFRel_ief", {"uf", "ordem", "classe"}, buildRelIef);
    registerReport<TFRel_ief2>("TFRel_ief2", {"uf"}, buildRelIef2);
    registerReport<TFRel_ief3>("TFRel_ief3", {"uf", "lote", "data-limite"}, buildRelIef3);
    registerReport<TFRel_iefrts>("TFRel_iefrts", {"uf", "ordem"}, buildRelIefRts);
    registerReport<TFRel_ibama>("TFRel_ibama", {"uf", "classe"}, buildRelIbama);
    registerReport<TFRel_ibamaForn>("TFRel_ibamaForn", {"uf", "classe"}, buildRelIbamaForn);
    registerReport<TFRel_desm>("TFRel_desm", {"uf"}, buildRelDesm);
    registerReport<TFRel_ent_mun>("TFRel_ent_mun", {}, buildRelEntMun);
    registerReport<TFRel_ent_for>("TFRel_ent_for", {}, buildRelEntFor);
    registerReport<TFRel_fornec>("TFRel_fornec", {"uf", "classe"}, buildRelFornec);
    registerReport<TFRel_controle>("TFRel_controle", {"uf", "registro-femago"}, buildRelControle);
}

} // namespace brasalis::environment
