/*
 * Times the stages of a request in one shared record. begin() opens it, mark() adds the
 * microseconds since its start, and end() writes the marks as one line if a frame was among them.
 * Without an output file begin() returns early, so the record stays closed and the later calls do
 * nothing.
 */
#include "stage_trace.h"

#include <QByteArray>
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
    // Only the pointer to each stage name is kept, so a name must live until end() has written it,
    // as a string literal does.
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

void begin() {
    Trace& t = trace();
    if (!t.out) return;
    t.open = true;
    t.has_frame = false;
    t.marks.clear();
    // A zero time point means loop_woke() has not run, so the count starts now. After a wake 800
    // microseconds ago, "parsed" reads about 800.0.
    t.start = t.woke == Clock::time_point{} ? Clock::now() : t.woke;
    mark("parsed");
}

void mark(const char* stage) {
    Trace& t = trace();
    if (!t.open) return;
    t.marks.emplace_back(
        stage, std::chrono::duration<double, std::micro>(Clock::now() - t.start).count());
    if (std::strcmp(stage, "frame") == 0) t.has_frame = true;
}

void end() {
    Trace& t = trace();
    if (!t.open) return;
    // This has to come before the record closes, because mark() ignores a closed one.
    mark("answered");
    t.open = false;
    if (!t.has_frame) return;
    for (const auto& [stage, us] : t.marks)
        std::fprintf(t.out, "%s %.1f ", stage, us);
    std::fputc('\n', t.out);
}

} // namespace vorta::server::stage_trace
