// A small file the program writes whole and makes durable before it is
// named: a journal, a record for --undo, a stored version's record. Made
// anew under a draft name, written, synced and closed; the rename into place
// is the caller's.
#pragma once

#include <string>

#include "platform/platform.h"

/// Creates `name` anew (never writing through what stood there), writes
/// `bytes`, syncs and closes it. Gives false with `error` set when any step
/// fails; `*created` (if given) tells whether the file was made, so that the
/// caller can remove its own draft.
bool write_synced_file(Platform& platform, const std::string& name, const std::string& bytes,
                       std::string* error, bool* created = nullptr);
