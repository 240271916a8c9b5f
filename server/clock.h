#pragma once
// Time comes in from outside: the server passes the system clock, tests pass their own.

#include <QDateTime>
#include <functional>

namespace vorta::server {

using Clock = std::function<qint64()>; // milliseconds since the Unix epoch

inline Clock system_clock() {
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

inline QString iso_of(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace vorta::server
