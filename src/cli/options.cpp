#include "cli/cli.h"

#include "common/conversion.h"

namespace brasalis::cli {

// "--name value" or "--name=value"; true when args[i] is that option.
bool takeValue(const QStringList& args, qsizetype& i, const QString& name, QString& value) {
    if (args[i].startsWith(name + '=')) {
        value = args[i].mid(name.size() + 1);
        return true;
    }
    if (args[i] != name) return false;
    if (i + 1 >= args.size()) throw CliError(WrongUsage, QString("%1 precisa de um valor").arg(name));
    value = args[++i];
    return true;
}

QDate dateArgument(const QString& name, const QString& text) {
    if (text.isEmpty()) throw CliError(WrongUsage, QString("falta %1 DD/MM/AAAA").arg(name));
    try {
        return common::toDate(text);
    } catch (const common::ConversionError&) {
        throw CliError(WrongUsage, QString("data inválida em %1: %2 (use DD/MM/AAAA)").arg(name, text));
    }
}

int numberArgument(const QString& name, const QString& text) {
    if (text.isEmpty()) throw CliError(WrongUsage, QString("falta %1 N").arg(name));
    try {
        return common::toInteger(text);
    } catch (const common::ConversionError& e) {
        throw CliError(WrongUsage, QString("%1: %2").arg(name, e.message()));
    }
}

} // namespace brasalis::cli
