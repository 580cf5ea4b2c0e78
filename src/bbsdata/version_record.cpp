// VERSION.REC: the record of one stored version, written and read.
#include "bbsdata/version_record.h"


namespace {

// The first line decides how the checksums further down are read, so it has to agree with the form
// in which they were written.
constexpr std::string_view FIRST_LINE = "TALMERUNE stored version 2";
constexpr std::string_view FIRST_LINE_1 = "TALMERUNE stored version 1";
constexpr std::string_view LINE_END = "\r\n";
constexpr std::uint64_t MAX_NUMBER = 0x7FFFFFFFFFFFFFFFull;

std::optional<std::uint64_t> parse_number(std::string_view text) {
  // Nineteen digits come to at most 9999999999999999999, which is below 2^64, so the loop cannot
  // overflow and the limit can be tested after it. "0" is accepted but "012" is not, which leaves
  // each number a single spelling, the one std::to_string gives.
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0'))
    return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > MAX_NUMBER) return std::nullopt;
  return value;
}

// Does not check that the text is a date, only that it is 1 to 64 printable ASCII characters
// without a blank. The blank matters because the set-aside-by line is split at its first one.
bool is_time_text(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  // Bytes from 0x80 up are refused whether char is signed or not: they are either negative, so
  // below 0x21, or above 0x7E.
  for (char c : text)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

// Version 1 wrote its checksums, XXH64 all, in bare digits; version 2
// names the hash of each.
std::string hash_text(const FileDigest& digest, bool named_hash) {
  return named_hash ? checksum_text(digest) : hex16_text(digest.hash);
}

// Files without a digest do not count, so a record with no digest at all also gives true and is
// written as version 1. A single sum of another kind gives false.
bool all_xxh64(const VersionRecord& r) {
  for (const auto* files : {&r.user_files, &r.reports})
    for (const auto& d : *files)
      if (d && d->kind != ChecksumKind::xxh64) return false;
  return true;
}

void append_line(std::string& out, std::string_view line) {
  out += line;
  out += LINE_END;
}

// "NAME size hash" or "NAME missing".
bool parse_file_line(std::string_view line, std::string_view name, bool may_be_missing,
                     bool named_hash, std::optional<FileDigest>* digest) {
  // The length is tested before the character after the name is looked at. That character must be
  // a blank, so a longer name that merely begins with this one is refused.
  if (line.substr(0, name.size()) != name || line.size() <= name.size() ||
      line[name.size()] != ' ')
    return false;
  line.remove_prefix(name.size() + 1);
  if (line == "missing") {
    *digest = std::nullopt;
    // A user file may be recorded as missing. A report may not, as an absent report simply has no
    // line.
    return may_be_missing;
  }
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return false;
  const auto size = parse_number(line.substr(0, blank));
  if (!size) return false;
  // Bare digits name no hash, so XXH64 is set beforehand for version 1. The digest is built in a
  // local variable, so a bad size or checksum leaves `*digest` as it was.
  FileDigest read{*size, 0, ChecksumKind::xxh64};
  if (named_hash) {
    if (!parse_checksum_text(line.substr(blank + 1), &read)) return false;
  } else {
    const auto hash = parse_hex16(line.substr(blank + 1), false);
    if (!hash) return false;
    read.hash = *hash;
  }
  *digest = read;
  return true;
}

}  // namespace

const char* state_word(VersionRecord::State state) {
  switch (state) {
    case VersionRecord::State::recorded: return "recorded";
    case VersionRecord::State::unrecorded: return "unrecorded";
    case VersionRecord::State::out_of_step: return "out-of-step";
  }
  // Reached only by a value that is none of the enumerators. The words above are also spelled out
  // in parse_version_record, and the two must change together.
  return "out-of-step";
}

std::string format_version_record(const VersionRecord& r) {
  // A record of XXH64 sums alone is written as the release that made them
  // wrote it.
  const bool named = !all_xxh64(r);
  std::string out;
  // One flag governs this line and every hash below. If a single sum is not XXH64, the whole
  // record becomes version 2 and its XXH64 sums are named as well.
  append_line(out, named ? FIRST_LINE : FIRST_LINE_1);
  append_line(out, "sequence " + std::to_string(r.sequence));
  append_line(out, "stored " + r.stored);
  append_line(out, "users " + std::to_string(r.users));
  // The blank is written only when a date follows, because the parser refuses "unknown" with a
  // blank after it.
  append_line(out, "set-aside-by " + r.set_aside_by +
                       (r.set_aside_when.empty() ? "" : " " + r.set_aside_when));
  append_line(out, std::string("state ") + state_word(r.state));
  // The three user files always get a line, even when missing, which keeps them at fixed places
  // for the parser. Reports that are not there are left out, so a record has 9 to 12 lines.
  for (int i = 0; i < 3; ++i) {
    const auto& d = r.user_files[i];
    append_line(out, std::string(STORED_USER_FILES[i]) + " " +
                         (d ? std::to_string(d->size) + " " + hash_text(*d, named) : "missing"));
  }
  for (int i = 0; i < 3; ++i)
    if (const auto& d = r.reports[i])
      append_line(out, std::string(STORED_REPORTS[i]) + " " + std::to_string(d->size) + " " +
                           hash_text(*d, named));
  return out;
}

namespace {

// The record's lines, each ended by CR LF; the reason when they are not.
const char* split_lines(std::string_view bytes, std::vector<std::string_view>* lines) {
  for (std::string_view rest = bytes; !rest.empty();) {
    const std::size_t end = rest.find(LINE_END);
    if (end == std::string_view::npos) return "a line does not end in CR LF";
    const std::string_view line = rest.substr(0, end);
    if (line.find_first_of("\r\n") != std::string_view::npos) return "a line holds a bare line end";
    lines->push_back(line);
    rest.remove_prefix(end + LINE_END.size());
  }
  return nullptr;
}

// "run 2026-12-20T04:30:00" (or undo, restore), or "unknown".
bool parse_set_aside(std::string_view aside, VersionRecord* r) {
  const std::size_t blank = aside.find(' ');
  const std::string_view by = aside.substr(0, blank);
  const std::string_view when =
      blank == std::string_view::npos ? std::string_view() : aside.substr(blank + 1);
  const bool known = by == "run" || by == "undo" || by == "restore";
  if (!(known && is_time_text(when)) && !(by == "unknown" && blank == std::string_view::npos))
    return false;
  r->set_aside_by = std::string(by);
  r->set_aside_when = std::string(when);
  return true;
}

bool parse_state(std::optional<std::string_view> text, VersionRecord::State* state) {
  if (text == "recorded")
    *state = VersionRecord::State::recorded;
  else if (text == "unrecorded")
    *state = VersionRecord::State::unrecorded;
  else if (text == "out-of-step")
    *state = VersionRecord::State::out_of_step;
  else
    return false;
  return true;
}

}  // namespace

std::optional<VersionRecord> parse_version_record(std::string_view bytes, std::string* why) {
  auto refuse = [&](std::string reason) -> std::optional<VersionRecord> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (bytes.size() > VERSION_RECORD_MAX_SIZE) return refuse("longer than any record");
  std::vector<std::string_view> lines;
  if (const char* reason = split_lines(bytes, &lines)) return refuse(reason);
  if (lines.empty() || (lines[0] != FIRST_LINE && lines[0] != FIRST_LINE_1))
    return refuse("line 1: not \"" + std::string(FIRST_LINE) + "\" (nor 1)");
  const bool named = lines[0] == FIRST_LINE;
  if (lines.size() < 9 || lines.size() > 12) return refuse("not 9 to 12 lines");

  VersionRecord r;
  auto value_of = [&](std::size_t index, std::string_view key) -> std::optional<std::string_view> {
    const std::string_view line = lines[index];
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ')
      return std::nullopt;
    return line.substr(key.size() + 1);
  };
  const auto sequence = value_of(1, "sequence");
  if (!sequence || !parse_number(*sequence)) return refuse("line 2: no sequence number");
  r.sequence = *parse_number(*sequence);
  const auto stored = value_of(2, "stored");
  if (!stored || !is_time_text(*stored)) return refuse("line 3: no date and time stored");
  r.stored = std::string(*stored);
  const auto users = value_of(3, "users");
  if (!users || !parse_number(*users)) return refuse("line 4: no number of users");
  r.users = *parse_number(*users);
  const auto aside = value_of(4, "set-aside-by");
  if (!aside || !parse_set_aside(*aside, &r)) return refuse("line 5: not what set it aside");
  if (!parse_state(value_of(5, "state"), &r.state)) return refuse("line 6: no state");
  for (int i = 0; i < 3; ++i)
    if (!parse_file_line(lines[6 + i], STORED_USER_FILES[i], true, named, &r.user_files[i]))
      return refuse("line " + std::to_string(7 + i) + ": not " + STORED_USER_FILES[i] +
                    " with its size and checksum");
  std::size_t next = 9;
  for (int i = 0; i < 3 && next < lines.size(); ++i)
    if (lines[next].substr(0, std::string_view(STORED_REPORTS[i]).size()) == STORED_REPORTS[i]) {
      if (!parse_file_line(lines[next], STORED_REPORTS[i], false, named, &r.reports[i]))
        return refuse("line " + std::to_string(next + 1) + ": not " + STORED_REPORTS[i] +
                      " with its size and checksum");
      ++next;
    }
  if (next != lines.size()) return refuse("line " + std::to_string(next + 1) + ": not expected");
  return r;
}
