#pragma once
// Time comes in from outside: the server passes the system clock, tests pass their own.

#include <QDateTime>
#include <chrono>
#include <cstdio>
#include <functional>

namespace vorta::server {

using Clock = std::function<qint64()>; // milliseconds since the Unix epoch

inline Clock system_clock() {
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// ISO 8601 in UTC with milliseconds, as Qt::ISODateWithMs writes it ("2026-01-02T03:04:05.006Z"),
// without building a QDateTime: every stored move notes its time.
inline QString iso_of(qint64 ms) {
    using namespace std::chrono;
    const sys_time<milliseconds> at{milliseconds{ms}};
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    char text[40];
    const int n = std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return QString::fromLatin1(text, n);
}

} // namespace vorta::server
