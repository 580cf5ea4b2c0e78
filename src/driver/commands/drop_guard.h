// The guard against a mass deletion: a mistaken word (Del3 for Del30), or a
// wrong date, can make one run drop most of the user base. A run that would
// drop more than --max-drop percent of the users (50 unless told, for a
// base of at least ten users), or every user of a base that has any, stops
// before anything is replaced; the preview shows the same figure.
#pragma once

#include <cstdint>
#include <string>

constexpr std::uint64_t DEFAULT_MAX_DROP = 50;
/// Below this many users the share is not looked at; dropping all still is.
constexpr std::uint64_t MAX_DROP_BASE = 10;

struct DropCounts {
  std::uint64_t users = 0;  // users of the pass
  std::uint64_t dropped = 0;
  std::uint64_t for_level = 0;
  std::uint64_t for_inactivity = 0;
  std::uint64_t for_both = 0;  // of those, for both
};

/// Whether a run dropping `counts` stops under --max-drop `limit`: more
/// than `limit` percent of a base of at least MAX_DROP_BASE users, or all
/// of a base that has any (unless `limit` is 100).
bool drops_too_many(const DropCounts& counts, std::uint64_t limit);

/// "1,544 of 2,000 users (77%): 1,500 for their level, 44 for not calling,
/// 0 of them for both".
std::string drop_figure(const DropCounts& counts);

/// The report of a run that stops for it, lines beginning with a line feed.
std::string drop_stop_text(const DropCounts& counts, std::uint64_t limit);

/// The preview's line: the figure, and whether a run would stop.
std::string drop_preview_text(const DropCounts& counts, std::uint64_t limit);
