// Whether this account can change the store of earlier versions: a run by
// root leaves MAINT.OLD and its folders to root unless they were given to
// the BBS's account, and a later run by that account could not add or prune
// a version. Found before a command begins, with the chown that mends it.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

/// MAINT.OLD and each folder in it that the command would write in, and
/// cannot: lines beginning with a line feed, each naming the directory, its
/// owner and the chown (to `bbs_owner`, the owner of USERS.BBS, when known)
/// that lets this account change it. Empty when all is well or there is no
/// store yet.
std::string store_access_problems(Platform& platform, const std::optional<FileInfo>& bbs_owner);
