#pragma once
// Where the time of one change goes, request by request: with VORTA_STAGE_TRACE naming a
// file, every HTTP request that sends channel frames writes one line there, each stage
// with the microseconds since the request was whole, e.g.
//   parsed 0 handler 3.1 committed 41.0 frame 44.2 frame 45.0 frame 45.6 frame 46.1 answered 49.8
// bench/server/load/stages.js sums such a file up. Off (one branch per mark) otherwise.

namespace vorta::server::stage_trace {

bool enabled();
// The request is whole; a new record begins.
void begin();
void mark(const char* stage);
// The answer is written: the record is kept if any frame was sent meanwhile.
void end();

} // namespace vorta::server::stage_trace
