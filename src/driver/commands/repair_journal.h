// A journal's repair within the two directories it may touch: the bulletin
// directory found as a run finds it, each bulletin path of the journal held
// to it, and a journal that names anything else refused before anything is
// touched. Without the bulletin directory (a DOS drive that CONFIG.BBS
// names and no --drive for it) the user files, MAINT.UND and the store are
// healed all the same, and the bulletins are left where the cut left them.
#pragma once

#include "driver/bbs_directory/bbs_names.h"
#include "driver/command_line/command_line.h"
#include "driver/swap/swap_journal.h"
#include "platform/platform.h"

/// --go-back or --finish-swap (`line`) of the journal `found` on the disk.
/// Gives the exit status; tells the sysop what it did.
int repair_journal_on_disk(Platform& platform, const CommandLine& line, const BbsNames& names,
                           const JournalFound& found);
