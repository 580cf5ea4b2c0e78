// The BBS's files by name, in one table: the three user files the run
// rewrites with their backups, CONFIG.BBS, and the files the run makes
// beside them. DOS does not care about the case of a name, so these are the
// names as the BBS writes them; a directory copied from a DOS disk may hold
// them in another case.
#pragma once

#include <cstddef>

#include "bbsdata/record_format.h"

/// One user file of the BBS, its backup, and its record size. The three
/// are in lockstep: record i of each belongs to user i of USERS.BBS.
struct UserFile {
  const char* bbs;
  const char* bak;
  std::size_t record_size;
  const char* draft;  // the run's rewritten file until it is complete and synced
};

/// In the order the run reads, writes and swaps them.
inline constexpr UserFile USER_FILES[3] = {
    {"USERS.BBS", "USERS.BAK", USER_RECORD_SIZE, "USERS.BA$"},
    {"LASTREAD.BBS", "LASTREAD.BAK", LAST_READ_RECORD_SIZE, "LASTREAD.BA$"},
    {"COMBINED.BBS", "COMBINED.BAK", COMBINED_RECORD_SIZE, "COMBINED.BA$"},
};
inline constexpr std::size_t USERS = 0;
inline constexpr std::size_t LAST_READ = 1;
inline constexpr std::size_t COMBINED = 2;

/// The BBS's configuration; only the bulletin directory is read.
inline constexpr const char* CONFIG_FILE = "CONFIG.BBS";
/// The two bulletins, in the bulletin directory, and the names their
/// messages give them.
inline constexpr const char* ASC_BULLETIN = "talmer.asc";
inline constexpr const char* ASC_BULLETIN_LABEL = "TALMER.ASC";
inline constexpr const char* ANS_BULLETIN = "talmer.ans";
inline constexpr const char* ANS_BULLETIN_LABEL = "TALMER.ANS";
/// The run's log, in the BBS's directory, when Log is given.
inline constexpr const char* RATIO_LOG = "RATIO.LOG";
/// The names the reports are written under until they are complete and
/// renamed into place, beside the report each one replaces (8.3 names, so
/// they show plainly inside the BBS's DOS too).
inline constexpr const char* ASC_BULLETIN_DRAFT = "talmer.as$";
inline constexpr const char* ANS_BULLETIN_DRAFT = "talmer.an$";
inline constexpr const char* RATIO_LOG_DRAFT = "RATIO.LO$";
/// The name a file passes through while it is swapped with its backup.
inline constexpr const char* SWAP_TEMP = "MAINT.TMP";
/// The journal of a swap under way (driver/swap/swap_journal.h).
inline constexpr const char* JOURNAL_NAME = "MAINT.JNL";
