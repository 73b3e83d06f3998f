#pragma once
// Every deadline of the tests goes through scaledMs(): BRASALIS_TEST_TIME_FACTOR (a number, default 1)
// multiplies them all, so a slow or loaded machine raises them in one place.
#include <QByteArray>
#include <QtGlobal>

namespace brasalis::test {

inline double timeFactor() {
    static const double factor = [] {
        bool ok = false;
        const double f = qEnvironmentVariable("BRASALIS_TEST_TIME_FACTOR").toDouble(&ok);
        return ok && f > 0 ? f : 1.0;
    }();
    return factor;
}

inline int scaledMs(int ms) {
    return int(ms * timeFactor());
}

} // namespace brasalis::test
