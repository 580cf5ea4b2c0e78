// Whether this account can change the store of earlier versions: a run by
// root leaves MAINT.OLD and its folders to root unless they were given to
// the BBS's account, and a later run by that account could not add or prune
// a version. Found before a command begins, with the chown that mends it.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

/// What stops a command that would change the store, before anything is
/// touched, the store read once: MAINT.OLD a link or anything but a
/// directory, or unreadable; or MAINT.OLD and each folder in it that the
/// command would write in, and cannot, each named with its owner, then the
/// chown (to `bbs_owner`, the owner of USERS.BBS, when known) that lets this
/// account change it. Lines beginning with a line feed; empty when all is
/// well or there is no store yet.
std::string store_checks(Platform& platform, const std::optional<FileInfo>& bbs_owner);
