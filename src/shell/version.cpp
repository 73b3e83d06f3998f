/*
 * Turns a "d.dd.ddd" version into one comparable number and compares the database's stored version
 * with the system's, giving the warning to show, or nothing when the two are equal.
 */
#include "shell/version.h"

#include <QRegularExpression>

namespace brasalis::shell {

std::optional<int> versionNumber(const QString& version) {
    // Anchored, exactly one, two and three digits: "4.8.30" or " 4.08.030" gives nothing.
    static const QRegularExpression form(QStringLiteral("^\\d\\.\\d\\d\\.\\d\\d\\d$"));
    if (!form.match(version).hasMatch()) return std::nullopt;
    return (version.mid(0, 1) + version.mid(2, 2) + version.mid(5, 3)).toInt();
}

std::optional<QString> versionWarning(const QString& storedVersion) {
    // Trimmed so blanks around the stored value still match; the message shows the stored text
    // untrimmed.
    const std::optional<int> database = versionNumber(storedVersion.trimmed());
    const int system = *versionNumber(kSystemVersion);
    if (!database)
        return QStringLiteral(
                   "A versão do banco de dados (%1) não pode ser comparada com a versão do sistema.")
            .arg(storedVersion);
    // For example, stored "4.07.100" (407100) against a system "4.08.030" (408030) gives the
    // out-of-date-database message.
    if (*database < system)
        return QStringLiteral(
                   "O banco de dados está desatualizado!\nVersão do Banco : %1\nVersão do Sistema : %2")
            .arg(storedVersion, kSystemVersion);
    if (system < *database) return QStringLiteral("O sistema está desatualizado!");
    return std::nullopt;
}

} // namespace brasalis::shell
