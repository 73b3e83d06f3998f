/*
 * Maps a requested print family to an installed one: Courier New, when missing, becomes Liberation
 * Mono, others unchanged.
 */
#include "platform/printfont.h"

#include <QFontDatabase>

namespace brasalis::platform {

QString printFontFamily(const QString& family) {
    if (family.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0 &&
        !QFontDatabase::hasFamily(family))
        return QStringLiteral("Liberation Mono");
    return family;
}

} // namespace brasalis::platform
