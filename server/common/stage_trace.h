#pragma once
// Where the time of one change goes, request by request: with VORTA_STAGE_TRACE naming a
// file, every HTTP request that sends channel frames writes one line there, each stage
// with the microseconds since the request's last bytes reached the server's socket, e.g.
//   woke 2310.0 parsed 2812.4 handler 2815.5 committed 2853.4 frame 2856.6 answered 2862.2
// where "woke" is when the event loop woke for the turn that read it (the wait for the turn
// before) and "parsed" when its turn came to it (the wait behind the work before it). When
// the kernel gives no arrival time the record starts at the wake, or on Qt's own loop at
// "parsed".
// bench/server/load/stages.js sums such a file up. Off (one branch per mark) otherwise.

namespace vorta::server::stage_trace {

bool enabled();
// The event loop is back from waiting, with work for this turn.
void loop_woke();
// The request is whole; a new record begins. `arrived_ns`: when its last bytes reached the
// socket (the system clock, ns), 0 when the kernel did not say.
void begin(long long arrived_ns = 0);
void mark(const char* stage);
// The answer is written: the record is kept if any frame was sent meanwhile.
void end();

} // namespace vorta::server::stage_trace
