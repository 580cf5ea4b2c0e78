// MAINT.JNL: its text written and read back, and the journal put on the disk,
// read and removed.
#include "driver/swap/swap_journal.h"

#include <memory>

#include "bbsdata/bbs_files.h"
#include "driver/swap/journal_paths.h"
#include "platform/synced_file.h"

namespace {

constexpr std::string_view FIRST_LINE = "TALMERUNE journal 2";
// A repair's journal, which keeps the steps of the command it heals.
constexpr std::string_view FIRST_LINE_3 = "TALMERUNE journal 3";
// An earlier release's journal: its checksums are XXH64 in bare digits.
constexpr std::string_view FIRST_LINE_1 = "TALMERUNE journal 1";
// encode leaves no raw CR or LF in a path, so the first such pair found after a line's start is
// that line's end.
constexpr std::string_view LINE_END = "\r\n";
// No journal of three user files and their reports comes near this.
constexpr std::size_t JOURNAL_MAX_SIZE = 1 << 20;

// Makes a path one word, with no blank or line end that parse_journal would split at. An empty
// path becomes "-", so a path that is itself a single hyphen is written "%2d" to stay apart from
// it; a hyphen in a longer path stands as it is.
std::string encode(const std::string& path) {
  if (path.empty()) return "-";
  static const char digits[] = "0123456789abcdef";
  std::string text;
  // Unsigned, so that both indexes into digits stay within 0 to 15: byte 0xb3 gives digits[11] and
  // digits[3], "%b3". A negative char would index before the array.
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7F || c == '%' || (c == '-' && path.size() == 1)) {
      text += '%';
      text += digits[c >> 4];
      text += digits[c & 15];
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

// Gives -1 for a character that is no hexadecimal digit. Capitals are taken too, though encode
// writes small letters.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes encode. No value means the text is unreadable, while an empty string is a proper result,
// the absent path written as "-"; a caller that needs a path has to test for both.
std::optional<std::string> decode(std::string_view text) {
  if (text == "-") return std::string();
  if (text.empty()) return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      path += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%1b" has size 3 and passes at i = 0, "%1" has size 2
    // and is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "%1b" this is 1 * 16 + 11 = 27, the byte 0x1b.
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

// A size: up to 19 decimal digits.
std::optional<std::uint64_t> parse_size(std::string_view text) {
  // Nineteen nines still fit in 64 bits, so the loop below cannot overflow; a twentieth digit
  // could.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Splits at each single blank, so a doubled or trailing blank yields an empty word that counts
// like the others. An empty line yields one empty word, which lets parse_journal read w[0] without
// a test. The words are views into the caller's bytes and must not outlive them.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t blank = line.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? line.size() : blank;
    words.push_back(line.substr(start, end - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return words;
}

// These words and those of phase_word are compared letter for letter in parse_journal; change one
// side and the other must follow. The return after the switch serves just a value outside the
// enumeration.
const char* kind_word(JournalStep::Kind kind) {
  switch (kind) {
    case JournalStep::Kind::rename: return "rename";
    case JournalStep::Kind::replace: return "replace";
    case JournalStep::Kind::remove: return "remove";
  }
  return "rename";
}

const char* phase_word(JournalStep::Phase phase) {
  switch (phase) {
    case JournalStep::Phase::first: return "first";
    case JournalStep::Phase::user: return "user";
    case JournalStep::Phase::last: return "last";
  }
  return "user";
}

// Takes 1 to 32 small letters and hyphens: "finish-swap" passes, "Run" and "go back" do not.
bool is_command_word(std::string_view word) {
  if (word.empty() || word.size() > 32) return false;
  for (char c : word)
    if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
  return true;
}

// Shared by format_journal and parse_journal, so that both reckon the check in the same way.
std::uint64_t check_of(std::string_view bytes) {
  Xxh64 hash;
  hash.update(bytes.data(), bytes.size());
  return hash.value();
}

}  // namespace

const std::vector<JournalStep>& command_steps_of(const SwapJournal& journal) {
  return journal.command_steps.empty() ? journal.steps : journal.command_steps;
}

std::string format_journal(const SwapJournal& journal) {
  std::string text;
  auto line = [&](const std::string& content) {
    text += content;
    text += LINE_END;
  };
  // A journal of XXH64 sums alone (a repair of an earlier release's cut) is
  // written as that release wrote it; one that keeps a command's steps
  // names its hashes, as version 2 does.
  const bool heals = !journal.command_steps.empty();
  bool named = heals;
  for (const JournalVersion& v : journal.versions) named = named || v.digest.kind != ChecksumKind::xxh64;
  line(std::string(heals ? FIRST_LINE_3 : named ? FIRST_LINE : FIRST_LINE_1));
  line("command " + journal.command);
  line("made-by " + journal.made_by);
  for (const JournalVersion& v : journal.versions)
    line(std::string("version ") + USER_FILES[v.file].bbs + (v.after ? " after " : " before ") +
         encode(v.start) + " " + encode(v.end) + " " + std::to_string(v.digest.size) + " " +
         (named ? checksum_text(v.digest) : hex16_text(v.digest.hash)));
  auto step_line = [&](const char* word, const JournalStep& s) {
    line(std::string(word) + " " + kind_word(s.kind) + " " + phase_word(s.phase) + " " +
         encode(s.from) + " " + encode(s.to));
  };
  for (const JournalStep& s : journal.steps) step_line("step", s);
  for (const std::string& name : journal.names) line("name " + encode(name));
  for (const std::string& name : journal.may_replace) line("may-replace " + encode(name));
  for (const JournalStep& s : journal.command_steps) step_line("command-step", s);
  line("check " + hex16_text(check_of(text)));
  return text;
}

namespace {

// A journal as its lines are read: each path is taken only when it is one
// of the names the program writes (journal_paths.h).
struct JournalReader {
  SwapJournal journal;
  bool named = true;  // the hash of each checksum named, as version 2 does
  std::size_t number = 0;
  std::vector<JournalPathLine> paths;
  std::string problem;

  // The path `text` stands for, or nothing with the problem told.
  std::optional<std::string> path(std::string_view text, bool version, bool may_be_empty) {
    const auto path = decode(text);
    if (!path || (path->empty() && !may_be_empty)) {
      problem = "the path is not readable";
      return std::nullopt;
    }
    if (path->empty()) return path;
    problem = journal_path_problem(*path, version);
    if (!problem.empty()) return std::nullopt;
    paths.push_back({*path, number});
    return path;
  }

  bool version(const std::vector<std::string_view>& w);
  bool step(const std::vector<std::string_view>& w);
  bool line(const std::vector<std::string_view>& w);
};

bool JournalReader::version(const std::vector<std::string_view>& w) {
  JournalVersion v;
  v.file = 3;
  for (std::size_t i = 0; i < 3; ++i)
    if (w[1] == USER_FILES[i].bbs) v.file = i;
  const auto size = parse_size(w[5]);
  FileDigest digest{size ? *size : 0, 0, ChecksumKind::xxh64};
  bool hash = false;
  if (named) {
    hash = parse_checksum_text(w[6], &digest);
  } else if (const auto bare = parse_hex16(w[6], true)) {
    digest.hash = *bare;
    hash = true;
  }
  problem = "the version is not readable";
  if (v.file == 3 || (w[2] != "before" && w[2] != "after") || !size || !hash) return false;
  const auto start = path(w[3], true, true);
  if (!start) return false;
  const auto finish = path(w[4], true, true);
  if (!finish) return false;
  v.after = w[2] == "after";
  v.start = *start;
  v.end = *finish;
  v.digest = digest;
  journal.versions.push_back(v);
  return true;
}

bool JournalReader::step(const std::vector<std::string_view>& w) {
  JournalStep s;
  problem = "the step is not readable";
  if (w[1] == "rename") s.kind = JournalStep::Kind::rename;
  else if (w[1] == "replace") s.kind = JournalStep::Kind::replace;
  else if (w[1] == "remove") s.kind = JournalStep::Kind::remove;
  else return false;
  if (w[2] == "first") s.phase = JournalStep::Phase::first;
  else if (w[2] == "user") s.phase = JournalStep::Phase::user;
  else if (w[2] == "last") s.phase = JournalStep::Phase::last;
  else return false;
  const bool removal = s.kind == JournalStep::Kind::remove;
  if (removal != (w[4] == "-")) return false;
  const auto from = path(w[3], false, false);
  if (!from) return false;
  const auto to = path(w[4], false, removal);
  if (!to) return false;
  s.from = *from;
  s.to = *to;
  (w[0] == "step" ? journal.steps : journal.command_steps).push_back(s);
  return true;
}

// One line after the first; false with `problem` when it is not one of a
// journal.
bool JournalReader::line(const std::vector<std::string_view>& w) {
  if (w[0] == "command" && w.size() == 2 && number == 2 && is_command_word(w[1])) {
    journal.command = std::string(w[1]);
  } else if (w[0] == "made-by" && w.size() == 2 && number == 3 && is_command_word(w[1])) {
    journal.made_by = std::string(w[1]);
  } else if (w[0] == "version" && w.size() == 7) {
    return version(w);
  } else if ((w[0] == "step" || w[0] == "command-step") && w.size() == 5) {
    return step(w);
  } else if ((w[0] == "name" || w[0] == "may-replace") && w.size() == 2) {
    const auto name = path(w[1], false, false);
    if (!name) return false;
    (w[0] == "name" ? journal.names : journal.may_replace).push_back(*name);
  } else {
    problem = "the line is not readable";
    return false;
  }
  return true;
}

}  // namespace

std::optional<SwapJournal> parse_journal(std::string_view bytes, std::string* why,
                                         std::vector<JournalPathLine>* paths) {
  JournalReader reader;
  auto refuse = [&](const std::string& reason) -> std::optional<SwapJournal> {
    *why = "line " + std::to_string(reader.number) + ": " + reason;
    return std::nullopt;
  };
  if (bytes.size() > JOURNAL_MAX_SIZE) return ++reader.number, refuse("the journal is too long");
  std::size_t at = 0;
  bool checked = false;
  while (at < bytes.size()) {
    ++reader.number;
    if (checked) return refuse("there is more after the check");
    const std::size_t end = bytes.find(LINE_END, at);
    if (end == std::string_view::npos) return refuse("the line has no end");
    const std::string_view line = bytes.substr(at, end - at);
    const std::vector<std::string_view> w = words_of(line);
    if (reader.number == 1) {
      if (line != FIRST_LINE && line != FIRST_LINE_1 && line != FIRST_LINE_3)
        return refuse("this is no journal of this version");
      reader.named = line != FIRST_LINE_1;
    } else if (w[0] == "check" && w.size() == 2 && reader.number > 3) {
      const auto check = parse_hex16(w[1], true);
      if (!check || *check != check_of(bytes.substr(0, at)))
        return refuse("the check does not match: the journal is damaged");
      checked = true;
    } else if (!reader.line(w)) {
      return refuse(reader.problem);
    }
    at = end + LINE_END.size();
  }
  ++reader.number;
  if (!checked) return refuse("the journal ends before its check");
  if (paths) *paths = std::move(reader.paths);
  return std::move(reader.journal);
}

JournalFound read_journal(Platform& platform, const BbsNames& names) {
  JournalFound found;
  if (platform.entry_kind(names.journal) == EntryKind::none) return found;
  found.present = true;
  std::string error;
  std::unique_ptr<File> file = platform.open_read(names.journal, &error);
  if (!file) {
    found.why = names.journal + " cannot be opened (" + error + ")";
    return found;
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    std::size_t got = 0;
    if (!file->read(buffer, sizeof buffer, &got)) {
      found.why = names.journal + " cannot be read (" + file->error() + ")";
      return found;
    }
    bytes.append(buffer, got);
    if (got < sizeof buffer || bytes.size() > JOURNAL_MAX_SIZE) break;
  }
  (void)file->close();
  std::string why;
  found.journal = parse_journal(bytes, &why, &found.paths);
  if (!found.journal) found.why = names.journal + " is not a whole journal (" + why + ")";
  return found;
}

std::optional<std::string> write_journal(Platform& platform, const BbsNames& names,
                                         const SwapJournal& journal) {
  const std::string bytes = format_journal(journal);
  std::string error;
  bool created = false;
  const bool ok = write_synced_file(platform, names.journal_draft, bytes, &error, &created);
  // Renaming only after a successful synced write keeps a partly written journal from appearing
  // under the real name.
  const bool named = ok && platform.rename_replacing(names.journal_draft, names.journal, &error);
  if (named && platform.sync_directory(".", &error)) return std::nullopt;
  // No step has been made: the journal must not outlive this failure.
  std::string ignored;
  // The draft is removed only if this call created it. The separate string keeps the first
  // failure's text in `error` for the message.
  if (named) (void)platform.remove(names.journal, &ignored);
  else if (created) (void)platform.remove(names.journal_draft, &ignored);
  return "\nUnable to write the journal " + names.journal + ": " + error + ".";
}

std::optional<std::string> remove_journal(Platform& platform, const BbsNames& names) {
  std::string error;
  // The sync comes second because it is the removal that has to reach the disk. If only the sync
  // fails, failure is reported although the name is already gone from the directory.
  if (platform.remove(names.journal, &error) && platform.sync_directory(".", &error))
    return std::nullopt;
  return "\nUnable to remove the journal " + names.journal + ": " + error;
}
