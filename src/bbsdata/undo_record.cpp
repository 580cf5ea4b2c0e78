// MAINT.UND's bytes: the record formatted as its lines and read back, anything
// malformed refused; the file on the disk is swap/undo_record_file's.
#include "bbsdata/undo_record.h"

#include <utility>
#include <vector>

#include "bbsdata/utc_clock.h"

namespace {

constexpr std::string_view FIRST_LINE_5 = "TALMERUNE undo record 5";
constexpr std::string_view FIRST_LINE = "TALMERUNE undo record 4";
constexpr std::string_view FIRST_LINE_3 = "TALMERUNE undo record 3";
constexpr std::string_view FIRST_LINE_2 = "TALMERUNE undo record 2";
constexpr std::string_view MADE_BY = "made-by ";
constexpr std::string_view HOST_CLOCK = "host-clock ";

// Version 5's host clock is UTC, "2026-12-20T04:30:00Z"; the earlier
// versions' the host's local time, without the Z. Either is one a host can
// show: a real day of a year 1970 to 2999. A record that says its host's
// clock stood anywhere else is damaged: it would stop every later command
// for a clock gone back.
bool is_host_clock_text(std::string_view text, bool utc) {
  if (utc != (!text.empty() && text.back() == 'Z')) return false;
  if (utc) text.remove_suffix(1);
  const std::optional<LocalTime> fields = parse_clock_fields(text);
  return fields && fields->year >= 1970 && fields->year <= 2999;
}

constexpr std::string_view LINE_END = "\r\n";

// The file lines' names, in the order they are written.
constexpr const char* EXPECTED_NAMES[6] = {"USERS.BBS",    "USERS.BAK",    "LASTREAD.BBS",
                                           "LASTREAD.BAK", "COMBINED.BBS", "COMBINED.BAK"};

// No file a host holds is larger than the largest signed 64-bit offset.
constexpr std::uint64_t MAX_SIZE = 0x7FFFFFFFFFFFFFFFull;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::optional<std::uint64_t> parse_size(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before it is taken, so that no count of digits can wrap.
    if (value > (MAX_SIZE - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool is_visible(std::string_view text) {
  for (char c : text)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

// Versions 2 and 3 write the checksum, an XXH64, as bare digits; version 4
// names the hash before them.
void append_entry(std::string& out, const UndoEntry& entry, bool named_hash) {
  out += entry.name;
  out += ' ';
  out += std::to_string(entry.digest.size);
  out += ' ';
  out += named_hash ? checksum_text(entry.digest) : hex16_text(entry.digest.hash);
  out += LINE_END;
}

bool all_xxh64(const UndoRecord& record) {
  for (int i = 0; i < 3; ++i)
    if (record.bbs[i].digest.kind != ChecksumKind::xxh64 ||
        record.bak[i].digest.kind != ChecksumKind::xxh64)
      return false;
  return true;
}

bool refuse(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return false;
}

bool parse_entry(std::string_view line, int line_number, const char* expected, bool named_hash,
                 UndoEntry* entry, std::string* why) {
  const std::string where = "line " + std::to_string(line_number) + ": ";
  const std::size_t first_blank = line.find(' ');
  const std::size_t second_blank =
      first_blank == std::string_view::npos ? first_blank : line.find(' ', first_blank + 1);
  if (second_blank == std::string_view::npos)
    return refuse(why, where + "not a file name, a size and a checksum");
  const std::string_view name = line.substr(0, first_blank);
  const std::string_view size = line.substr(first_blank + 1, second_blank - first_blank - 1);
  const std::string_view hash = line.substr(second_blank + 1);
  if (!same_ignoring_case(name, expected)) return refuse(why, where + "not " + expected);
  std::optional<std::uint64_t> size_value = parse_size(size);
  if (!size_value) return refuse(why, where + "the size is not a number below 2^63");
  FileDigest digest{*size_value, 0, ChecksumKind::xxh64};
  if (named_hash) {
    if (!parse_checksum_text(hash, &digest))
      return refuse(why, where + "the checksum is not \"xxh3:\" or \"xxh64:\" and sixteen "
                                 "hexadecimal digits");
  } else {
    std::optional<std::uint64_t> hash_value = parse_hex16(hash, true);
    if (!hash_value) return refuse(why, where + "the checksum is not sixteen hexadecimal digits");
    digest.hash = *hash_value;
  }
  entry->name = std::string(name);
  entry->digest = digest;
  return true;
}

}  // namespace

bool host_clock_is_utc(const UndoRecord& record) {
  return !record.host_clock.empty() && record.host_clock.back() == 'Z';
}

std::string format_undo_record(const UndoRecord& record) {
  // A record of XXH64 sums alone is written as the release that made them
  // wrote it; one with an XXH3 sum is of version 4.
  // A host clock in UTC is version 5's, whatever the sums.
  const bool utc = host_clock_is_utc(record);
  const bool old = all_xxh64(record) && !utc;
  std::string out;
  out += utc    ? FIRST_LINE_5
         : !old ? FIRST_LINE
         : record.host_clock.empty() ? FIRST_LINE_2
                                     : FIRST_LINE_3;
  out += LINE_END;
  out += MADE_BY;
  out += record.made_by;
  out += ' ';
  out += record.when;
  out += LINE_END;
  if (!old || !record.host_clock.empty()) {
    out += HOST_CLOCK;
    out += record.host_clock;
    out += LINE_END;
  }
  for (int i = 0; i < 3; ++i) {
    append_entry(out, record.bbs[i], !old);
    append_entry(out, record.bak[i], !old);
  }
  return out;
}

namespace {

// The CR LF lines of `bytes`. A bare CR or LF is no line end, so it stays
// in its line and makes it malformed; bytes after the last CR LF mean a
// record cut short or added to.
std::optional<std::vector<std::string_view>> undo_lines(std::string_view bytes, std::string* why) {
  std::vector<std::string_view> lines;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find(LINE_END);
    if (end == std::string_view::npos) {
      refuse(why, "line " + std::to_string(lines.size() + 1) + " does not end in CR LF");
      return std::nullopt;
    }
    const std::string_view line = rest.substr(0, end);
    if (line.find_first_of("\r\n") != std::string_view::npos) {
      refuse(why, "line " + std::to_string(lines.size() + 1) + " holds a bare line end");
      return std::nullopt;
    }
    lines.push_back(line);
    rest.remove_prefix(end + LINE_END.size());
  }
  return lines;
}

// "made-by WHAT WHEN" into the record.
bool parse_made_by(std::string_view made, UndoRecord* record, std::string* why) {
  if (made.substr(0, MADE_BY.size()) != MADE_BY)
    return refuse(why, "line 2: not \"made-by\", what made it and when");
  made.remove_prefix(MADE_BY.size());
  const std::size_t blank = made.find(' ');
  const std::string_view made_by = made.substr(0, blank);
  const std::string_view when =
      blank == std::string_view::npos ? std::string_view() : made.substr(blank + 1);
  if (made_by != "run" && made_by != "undo" && made_by != "restore")
    return refuse(why, "line 2: made by none of \"run\", \"undo\" and \"restore\"");
  if (when.empty() || when.size() > UNDO_RECORD_MAX_WHEN || !is_visible(when))
    return refuse(why, "line 2: the date and time is not 1 to 64 visible characters");
  record->made_by = std::string(made_by);
  record->when = std::string(when);
  return true;
}

}  // namespace

std::optional<UndoRecord> parse_undo_record(std::string_view bytes, std::string* why) {
  if (bytes.size() > UNDO_RECORD_MAX_SIZE) {
    refuse(why, "longer than any undo record");
    return std::nullopt;
  }
  const std::optional<std::vector<std::string_view>> read = undo_lines(bytes, why);
  if (!read) return std::nullopt;
  const std::vector<std::string_view>& lines = *read;
  if (lines.empty() || (lines[0] != FIRST_LINE_5 && lines[0] != FIRST_LINE &&
                        lines[0] != FIRST_LINE_3 && lines[0] != FIRST_LINE_2)) {
    refuse(why, "line 1: not \"TALMERUNE undo record 5\" (nor 4, 3 or 2)");
    return std::nullopt;
  }
  // Versions 3 to 5 have the host's clock on a line of its own after
  // made-by (version 5 in UTC); versions 4 and 5 name the hash of each
  // checksum.
  const std::size_t extra = lines[0] == FIRST_LINE_2 ? 0 : 1;
  const bool utc = lines[0] == FIRST_LINE_5;
  const bool named_hash = utc || lines[0] == FIRST_LINE;
  if (lines.size() != 8 + extra) {
    refuse(why, std::to_string(lines.size()) + " lines, not " + std::to_string(8 + extra));
    return std::nullopt;
  }
  UndoRecord record;
  if (!parse_made_by(lines[1], &record, why)) return std::nullopt;
  if (extra) {
    const std::string_view host = lines[2];
    if (host.substr(0, HOST_CLOCK.size()) != HOST_CLOCK ||
        !is_host_clock_text(host.substr(HOST_CLOCK.size()), utc)) {
      refuse(why, utc ? "line 3: not \"host-clock\" and the host's date and time in UTC, "
                        "1970-01-01T00:00:00Z to 2999-12-31T23:59:60Z"
                      : "line 3: not \"host-clock\" and a date and time a host's clock can "
                        "show, 1970-01-01T00:00:00 to 2999-12-31T23:59:60");
      return std::nullopt;
    }
    record.host_clock = std::string(host.substr(HOST_CLOCK.size()));
  }
  const int first = 2 + static_cast<int>(extra);
  for (int i = 0; i < 3; ++i) {
    if (!parse_entry(lines[first + 2 * i], first + 1 + 2 * i, EXPECTED_NAMES[2 * i], named_hash,
                     &record.bbs[i], why) ||
        !parse_entry(lines[first + 1 + 2 * i], first + 2 + 2 * i, EXPECTED_NAMES[2 * i + 1],
                     named_hash, &record.bak[i], why))
      return std::nullopt;
  }
  return record;
}
