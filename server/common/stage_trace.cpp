/*
 * Times one request at a time in a single shared record and appends it as one line to the trace
 * file. begin() picks the zero, mark() adds the microseconds since then, and end() writes the
 * line. Nothing here locks, so the calls belong on one thread.
 */
#include "stage_trace.h"

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vorta::server::stage_trace {

namespace {

using Clock = std::chrono::steady_clock;

struct Trace {
    std::FILE* out = nullptr;
    bool open = false; // a record is being written
    Clock::time_point start;
    Clock::time_point woke; // of the loop's current turn; never set on Qt's own loop
    // Holds only pointers until end(), so stage names must outlive the record, as string literals
    // do.
    std::vector<std::pair<const char*, double>> marks;
    bool has_frame = false;

    Trace() {
        const QByteArray path = qgetenv("VORTA_STAGE_TRACE");
        if (!path.isEmpty()) out = std::fopen(path.constData(), "a");
    }
    ~Trace() {
        if (out) std::fclose(out);
    }
};

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

Trace& trace() {
    static Trace t;
    return t;
}

} // namespace

bool enabled() {
    return trace().out != nullptr;
}

void loop_woke() {
    Trace& t = trace();
    if (t.out) t.woke = Clock::now();
}

void begin(long long arrived_ns) {
    Trace& t = trace();
    if (!t.out) return;
    t.open = true;
    t.has_frame = false;
    t.marks.clear();
    const Clock::time_point now = Clock::now();
    const bool woke = t.woke != Clock::time_point{};
    t.start = woke ? t.woke : now;
    if (arrived_ns > 0) {
        const long long since_arrival = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count() -
                                        arrived_ns;
        // The age is measured on the system clock and taken off the steady one; a negative age,
        // after a clock step, counts as 0. Arrived 500 us ago and woken 200 us ago, the record
        // gets woke 300.0.
        t.start = now - std::chrono::nanoseconds(std::max(since_arrival, 0LL));
        if (woke) t.marks.emplace_back("woke", micros(t.woke - t.start));
    }
    mark("parsed");
}

void mark(const char* stage) {
    Trace& t = trace();
    if (!t.open) return;
    t.marks.emplace_back(stage, micros(Clock::now() - t.start));
    if (std::strcmp(stage, "frame") == 0) t.has_frame = true;
}

void end() {
    Trace& t = trace();
    if (!t.open) return;
    mark("answered");
    t.open = false;
    // Without a frame no line is written; the next begin() clears the marks.
    if (!t.has_frame) return;
    for (const auto& [stage, us] : t.marks)
        std::fprintf(t.out, "%s %.1f ", stage, us);
    std::fputc('\n', t.out);
}

} // namespace vorta::server::stage_trace
