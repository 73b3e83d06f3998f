/*
 * Lists every command with its name, its usage line, a line of help and the function that runs it.
 * main matches the first argument after the global options against the name. usageText builds the
 * help from the same list, so adding an entry here is enough for a command to run and to show in
 * the help.
 */
#include "cli/cli.h"

namespace brasalis::cli {

const QList<Command>& commands() {
    // Built once on first call and shared by every later call. Its order is the order of the help
    // text.
    static const QList<Command> list{
        {"init-db", "init-db", "cria ou atualiza o banco de dados da empresa (VERSAO 4.08.030)", runInitDb},
        {"demo", "demo PASTA", "grava uma instalação de demonstração completa na pasta", runDemo},
        {"report",
         "report CLASSE --from DD/MM/AAAA --to DD/MM/AAAA [--option NOME=VALOR]... --format txt|html|csv|pdf "
         "--out ARQUIVO|-",
         "gera o relatório da janela de seleção CLASSE (ex.: TFResumo, TFEntrada) no arquivo", runReport},
        {"siam",
         "siam --from DD/MM/AAAA --to DD/MM/AAAA [--uf UF] [--order nfe|guia] [--class CLASSE] "
         "[--authorization TIPO] --out ARQUIVO|-",
         "grava o arquivo XML das guias para o SIAM (notas fiscais de entrada do período com guia "
         "cadastrada)",
         runSiam},
        {"nfe-batch",
         "nfe-batch [--operation TE|PA|PR] [--series DE ATE] [--number DE ATE] [--issued DD/MM/AAAA "
         "DD/MM/AAAA] "
         "[--taxpayer DE ATE] [--sales yes|no] [--purchases yes|no]",
         "grava em nfe/Entrada/ os arquivos de NFe das notas selecionadas (padrões: os da janela Geração "
         "NFe)",
         runNfeBatch},
        {"nfe-export", "nfe-export --first N --last N --dir PASTA",
         "grava o arquivo de exportação NFEEXP.TXT com as notas fiscais de N a N na pasta", runNfeExport},
        {"backoffice-init", "backoffice-init sqlite:ARQUIVO|postgresql://SERVIDOR[:PORTA]/BANCO",
         "cria ou atualiza o banco da retaguarda (tabelas lidas e gravadas pela integração Korda)",
         runBackOfficeInit},
        {"post", "post",
         "exporta para a retaguarda (DnsRetaguarda) todas as notas fiscais ainda não exportadas; mensagens "
         "na "
         "saída padrão, status 1 quando uma nota falhou",
         runPost},
    };
    return list;
}

QString usageText() {
    QString text = "uso: brasalis-cli [--home PASTA] [--company NOME] COMANDO [OPÇÕES]\n"
                   "  --home PASTA     pasta da instalação com o Carvao.INI (padrão: $BRASALIS_HOME, senão a "
                   "pasta do programa)\n"
                   "  --company NOME   empresa listada em [Empresa] (padrão: a primeira)\n"
                   "comandos:\n";
    // Each command takes two lines: its synopsis, then the summary indented below it.
    for (const Command& c : commands())
        text += QString("  %1\n      %2\n").arg(c.synopsis, c.summary);
    return text;
}

} // namespace brasalis::cli
