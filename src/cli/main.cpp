// brasalis-cli [--home DIR] [--company NAME] COMMAND [OPTIONS]
#include "cli/cli.h"

#include "common/inifile.h"
#include "common/localtime.h"
#include "reports/engine/outputfile.h"

#include <QGuiApplication>
#include <QLocale>
#include <cerrno>
#include <csignal>
#include <cstdio>

using namespace brasalis;

namespace {

// Global options come before the command; "--name value" and "--name=value" are both accepted.
bool takeOption(const QStringList& args, qsizetype& i, const QString& name, QString& value) {
    const QString& arg = args[i];
    if (arg.startsWith(name + '=')) {
        value = arg.mid(name.size() + 1);
        return true;
    }
    if (arg != name) return false;
    if (i + 1 >= args.size())
        throw cli::CliError(cli::WrongUsage, QString("%1 precisa de um valor").arg(name));
    value = args[++i];
    return true;
}

int run(QTextStream& out, QTextStream& err, const QStringList& args) {
    cli::Context context{common::installDir(), {}, out, err};
    qsizetype i = 1;
    for (; i < args.size() && args[i].startsWith("-"); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            out << cli::usageText();
            return cli::Done;
        }
        if (takeOption(args, i, "--home", context.home) || takeOption(args, i, "--company", context.company))
            continue;
        throw cli::CliError(cli::WrongUsage, QString("opção desconhecida: %1").arg(args[i]));
    }
    if (i >= args.size()) throw cli::CliError(cli::WrongUsage, "falta o comando");
    for (const cli::Command& command : cli::commands())
        if (command.name == args[i]) return command.run(context, args.mid(i + 1));
    throw cli::CliError(cli::WrongUsage, QString("comando desconhecido: %1").arg(args[i]));
}

// Qt's own notices would mix with the messages that operators' scripts read on standard error.
void keepSeriousQtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

int main(int argc, char** argv) {
    common::pinLocalTimeZone();
    // A reader that goes away (a pipe into head) is a write error to report, not a death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    // So is a file grown past the size limit set for the process ("o arquivo passou do tamanho permitido").
    std::signal(SIGXFSZ, SIG_IGN);
    // A windowless platform, ready for printing reports to PDF on a server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(keepSeriousQtMessages);
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    QTextStream out(stdout);
    QTextStream err(stderr);
    int status = cli::Failure;
    try {
        status = run(out, err, app.arguments());
    } catch (const cli::CliError& e) {
        err << "brasalis-cli: " << e.message() << "\n";
        if (e.code() == cli::WrongUsage) err << cli::usageText();
        status = e.code();
    } catch (const common::Error& e) {
        err << "brasalis-cli: " << e.message() << "\n";
        status = cli::Failure;
    } catch (const std::exception& e) {
        err << "brasalis-cli: " << QString::fromLocal8Bit(e.what()) << "\n";
        status = cli::Failure;
    }
    out.flush();
    errno = 0;
    if ((out.status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout)) &&
        status != cli::Failure) {
        const int error = errno ? errno : EPIPE;
        err << "brasalis-cli: Não foi possível gravar na saída padrão: " << reports::systemReason(error)
            << "\n";
        status = cli::Failure;
    }
    err.flush();
    return status;
}
