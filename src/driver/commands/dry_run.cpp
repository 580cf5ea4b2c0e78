// The preview (--dry-run): the run's own start and pass with a sink that
// only shows each user's lines, then the summary; it creates and renames no
// file.
#include "driver/commands/dry_run.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bbsdata/bbs_files.h"
#include "driver/command_line/exit_status.h"
#include "driver/command_line/settings_warnings.h"
#include "driver/commands/run_start.h"
#include "driver/commands/user_pass.h"
#include "driver/store/version_store.h"
#include "platform/host_paths.h"
#include "platform/shown_text.h"
#include "reports/count_text.h"
#include "reports/flag_text.h"
#include "reports/preview_layout.h"
#include "reports/text_format.h"

namespace {

std::string number_text(long long value) { return std::to_string(value); }

std::string switch_word(const char* keyword, const FlagSwitch& flag) {
  for (int bit = 0; bit < 8; ++bit)
    if (flag.mask == (1u << bit)) return keyword + flag_name(flag.set, bit);
  return std::string(keyword) + " names no flag";
}

/// Writes text whose lines may hold what a caller typed (a name) or what
/// CONFIG.BBS holds: each line through the console's shown text, so that a
/// control byte shows as the PC's glyph (or '?') and is never obeyed; one
/// byte stays one column, so the columns after a name line up.
void write_shown_lines(Console& console, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    console.write_shown(text.substr(0, end));
    if (end == std::string_view::npos) break;
    console.write_out("\n");
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::string preview_settings_text(const RunSettings& settings,
                                  const std::vector<std::string>& words) {
  std::string text = "Ram" + number_text(settings.ram) + " Del" + number_text(settings.del) +
                     " Kil" + number_text(settings.kil);
  if (settings.levels_mode)
    text += ", levels Llow" + number_text(settings.llow) + " Lnor" + number_text(settings.lnor) +
            " Lvip" + number_text(settings.lvip);
  else
    text += ", levels not switched";
  if (settings.flags_mode) {
    // Flags mode means one of the two was given; the other is not named.
    const bool fnor = option_given(words, "fnor"), flow = option_given(words, "flow");
    text += ", flags";
    if (fnor) text += " " + switch_word("Fnor", settings.fnor);
    if (fnor && flow) text += settings.fnor.mask && settings.flow.mask ? "" : ",";
    if (flow) text += " " + switch_word("Flow", settings.flow);
  } else
    text += ", flags not switched";
  if (names_a_flag(settings.fvip))
    text += ", exempt Fvip" + flag_name(settings.fvip.set, settings.fvip.bit);
  else
    text += ", nobody exempt (Fvip names no flag)";
  text += settings.log ? ", Log" : ", no Log";
  return text;
}

namespace {

// The preview's side of the pass: a line per user, and the tally.
class PreviewSink final : public PassSink {
 public:
  PreviewSink(Console& console, const RunSettings& settings, std::size_t width)
      : console_(console),
        layout_(settings, width),
        utf8_(console.shows_utf8()),
        each_user_(console.columns() > 0) {}
  bool take(std::uint64_t number, std::string_view, const UserRecord& before, const UserEntry&,
            const Assessment& assessment) override {
    return take_users(number, before.image.data(), &assessment, 1);
  }
  bool take_users(std::uint64_t first_number, const unsigned char* records,
                  const Assessment* assessments, std::size_t count) override {
    // The lines of user after user go into one block of a fixed size, the
    // names as the console shows them, and the block to the console when
    // it is full: the pass over a large base allocates nothing per user.
    // Built in new strings for each user (a dozen allocations), the preview
    // at 1,000,000 users took 1.06 s instead of 0.54 s; handed to the
    // console a user at a time, the name by write_shown and the rest by
    // write_plain, 0.32 s instead of 0.25 s; the lines of each user put
    // by a call of their own, about 40 instructions a user more than a
    // call for as many users as the block has room for (bench/README.md).
    for (std::size_t done = 0; done < count;) {
      // On a terminal the sysop watches the lines as they come.
      const std::size_t room = each_user_ ? 1 : (BLOCK_SIZE - used_) / PreviewLayout::LINES_ROOM;
      if (room == 0) {
        write_lines();
        continue;
      }
      const std::size_t users = std::min(room, count - done);
      char* const end = layout_.put_users_lines(block_.data() + used_, first_number + done,
                                                records + done * USER_RECORD_SIZE,
                                                assessments + done, users, utf8_);
      used_ = static_cast<std::size_t>(end - block_.data());
      if (each_user_) write_lines();
      done += users;
    }
    for (std::size_t i = 0; i < count; ++i) counts_.add(assessments[i]);
    return true;
  }
  /// Hands the console the lines not yet handed on.
  void write_lines() {
    console_.write_ready(std::string_view(block_.data(), used_));
    used_ = 0;
  }
  // The preview writes no record, so it only needs the companion files to
  // hold one for each user: read and copied out as the run reads them, they
  // took the preview at 1,000,000 users 0.44 s instead of 0.35 s
  // (bench/README.md).
  bool takes_companion_records() const override { return false; }
  PreviewTally tally() const { return counts_.tally(); }

 private:
  // As large as the pipe the platform asks for on standard output (1 MiB):
  // in blocks of 256 KiB the kernel's part of the writes into a pipe was
  // 4 to 8 ms more at 1,000,000 users (bench/README.md).
  static constexpr std::size_t BLOCK_SIZE = 1024 * 1024;

  Console& console_;
  PreviewLayout layout_;
  bool utf8_;
  bool each_user_;  // each user's lines handed on at once
  std::vector<char> block_ = std::vector<char>(BLOCK_SIZE);
  std::size_t used_ = 0;
  PreviewCounts counts_;
};

int stop(Console& console, const std::string& text) {
  console.write_err(text);
  (void)console.flush();
  return EXIT_FAILED;
}

}  // namespace

namespace {

// What a run with these words does after its pass, as it does it: its
// drafts written and synced, the .BAK files into the store (`store`, when
// there are any), then one journaled set of renames; the names in the case
// of the BBS's files.
std::string closing_text(const BbsNames& names, const std::string& bulletins, bool log,
                         const std::string& store) {
  const std::string asc = host_path_shown(bulletins + ASC_BULLETIN_DRAFT);
  const std::string ans = host_path_shown(bulletins + ANS_BULLETIN_DRAFT);
  return "Nothing was written. A run with these words would write its drafts (" + names.draft[0] +
         ", " + names.draft[1] + ", " + names.draft[2] + ", " + asc + ", " + ans +
         (log ? std::string(", ") + RATIO_LOG_DRAFT : std::string()) + ", " + names.undo_draft +
         ") and sync them." + (store.empty() ? "" : " " + store) + " Then, journaled in " +
         names.journal + ", it would rename each .BBS file to its .BAK name, each user file's "
         "draft to its .BBS name, and the reports and " + names.undo_draft + " to their own.";
}

// What a run would do with the store of earlier versions: nothing when
// there are no backups to keep.
std::string store_text(Platform& platform, const BbsNames& names, const CommandLine& line) {
  bool any = false;
  for (const std::string& bak : names.bak) any = any || platform.entry_kind(bak) == EntryKind::file;
  std::string why;
  const auto listing = list_store(platform, &why);
  if (!any || !listing) return std::string();
  if (line.keep == 0)
    return "The .BAK files of now would go as names: --keep 0 stores nothing.";
  const Surplus surplus = choose_surplus(*listing, 1, line.keep, line.force);
  std::string text = "The .BAK files of now would go into " + std::string(STORE_DIRECTORY) +
                     " as its newest version";
  for (std::size_t i = 0; i < surplus.remove.size(); ++i)
    text += (i == 0 ? "; then " : ", ") + surplus.remove[i];
  if (!surplus.remove.empty())
    text += std::string(surplus.remove.size() == 1 ? " goes" : " go") + ", past --keep " +
            std::to_string(line.keep);
  return text + ".";
}

}  // namespace

int run_dry_run(Platform& platform, const CommandLine& line) {
  Console& console = platform.console();
  console.write_out("TALMERUNE dry run: no file is created, emptied, written or renamed.\n");

  // The run's own start, with its checks: where the run would stop before
  // touching a file, the preview stops too. It opens only the files a run
  // reads, and only for reading.
  StartResult started = check_and_open(platform, line, false);
  if (!started.start)
    // The checks' own texts say that nothing was changed; a failed read
    // does not.
    return stop(console, started.stop != StartStop::read_failed
                             ? "\nA run would stop there too, before it touches any file.\n"
                             : "\nA run with these words would stop there too; nothing was "
                               "changed.\n");
  RunStart& start = *started.start;
  const RunSettings& settings = start.settings;

  const std::string asc_name = start.bulletin_directory + ASC_BULLETIN;
  const std::string ans_name = start.bulletin_directory + ANS_BULLETIN;
  // Prose lines are broken at blanks to fit the layout, so that nothing
  // the preview says runs past the sysop's screen.
  const std::size_t width = preview_width(console.columns());
  console.write_out(wrapped("Settings: " + preview_settings_text(settings, line.option_words), width, 10));
  console.write_out(
      wrapped("Today: " + two_digit_date(start.date.month, start.date.day, start.date.year2, '-') +
                  " (last calls are counted from it; the BBS keeps two-digit years)",
              width, 7));
  write_shown_lines(console, wrapped("Bulletins: " + host_path_shown(asc_name) + " and " +
                                         host_path_shown(ans_name), width, 11) + "\n");
  console.write_out(preview_heading(width));

  PreviewSink sink(console, settings, width);
  // The pass sees this sink as it is: its calls in line.
  const PassResult pass = pass_users(start, sink);
  sink.write_lines();
  for (auto& source : start.sources) (void)source->close();
  if (!pass.failure.empty())
    return stop(console, pass.failure +
                             "\nA run with these words would stop there and swap nothing; "
                             "put the files back in step (or restore them from a backup) "
                             "first.\n");

  console.write_out("\n" + preview_summary(sink.tally(), settings));
  console.write_out("\n" + wrapped(drop_preview_text(pass.drops, line.max_drop), width, 0));
  // What the run does from here, only when it would go on; the guard's
  // line above says when it would stop.
  if (drops_too_many(pass.drops, line.max_drop)) {
    console.write_out("\n" + wrapped("Nothing was written, and a run with these words would "
                                     "replace nothing.", width, 0));
  } else {
    const std::string closing = closing_text(start.names, start.bulletin_directory, settings.log,
                                             store_text(platform, start.names, line));
    write_shown_lines(console, "\n" + wrapped(closing, width, 0));
  }
  return console.flush() ? EXIT_DONE : EXIT_FAILED;
}
