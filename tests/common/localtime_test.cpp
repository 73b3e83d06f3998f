// Naming the machine's zone in TZ changes no local time, and a zone the user chose stays.
#include "common/localtime.h"

#include <QDateTime>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

using namespace brasalis;

namespace {

// A fixed wall-clock time read in the current local zone; the same epoch before and after pinning
// shows local time did not move.
qint64 epochOfLocalTime() {
    return QDateTime(QDate(2026, 1, 15), QTime(14, 5, 9)).toSecsSinceEpoch();
}

class LocalTimeZone : public ::testing::Test {
  protected:
    // Puts TZ back as it was, or unsets it, and calls tzset so the C library rereads it for the
    // tests that follow.
    ~LocalTimeZone() override {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    // Both members are read when the fixture is built, before the test changes TZ.
    QByteArray m_saved = qgetenv("TZ");
    bool m_had = qEnvironmentVariableIsSet("TZ");
};

TEST_F(LocalTimeZone, PinningKeepsTheMachinesZoneAndTheUsersChoice) {
    qunsetenv("TZ");
    tzset();
    const qint64 before = epochOfLocalTime();
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    common::pinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(epochOfLocalTime(), before);
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), zone);

    // A zone chosen in TZ is left alone, and 14:05:09 local must equal 17:05:09 UTC, so times
    // really follow that zone.
    qputenv("TZ", QByteArrayLiteral("America/Sao_Paulo"));
    tzset();
    common::pinLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), "America/Sao_Paulo");
    EXPECT_EQ(epochOfLocalTime(), QDateTime(QDate(2026, 1, 15), QTime(17, 5, 9), Qt::UTC).toSecsSinceEpoch());
}

} // namespace
