/*
 * Parses option syntax and typed option values for the command-line subcommands. Every bad or
 * missing value becomes a CliError with WrongUsage, so the user sees a usage message and not a raw
 * conversion failure.
 */
#include "cli/cli.h"

#include "common/conversion.h"

#include <QRegularExpression>
#include <limits>

namespace brasalis::cli {

// "--name value" or "--name=value"; true when args[i] is that option.
bool takeValue(const QStringList& args, qsizetype& i, const QString& name, QString& value) {
    if (args[i].startsWith(name + '=')) {
        value = args[i].mid(name.size() + 1);
        return true;
    }
    if (args[i] != name) return false;
    // A bare option given as the last argument has no value to take, so "--dir" alone throws
    // instead of reading past the list.
    if (i + 1 >= args.size()) throw CliError(WrongUsage, QString("%1 precisa de um valor").arg(name));
    // Advancing i here makes the caller's loop skip the value rather than read it as another
    // argument.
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
    // The database columns hold 32-bit integers on both databases.
    static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    // Text that is not a signed integer is rejected here, so the catch below only sees values that
    // overflow int. For example, "12a" fails here and "99999999999" fails there.
    if (!digits.match(text).hasMatch())
        throw CliError(WrongUsage,
                       QString("valor inválido em %1: '%2' não é um número inteiro").arg(name, text));
    try {
        return common::toInteger(text);
    } catch (const common::ConversionError&) {
        throw CliError(WrongUsage, QString("valor fora do limite em %1: '%2' (máximo %3)")
                                       .arg(name, text)
                                       .arg(std::numeric_limits<int>::max()));
    }
}

} // namespace brasalis::cli
