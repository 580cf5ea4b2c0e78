// The failure reports the run and the dry run share: a file that cannot be
// opened, and a pass over the users that cannot go on (a read error, or a
// companion file with no record left for a user of USERS.BBS).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bbsdata/user_entry.h"
#include "driver/bbs_directory/bbs_names.h"
#include "platform/platform.h"

/// "\nUnable to open USERS.BBS: No such file or directory\n".
std::string open_failure_text(std::string_view label, std::string_view error);

/// "\nUnable to read LASTREAD.BBS at user 12: Input/output error" for a
/// failed read, "\nLASTREAD.BBS ends before USERS.BBS: it has no record for
/// user 12 (Jean Dupont)." for an incomplete one. `record` counts from 1;
/// `read_error` is the failing stream's error text.
/// The files are named as `names` spells them.
std::string pass_failure_text(const ReadResult& read, std::uint64_t record,
                              std::string_view read_error, std::string_view name,
                              const BbsNames& names);

/// The line that names the stop signal waiting and where it came: during
/// the pass (the run stops, nothing changed) or during the swap (it waited
/// until every file was in place). Empty when none is waiting.
std::string stop_signal_text(Platform& platform, bool during_swap);

/// Ends a command: writes `text` (if any) to the error stream, pushes out
/// what standard output holds, and gives `status` back as the exit status.
int finish_with(Console& console, int status, const std::string& text = std::string());
