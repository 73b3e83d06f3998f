/*
 * Holds the main window's menu as one ordered table that TFMain walks once to build its menu bar.
 * Each row gives the menu it belongs to, the caption with its & accelerator, the window class that
 * also becomes the action's object name, whether that window opens modally, and the action kind.
 * Rows with an empty menu become actions on the menu bar itself, placed in table order among the
 * menus.
 */
#include "shell/mainmenu.h"

namespace brasalis::shell {

using namespace Qt::StringLiterals;

// Returns a reference to a function-local static that is built on the first call and then shared
// by all callers for the rest of the run, so every caller sees the same rows in the same order.
const QList<MenuEntry>& mainMenuEntries() {
    // A menu appears on the bar where its first row appears, and later rows with the same menu
    // text join it, so that text must match exactly, including the & and any blanks. For example,
    // the four bar rows after the last Arquivos row land on the bar between the Arquivos menu and
    // the next menu, and Consulta and Sair end the bar. Separator rows carry no caption or class,
    // and they must name a menu. The printer and quit rows carry the header's object names in
    // place of a window class.
    static const QList<MenuEntry> entries = {
        {u"&Arquivos"_s, u"&Classificação do Carvão"_s, u"TFClassif"_s, true},
        {u"&Arquivos"_s, u"&Depósitos"_s, u"TFdeposito"_s, false},
        {u"&Arquivos"_s, u"Naturezas"_s, u"TFNatureza"_s, false},
        {u"&Arquivos"_s, u"Produtos"_s, u"TFProduto"_s, true},
        {u"&Arquivos"_s, u"&Estados e Municípios"_s, u"TFUF"_s, false},
        {u"&Arquivos"_s, u"&Parametros"_s, u"TFParametro"_s, false},
        {u"&Arquivos"_s, u"&Tabela de I.  R."_s, u"TFIrenda"_s, false},
        {u"&Arquivos"_s, u"Exportacao de NFE"_s, u"TFexportnfe"_s, true},
        {u"&Arquivos"_s, u"Integração Korda"_s, u"TfrmCvPrincipal"_s, false},
        {u"&Arquivos"_s, u"Geração NFe"_s, u"TFGeraTxtNFe"_s, true},
        {u"&Arquivos"_s, {}, {}, false, MenuAction::Separator},
        {u"&Arquivos"_s, u"&Selecionar impressora"_s, kSelectPrinterAction, true, MenuAction::SelectPrinter},
        {u"&Arquivos"_s, {}, {}, false, MenuAction::Separator},
        {{}, u"&Tabela de preços"_s, u"TFPreco"_s, false},
        {{}, u"&Cotistas"_s, u"TFCotista"_s, false},
        {{}, u"Com&pra de Carvão"_s, u"TFcompra"_s, false},
        {{}, u"Venda de Carvão"_s, u"TFVenda"_s, false},
        {u"&IBAMA/IEF"_s, u"Recebimento de Guias"_s, u"TFGca"_s, false},
        {u"&IBAMA/IEF"_s, u"Entrega de Guias p/ motoristas"_s, u"TFGuia"_s, false},
        {u"&IBAMA/IEF"_s, u"Controle das &Guias "_s, u"TFGuia_ctrl"_s, false},
        {u"&IBAMA/IEF"_s, u"Relação de guias por lotes"_s, u"TFRel_lote"_s, false},
        {u"&IBAMA/IEF"_s, u"&Relação das Guias em Transito"_s, u"TFRel_transito"_s, false},
        {u"&IBAMA/IEF"_s, u"Rel. IEF por controle de guias"_s, u"TFRel_ief3"_s, false},
        {u"&IBAMA/IEF"_s, u"I&EF-MG"_s, u"TFRel_ief"_s, false},
        {u"&IBAMA/IEF"_s, u"&IBAMA - Anexo II"_s, u"TFRel_ibama"_s, false},
        {u"&IBAMA/IEF"_s, u"IBAMA - Anexo II  p/ Fornecedor"_s, u"TFRel_ibamaForn"_s, false},
        {u"&IBAMA/IEF"_s, u"I&EF-MG - p/ Ordem de Rem. de GCA (Cadastradas)"_s, u"TFRel_ief2"_s, false},
        {u"&IBAMA/IEF"_s, u"IEF - Relatório Trimestral de Suprimento (RTS)"_s, u"TFRel_iefrts"_s, false},
        {u"&IBAMA/IEF"_s, u"Exporta dados de guias para o SIAM "_s, u"TFExportSiam"_s, false},
        {u"&Relatórios de Entrada"_s, u"&Resumo das Entradas de Carvão"_s, u"TFResumo"_s, false},
        {u"&Relatórios de Entrada"_s, u"Relatório de Recebimento de Carvão"_s, u"TFEntrada"_s, false},
        {u"&Relatórios de Entrada"_s, u"&Entradas de Carvão por Cotista"_s, u"TFRel_cotista"_s, false},
        {u"&Relatórios de Entrada"_s, u"&Entradas  por Cotista (Comissão em R$) - Montelavra"_s,
         u"TFRel_cotista2"_s, false},
        {u"&Relatórios de Entrada"_s, u"Listagem de &Notas Fiscais"_s, u"TFRel_nfe"_s, true},
        {u"&Relatórios de Entrada"_s, u"Relação das Entradas por Município"_s, u"TFRel_munic"_s, false},
        {u"&Relatórios de Entrada"_s, u"Relação das Entr. por Municipio com NF Produtor"_s, u"TFRel2_munic"_s,
         false},
        {u"&Relatórios de Entrada"_s, u"Relação dos Contribuintes da Seguridade Social"_s, u"TFRel_inss"_s,
         false},
        {u"&Relatórios de Entrada"_s, u"Relação de Taxa Florestal  por NFE"_s, u"TFRel_tx_flo"_s, false},
        {u"&Relatórios de Entrada"_s, u"Relação de NPS por NFE"_s, u"TFRel_nps"_s, false},
        {u"&Relatórios de Entrada"_s, u"Rel. de Essências por Município"_s, u"TFRel_ent_mun"_s, false},
        {u"&Relatórios de Entrada"_s, u"Rel.  de Essências por Forncedor"_s, u"TFRel_ent_for"_s, false},
        {u"&Relatórios de Entrada"_s, u"Rel. de Aquisição p/ Processo de Desmate"_s, u"TFRel_desm"_s, false},
        {u"&Relatórios de Entrada"_s, u"Demonstrativo Vr. NFs de Carvão Vegetal"_s, u"TFRel_Demonfe"_s,
         false},
        {u"&Relatórios de Entrada"_s, u"Rel. Fornecedores de carvão vegetal"_s, u"TFRel_fornec"_s, false},
        {u"&Relatórios de Entrada"_s, u"Rel. Contr. do Cons. e Utiliz. de Prod. e Subprod. Florest."_s,
         u"TFRel_controle"_s, false},
        {u"&Relatórios de Entrada"_s, u"Relatório de NF's por Fornecedor / Município"_s, u"TFRel_Nfe_Forn"_s,
         false},
        {u"Relatórios de Saída"_s, u"Expedição de Carvão Vegetal"_s, u"TFRel_Expedicao"_s, false},
        {{}, u"Con&sulta"_s, u"TFConsulta"_s, true},
        {{}, u"Sair"_s, kQuitAction, false, MenuAction::Quit},
    };
    return entries;
}

} // namespace brasalis::shell
