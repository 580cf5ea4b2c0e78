// The BBS's files as this directory spells them. DOS does not care about
// case, so a directory copied from a DOS disk or kept by an emulator may
// hold users.bbs or Users.Bbs: each file the run reads is found whatever
// its case, and each file it makes beside one (the .BAK, MAINT.TMP,
// MAINT.UND) is written in the case of the file it pairs with.
#pragma once

#include <string>

#include "platform/platform.h"

struct BbsNames {
  std::string bbs[3];  // USERS.BBS, LASTREAD.BBS, COMBINED.BBS as found
  std::string bak[3];  // their backups
  std::string draft[3];  // USERS.BA$, ...: a run's rewritten file until it is complete
  std::string config;  // CONFIG.BBS
  std::string temp;    // MAINT.TMP, the name each file passes through in the swap
  std::string undo_record;  // MAINT.UND
  std::string undo_draft;   // MAINT.UN$, the undo record until it is complete
  std::string journal;        // MAINT.JNL, the journal of a swap under way
  std::string journal_draft;  // MAINT.JN$, the journal until it is complete
};

/// The names as the BBS writes them, for a platform that cannot list the
/// directory and for the tests.
BbsNames canonical_bbs_names();

struct NamesResult {
  BbsNames names;
  /// The sysop's message when one of the names is in the directory twice,
  /// differing only in case (USERS.BBS and users.bbs); empty otherwise.
  std::string clash;
};

/// Finds the BBS's files in the current directory, whatever their case. A
/// file that is not there keeps the name the BBS writes, so that opening it
/// fails with the system's own words. A backup or MAINT.TMP already there
/// is taken as it is spelled; one that is not follows the case of its pair.
NamesResult find_bbs_names(Platform& platform);
