// Which paths a journal may name. MAINT.JNL lies in the BBS directory,
// which a DOS program can write, so a journal is read as a stranger's: a
// path in it is taken only when it is one of the names this program itself
// writes there, whatever its DOS case:
//
//  - in the BBS directory (a bare name): the three .BBS files, their .BAK
//    names and drafts (.BA$), MAINT.TMP and MAINT.TM1 to MAINT.TM9,
//    MAINT.UND and MAINT.UN$, MAINT.JNL and MAINT.JN$, RATIO.LOG and
//    RATIO.LO$, and the bulletins and their drafts (talmer.asc, talmer.ans,
//    talmer.as$, talmer.an$) when the bulletins go there;
//  - in the store: MAINT.OLD/YYYYMMDD.NNN/ and a name the store writes in
//    a version's folder (the .BAK files, the reports, VERSION.REC and its
//    draft and removal names);
//  - in another directory: only the bulletins and their drafts, and only
//    when that directory is the very directory (the same file identity)
//    that the command finds for its bulletins now, from CONFIG.BBS and
//    --drive or --bulletin-dir.
//
// A version of a user file is only ever under a name of the BBS directory
// or of the store. Anything else makes the journal damaged: the command
// stops before it touches a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "driver/swap/swap_journal.h"
#include "platform/platform.h"

/// Where a journal's path is, by its form alone.
enum class JournalPlace {
  bbs_directory,  // a bare name of the BBS directory (not a bulletin)
  store,          // MAINT.OLD/YYYYMMDD.NNN/NAME
  bulletin,       // a bulletin or its draft: bare, or in another directory
  refused,        // none of the names this program writes
};

/// Where `path` is, or `refused`. A path in a version line (`version`) may
/// only name a user file's place: a .BBS, .BAK or draft name, MAINT.TMP to
/// MAINT.TM9, or a .BAK file in the store.
JournalPlace journal_place(const std::string& path, bool version);

/// Why `path` cannot stand in a journal; empty when it can.
std::string journal_path_problem(const std::string& path, bool version);

/// The directory part of a bulletin path: "" for a bare name, else the
/// path up to its last '/' ("BULL", "/srv/dos/c/BULL", "/" for "/x").
std::string bulletin_path_directory(const std::string& path);

/// Whether a version may be looked for under `path`: a name of the BBS
/// directory or of the store. A bulletin's directory is never read for one.
bool may_hold_a_version(const std::string& path);

/// Where the command finds the bulletins now.
struct BulletinPlace {
  /// Found: `directory` is where they go ("" the BBS directory, else a
  /// prefix ending in '/'). Not found (a DOS drive CONFIG.BBS names and no
  /// --drive for it): `why_unknown` tells the sysop what would find it.
  bool known = false;
  std::string directory;
  std::string why_unknown;
};

/// What the paths of a journal come to against the directories of this
/// command.
struct JournalConfinement {
  /// A path in neither directory: "line N: PATH ...", empty when none.
  std::string damage;
  /// Bulletin paths in a directory the command cannot find now: left
  /// alone, never read, renamed or removed.
  std::vector<std::string> unplaced;
};

/// Checks every bulletin path of the journal (`paths`, from read_journal)
/// against `bulletins`: its directory must be the bulletin directory, the
/// same directory by identity, each opened without following a link.
JournalConfinement confine_journal(Platform& platform, const std::vector<JournalPathLine>& paths,
                                   const BulletinPlace& bulletins);

/// `journal` without the steps and names that touch an unplaced path.
SwapJournal without_unplaced(const SwapJournal& journal,
                             const std::vector<std::string>& unplaced);
