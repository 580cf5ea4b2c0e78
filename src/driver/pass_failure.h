// Why a pass over the users cannot go on, in the words the run and the dry
// run both use: a read error, or a companion file that has no record left
// for a user of USERS.BBS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bbsdata/user_entry.h"

/// The file a read of `read_user_entry` was taking from.
const char* source_file_name(ReadResult::Stream stream);

/// "\nUnable to read LASTREAD.BBS at user 12: Input/output error" for a
/// failed read, "\nLASTREAD.BBS ends before USERS.BBS: it has no record for
/// user 12 (Jean Dupont)." for an incomplete one. `record` counts from 1;
/// `read_error` is the failing stream's error text.
std::string pass_failure_text(const ReadResult& read, std::uint64_t record,
                              std::string_view read_error, std::string_view name);
