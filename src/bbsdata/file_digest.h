// The size and checksum of a whole file on the disk, read through the
// platform: what the store and the repair check files against their
// records with, each in the hash its record was made with.
#pragma once

#include <optional>
#include <string>

#include "bbsdata/checksum.h"
#include "platform/platform.h"

/// A digest of the whole of `name` in `kind`, or nothing (with `*error`).
std::optional<FileDigest> digest_of_file(Platform& platform, const std::string& name,
                                         std::string* error,
                                         ChecksumKind kind = CURRENT_CHECKSUM);
