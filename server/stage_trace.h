#pragma once
// Where the time of one change goes, request by request: with VORTA_STAGE_TRACE naming a
// file, every HTTP request that sends channel frames writes one line there, each stage
// with the microseconds since the server's event loop woke for the turn that read it (on
// Qt's own loop: since the request was whole), e.g.
//   parsed 812.4 handler 815.5 committed 853.4 frame 856.6 frame 857.4 answered 862.2
// where "parsed" is how long the request waited in its turn behind the work before it.
// bench/server/load/stages.js sums such a file up. Off (one branch per mark) otherwise.

namespace vorta::server::stage_trace {

bool enabled();
// The event loop is back from waiting, with work for this turn.
void loop_woke();
// The request is whole; a new record begins.
void begin();
void mark(const char* stage);
// The answer is written: the record is kept if any frame was sent meanwhile.
void end();

} // namespace vorta::server::stage_trace
