// The preview's text (--dry-run): the lines of each user in their columns,
// their notes wrapped to the width, the column heads, prose broken at
// blanks, and the summary of what the users add up to.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/user_record.h"
#include "policy/run_settings.h"
#include "policy/assessment.h"
#include "reports/text_line.h"


/// One user as the preview sees it: the record as read and what the
/// assessment makes of it, all of it in place in the pass. The name is
/// `name`, shown through put_shown; or, with `name_from_record`, the name
/// `before` holds, looked at in its field at once (put_shown_counted).
struct PreviewUser {
  std::uint64_t number = 0;  // 1 for the first record of USERS.BBS
  std::string_view name;
  const UserRecord& before;
  const Assessment& assessment;
  bool name_from_record = false;
};

/// The width the preview is laid out for: 80 columns, or the terminal's
/// when `columns` (Console::columns(), 0 off a terminal) says it is wider.
std::size_t preview_width(int columns);

/// `text` broken at blanks into lines of at most `width` columns, each
/// ending with a line feed, the lines after the first indented by `indent`
/// blanks. A word longer than a line stands whole on a line of its own.
std::string wrapped(std::string_view text, std::size_t width, std::size_t indent);

/// The column heads of the user lines, ending with a line feed; a layout
/// wider than 80 columns heads the notes column too.
std::string preview_heading(std::size_t width);

/// The user's lines, each ending with a line feed. The first holds the
/// number, the name (35 columns, never cut), the verdict ("kept", "exempt"
/// or "dropped"), the ratio and the level (before, and "-> after" when it
/// changes): 78 columns at most for any base of under a million users. The
/// notes follow, joined by "; ": why the user is dropped, exempt or kept
/// past Del, the bulletin row, the flags switched ("flags: D4 on, C5 off").
/// They go on lines of their own indented under the name, as many as fit
/// in `width` each; in a layout wider than 80 columns they start on the
/// first line, in a column of their own, as far as they fit there. The name
/// is shown as a console without UTF-8 shows it: a control byte as '?'.
std::string preview_user_lines(const PreviewUser& user, const RunSettings& settings,
                               std::size_t width);

/// The same lines for the users of one preview, laid out for its settings
/// and width: the texts that depend on them alone are made once, and each
/// user's lines are written straight into a buffer that serves user after
/// user, the name as the console shows it (put_shown_counted), so that many
/// users' lines go to the console at once; the levels' columns come from
/// tables made with it, and the last user's number is kept from user to
/// user (so one layout serves one thread). Against the lines appended to
/// a TextLine field by field and the notes built apart and then placed, it
/// took the preview at 1,000,000 users from 0.34 s to 0.28 s
/// (bench/README.md).
class PreviewLayout {
 public:
  PreviewLayout(const RunSettings& settings, std::size_t width);

  /// The room one user's lines may take, a name of at most 35 bytes (as a
  /// user record holds) and every field and note at its longest: under
  /// 1,000 bytes, a few blocks written whole past the end included.
  static constexpr std::size_t LINES_ROOM = 1024;

  /// Writes the user's lines at `out`, which has LINES_ROOM bytes of room
  /// (and three more for each byte of a name past 35), the name as
  /// put_shown shows it with `utf8`; returns their end.
  char* put_user_lines(char* out, const PreviewUser& user, bool utf8) const;
  /// The same for `count` users from `first_number` on, their records as
  /// read in place one after another from `records`, their names those the
  /// records hold, with `assessments`: `out` has LINES_ROOM bytes of room
  /// for each.
  char* put_users_lines(char* out, std::uint64_t first_number, const unsigned char* records,
                        const Assessment* assessments, std::size_t count, bool utf8) const;

 private:
  // A text of the layout's own, copied as a block of its whole room.
  struct Piece {
    char text[48] = {};
    std::size_t size = 0;
  };
  static Piece piece(const std::string& text);
  static char* put(char* to, const Piece& piece);
  struct NoteLines;

  // The first line, up to the end of the level; `*first_line` is where it
  // starts when counted in columns (the name's bytes as they are stored).
  char* put_first_line(char* out, const PreviewUser& user, bool utf8, char** first_line) const;
  // The notes after the first line that starts, so counted, at
  // `first_line`, and the line end.
  char* put_notes(char* at, const char* first_line, const PreviewUser& user) const;
  // Why the user is dropped or exempt or kept past Del; then the bulletin
  // row and the flags switched.
  void put_verdict_notes(NoteLines& notes, const Assessment& a) const;
  void put_record_notes(NoteLines& notes, const PreviewUser& user) const;

  // The level's column for the levels 0 to LEVELS_IN_TABLE - 1, and " -> "
  // with the level after, made once: eight bytes copied at once, of which
  // the first six are the column and, for the level after, the last byte
  // says how many of the first seven are its text.
  static constexpr std::size_t LEVELS_IN_TABLE = 256;
  using Word = char[8];
  char* put_levels(char* at, std::int16_t before, std::int16_t after) const;

  // The flags' note for the changes met (the flags turned on and those
  // turned off, one number), a change put in place of the one before it in
  // its slot: a preview's users switch one or two flags, so the note is
  // copied, not named flag by flag (bench/README.md). A slot no change has
  // gone into holds none, which no user's note is of.
  struct FlagsNote {
    std::uint64_t change = 0;
    std::uint32_t size = 0;
    char text[36] = {};
  };
  static constexpr int FLAGS_NOTE_SLOT_BITS = 4;
  char* put_flags_note(char* at, std::uint32_t before, std::uint32_t after) const;
  mutable FlagsNote flags_notes_[std::size_t{1} << FLAGS_NOTE_SLOT_BITS];

  // The user's number in its column; the last one put, and its column, are
  // kept from user to user (a column ending in a 9 is never counted up).
  char* put_user_number(char* at, std::uint64_t number) const;
  mutable std::uint64_t last_number_ = 0;
  mutable std::uint64_t last_column_ = std::uint64_t{'9'} << 40;

  std::size_t width_;
  Word level_columns_[LEVELS_IN_TABLE] = {};
  Word level_changes_[LEVELS_IN_TABLE] = {};
  Piece kil_text_;      // " at or below Kil5"
  Piece del_text_;      // " days since the last call, past Del30"
  Piece exempt_note_;   // "has flag D1 (FvipD1)"
};

/// What the users of the pass add up to.
struct PreviewTally {
  std::uint64_t read = 0;
  std::uint64_t kept = 0;  // written and assessed (not exempt)
  std::uint64_t exempt = 0;
  std::uint64_t dropped = 0;
  std::uint64_t dropped_for_level = 0;
  std::uint64_t dropped_for_inactivity = 0;
  std::uint64_t dropped_for_both = 0;
  std::uint64_t protected_by_attribute = 0;  // past Del, kept by attribute bit 4
  std::uint64_t levels_raised = 0;
  std::uint64_t levels_lowered = 0;
  std::uint64_t flags_changed = 0;
  std::uint64_t bar_rows = 0;
  std::uint64_t no_messages_rows = 0;
};

/// Counts `count` users of this assessment.
void tally_user(PreviewTally& tally, const Assessment& assessment, std::uint64_t count = 1);

/// The users of a pass counted by their kind, everything tally_user looks
/// at in nine bits, one count a user with no branch; their tally at the
/// end. Through tally_user for each user, a dozen branches on verdicts
/// that follow no pattern cost the processor a wrong guess for three users
/// in four (bench/README.md).
class PreviewCounts {
 public:
  void add(const Assessment& a) { ++counts_[kind(a)]; }
  PreviewTally tally() const;

 private:
  // Bits 0 to 3 the verdict's (for level, for inactivity, exempt, past Del
  // and kept by the attribute), 4 and 5 the level raised or lowered, 6 the
  // flags changed, 7 and 8 the bulletin row. In line, as the preview counts
  // every user.
  static std::size_t kind(const Assessment& a) {
    static_assert(static_cast<int>(BulletinRow::bar) < 4);
    // The levels compared by the sign of their difference, with no branch.
    const std::int32_t raised = std::int32_t{a.level_before} - std::int32_t{a.level_after};
    const std::int32_t lowered = -raised;
    return verdict_bits(a) | (static_cast<std::uint32_t>(raised) >> 31) << 4 |
           (static_cast<std::uint32_t>(lowered) >> 31) << 5 |
           static_cast<std::size_t>(a.flags_after != a.flags_before) << 6 |
           static_cast<std::size_t>(a.row) << 7;
  }
  // Bits 0 to 3: the verdict's four bytes, each 0 or 1, taken as one
  // number and gathered by a multiplication (each byte's bit lands alone
  // in bits 24 to 27).
  static std::size_t verdict_bits(const Assessment& a) {
    static_assert(offsetof(Assessment, deleted_inactive) == offsetof(Assessment, deleted_low_level) + 1 &&
                  offsetof(Assessment, exempt) == offsetof(Assessment, deleted_low_level) + 2 &&
                  offsetof(Assessment, spared_by_attribute) == offsetof(Assessment, deleted_low_level) + 3);
    if constexpr (std::endian::native != std::endian::little)
      return static_cast<std::size_t>(a.deleted_low_level) | static_cast<std::size_t>(a.deleted_inactive) << 1 |
             static_cast<std::size_t>(a.exempt) << 2 | static_cast<std::size_t>(a.spared_by_attribute) << 3;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(&a) + offsetof(Assessment, deleted_low_level), 4);
    return (bytes * 0x01020408u) >> 24 & 0xF;
  }
  std::uint64_t counts_[512] = {};
};

/// The summary lines, each ending with a line feed.
std::string preview_summary(const PreviewTally& tally, const RunSettings& settings);
