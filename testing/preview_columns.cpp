// Taking the preview's user lines apart into their columns and notes, for the
// tests that hold the preview against the run.
#include "testing/preview_columns.h"

#include <algorithm>
#include <cctype>

namespace {

// Where the columns of a user's first line stand.
constexpr std::size_t NAME_AT = 8, NAME_WIDTH = 35;
// Counted from 0: the verdict fills columns 45 to 51, the ratio 53 to 60, and the level starts at
// 62 and ends before 80.
constexpr std::size_t VERDICT_AT = 45, VERDICT_WIDTH = 7;
constexpr std::size_t RATIO_AT = 53, RATIO_WIDTH = 8;
constexpr std::size_t LEVEL_AT = 62;
constexpr std::size_t WIDE_NOTES_AT = 80;
constexpr std::size_t NOTE_INDENT = 8;

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

bool is_user_line(std::string_view line) {
  // The length test comes first, so the fixed-column cuts made later in preview_verdicts start
  // inside the line.
  if (line.size() <= LEVEL_AT || line.substr(6, 2) != "  ") return false;
  // The number is right-aligned, so column 5 must hold its last digit; this also rejects six
  // blanks.
  if (!std::isdigit(static_cast<unsigned char>(line[5]))) return false;
  for (char c : line.substr(0, 6))
    if (c != ' ' && !std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool is_note_line(std::string_view line) {
  // Exactly eight leading blanks: an all-blank line gives npos and fails.
  return line.size() > NOTE_INDENT &&
         line.find_first_not_of(' ') == NOTE_INDENT;
}

void add_notes(PreviewVerdict& user, std::string_view text) {
  // "a; b" gives "a" and "b"; text without a separator becomes one note.
  for (;;) {
    const std::size_t end = text.find("; ");
    user.notes.push_back(std::string(text.substr(0, end)));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 2);
  }
}

}  // namespace

std::string PreviewVerdict::note(std::string_view label) const {
  // rfind from position 0 can match only at the start of the note, so a label further in is
  // ignored.
  for (const std::string& n : notes)
    if (n.rfind(label, 0) == 0) return n.substr(label.size());
  return "";
}

std::string PreviewVerdict::row() const {
  const std::string text = note("bulletin row: ");
  return text.empty() ? "-" : text;
}

void PreviewVerdict::apply_flag_changes(std::uint8_t flags[4]) const {
  // "D4 on, C5 off": a set letter, a flag number, its new state.
  const std::string changes = note("flags: ");
  // note() returns a new string, so the view needs `changes` to stay alive through the loop.
  std::string_view text = changes;
  // The shortest entry, "D4 on", has five characters. It gives set 3 and bit 3, so 0x08 is set in
  // flags[3]; "C5 off" clears 0x10 in flags[2].
  while (text.size() >= 5) {
    const int set = text[0] - 'A';
    const int bit = text[1] - '1';
    const bool on = text.substr(2, 3) == " on";
    // An entry outside A to D or 1 to 8 is skipped, which keeps the index within the four bytes.
    if (set >= 0 && set < 4 && bit >= 0 && bit < 8) {
      const auto mask = static_cast<std::uint8_t>(1u << bit);
      flags[set] = static_cast<std::uint8_t>(on ? flags[set] | mask : flags[set] & ~mask);
    }
    const std::size_t next = text.find(", ");
    if (next == std::string_view::npos) break;
    text.remove_prefix(next + 2);
  }
}

std::vector<PreviewVerdict> preview_verdicts(const std::string& out) {
  std::vector<PreviewVerdict> users;
  bool in_user = false;  // the lines since the last first line are his notes
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    // A last line without a newline still counts; `at` then passes the end and stops the loop.
    if (end == std::string::npos) end = out.size();
    const std::string_view line = std::string_view(out).substr(at, end - at);
    at = end + 1;
    if (is_user_line(line)) {
      PreviewVerdict v;
      v.number = std::stoull(std::string(line.substr(0, 6)));
      v.name = trimmed(line.substr(NAME_AT, NAME_WIDTH));
      v.verdict = trimmed(line.substr(VERDICT_AT, VERDICT_WIDTH));
      v.ratio = trimmed(line.substr(RATIO_AT, RATIO_WIDTH));
      // Cut before column 80 so that an arrow in a wide layout's notes isn't taken for a level
      // change. From "10 -> 20", stoi reads 10 up to the blank, then 20 after the arrow.
      const std::string level =
          std::string(line.substr(LEVEL_AT, std::min(line.size(), WIDE_NOTES_AT) - LEVEL_AT));
      v.level_before = static_cast<std::int16_t>(std::stoi(level));
      const std::size_t arrow = level.find("->");
      v.level_after = arrow == std::string::npos
                          ? v.level_before
                          : static_cast<std::int16_t>(std::stoi(level.substr(arrow + 2)));
      if (line.size() > WIDE_NOTES_AT) add_notes(v, line.substr(WIDE_NOTES_AT));
      users.push_back(v);
      in_user = true;
    } else if (in_user && is_note_line(line)) {
      // in_user is true only after a push_back, so back() has a user to return.
      add_notes(users.back(), line.substr(NOTE_INDENT));
    } else {
      // Any other line, even a blank one, ends the user's notes; indented lines after it are
      // ignored until the next user line.
      in_user = false;
    }
  }
  return users;
}
