#pragma once
#include <QDate>
#include <QDateTime>

namespace brasalis::platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
    // Whole seconds: stored dates carry no milliseconds.
    QDateTime now() const override
    {
        QDateTime t = QDateTime::currentDateTime();
        return t.addMSecs(-t.time().msec());
    }
};

// The program's own clock, for code that is handed none.
inline const Clock& systemClock()
{
    static const SystemClock clock;
    return clock;
}

}  // namespace brasalis::platform
