/*
 * Pins TZ to the machine's zone file unless it is set, and tzset reads that file now.
 */
#include "common/localtime.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace brasalis::common {

void pinLocalTimeZone() {
    if (qEnvironmentVariableIsSet("TZ")) return;
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}

} // namespace brasalis::common
