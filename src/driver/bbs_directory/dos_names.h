// The BBS's file names on a Unix host. DOS does not tell upper from lower
// case, so the BBS opens USERS.BBS whether the emulator's drive directory
// holds USERS.BBS, users.bbs or Users.Bbs; the host does, so the run has to
// find each file as DOS would, and name the files it makes beside it in the
// same case, so that a sysop who keeps his BBS in lower case still finds
// users.bak next to users.bbs. Two entries that differ only in case are one
// name to DOS, and the run refuses to guess which of them the BBS uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What looking a name up among a directory's entries found.
struct NameLookup {
  /// The one entry equal to the name ignoring ASCII case, as it is written
  /// in the directory. Empty when there is none or more than one.
  std::optional<std::string> found;
  /// When two or more entries are equal to the name ignoring case: all of
  /// them, sorted by byte value ("USERS.BBS" before "users.bbs"). Otherwise
  /// empty.
  std::vector<std::string> clashes;
};

/// True when `a` and `b` are the same name to DOS: equal once the ASCII
/// letters a to z are taken as A to Z. Other bytes, 0x80 to 0xFF included,
/// must be equal.
bool same_dos_name(std::string_view a, std::string_view b);

/// Looks `name` up among `entries` (a directory's entry names, in any order)
/// ignoring ASCII case. One match: `found` is that entry. Two or more (an
/// exact match among them or not): `found` is empty and `clashes` lists
/// them. None: both empty.
NameLookup find_dos_name(const std::vector<std::string>& entries, std::string_view name);

/// `name` written in the case of `model`, position by position: where
/// `model` has a lower-case letter, the letter of `name` at that position is
/// lowered; an upper-case letter, raised; any other byte, the case of the
/// nearest letter before it in `model` (upper when there is none). Positions
/// past the end of `model` take the case of its last letter (upper when it
/// has none). Only the ASCII letters of `name` change; the length never does.
/// ("users.bbs", "USERS.BAK") → "users.bak"; ("Users.Bbs", "USERS.BAK") →
/// "Users.Bak"; ("lastread.bbs", "MAINT.TMP") → "maint.tmp".
std::string follow_case(std::string_view model, std::string_view name);

/// How many times a name is in a directory and as what, for the messages
/// about clashes: "twice, as USERS.BBS and users.bbs", "3 times, as A, a and
/// a2"... `clashes` holds two names or more, in the order to list them.
std::string clash_listing(const std::vector<std::string>& clashes);

/// The sysop's message for a file whose name, `what` ("USERS.BBS"), is in
/// the directory more than once (`clashes`, two or more, as find_dos_name
/// lists them). One paragraph that begins and ends with a line feed:
/// "\nUSERS.BBS is here twice, as USERS.BBS and users.bbs: DOS cannot tell
/// them apart, so the run cannot know which the BBS uses. Keep one (move the
/// other away) and run again.\n". The names are put in as they are; a
/// caller showing them on a terminal passes the text through append_shown.
std::string clash_message(std::string_view what, const std::vector<std::string>& clashes);
