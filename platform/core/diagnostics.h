// Test support: a periodic report of what the platform holds, for long runs
// that must show their counts stay flat.  Off unless FRIMA_STATS_EVERY is set.
#pragma once

#include <cstddef>

namespace platform {

struct Context;

// Called at every idle step of the message queue.  When the environment
// variable FRIMA_STATS_EVERY holds a number N > 0, every N-th call writes one
// line to stderr:
//   frima-stats idle=I ms=T windows=W dcs=D bitmaps=B brushes=R pens=P fonts=F
//               icons=C cursors=U menus=M gdi=G handles=H timers=N rss_kb=K peak_kb=X
// where gdi is dcs + bitmaps + brushes + pens + fonts, handles every object of
// the handle table, ms the backend's clock, and rss_kb and peak_kb the
// process's resident and peak resident memory.
void reportStatsIfAsked(const Context &context, std::size_t timers);

} // namespace platform
