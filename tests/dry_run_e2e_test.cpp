// The preview as a sysop uses it, on the demo's sample user base: it leaves
// every file exactly as it was, down to the modification times, and what it
// says of each user is what the run with the same words then does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "testing/preview_columns.h"
#include "testing/user_records.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

const std::vector<std::string> DEMO_WORDS = {"Ram3",   "Llow10", "Lnor20", "Lvip50", "FnorD4",
                                             "FlowC5", "Del30",  "Kil5",   "FvipD1", "Log"};

/// The sample generator, built beside the program.
#ifdef _WIN32
fs::path generator() { return beside_the_tests("talmerune-userbase.exe"); }
#else
fs::path generator() { return fs::path(TALMERUNE_BINARY).parent_path() / "talmerune-userbase"; }
#endif

/// Writes the demo's sample base into `dir`, dated for the day the program's
/// clock will read.
bool make_sample(const ScratchDir& dir) {
#ifdef _WIN32
  ScratchDir capture;
  return spawn_and_wait(generator(),
                        {"talmerune-userbase", "--sample", "--today", "12-20-26",
                         dir.path().string()},
                        {}, capture.path(), capture / "out", capture / "err") == 0;
#else
  const std::string command =
      generator().string() + " --sample --today 12-20-26 " + dir.path().string() + " >/dev/null";
  return std::system(command.c_str()) == 0;
#endif
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += w + " ";
  return text;
}

class DryRunProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(generator())) GTEST_SKIP() << "build talmerune-userbase first";
    ASSERT_TRUE(make_sample(dir));
  }
  RunOutput run(const std::vector<std::string>& words) {
    return run_program(dir.path(), words);
  }

  ScratchDir dir;
};

TEST_F(DryRunProgram, LeavesEveryFileAsItWasWhateverTheWords) {
  // The files a run would empty or replace are there from an earlier night,
  // and the BBS keeps its bulletins in a directory of their own.
  for (const char* name : {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK", "RATIO.LOG"})
    dir.put(name, std::string("last night's ") + name);
  const std::vector<std::string> cases[] = {
      {"--dry-run"},
      {"--dry-run", "Log"},
      {"Ram3", "--dry-run", "Del30", "Kil5", "Log"},
      {"--dry-run", "Ram", "3", "help", "Lo", "--dry-run"},
      {"--dry-run", "Del-5", "Kil32767", "FnorD9", "FlowZ1", "FvipC0", "Ram70000", "Log"},
  };
  std::vector<std::string> all_words = DEMO_WORDS;
  all_words.insert(all_words.begin(), "--dry-run");
  // A little time between the snapshot and the run, so that any write would
  // show in the times even on a coarse clock.
  for (const auto& words : {cases[0], cases[1], cases[2], cases[3], cases[4], all_words}) {
    SCOPED_TRACE(joined(words));
    const auto before = snapshot(dir.path());
    struct timespec pause {0, 20'000'000};
    nanosleep(&pause, nullptr);
    RunOutput r = run(words);
    EXPECT_EQ(r.status, 0);
    // Words that name no option are ignored, and words that say other
    // than what the run takes are read as ever: each named on the error
    // stream.
    if (words == cases[3])
      EXPECT_EQ(r.err,
                "\nRam: Ram reads no number here, so Ram is 10, the default."
                "\nIgnored: \"3\" is no option word (see talmerune --help)."
                "\nIgnored: \"help\" is no option word (see talmerune --help)."
                "\nIgnored: \"Lo\" is no option word (see talmerune --help).\n");
    else if (words == cases[4])
      EXPECT_EQ(r.err,
                "\nDel-5: Del takes digits only; it reads -5 here, so Del is -5."
                "\nFnorD9: 9 is no flag number (1 to 8), so Fnor switches no flag."
                "\nFlowZ1: Flow takes a set letter A to D and a flag number 1 to 8 (as in "
                "FlowD4); Z is no set letter, so the word is not read and Flow switches no flag."
                "\nFvipC0: 0 is no flag number (1 to 8), so nobody is exempt."
                "\nRam70000: 70000 is more than Ram can hold (32767 at most) and wraps around, "
                "so Ram is 4464.\n");
    else
      EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\nUsers read "), std::string::npos) << r.out;
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// -C DIR (--directory DIR) works as if the program were started in DIR: the
// preview from another directory is the one in DIR, byte for byte, with the
// relative paths of the command line taken from DIR too.
TEST_F(DryRunProgram, DirectoryOptionPreviewsWhatThePreviewInTheDirectoryPrints) {
  fs::create_directory(dir / "bull");
  ScratchDir elsewhere;
  const std::string parent = dir.path().parent_path().string();
  const std::string name = dir.path().filename().string();
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--dry-run", "Ram3"},
        std::vector<std::string>{"--dry-run", "--bulletin-dir", "bull", "Ram3", "Log"},
        std::vector<std::string>{"--backups"}}) {
    SCOPED_TRACE(joined(words));
    const RunOutput here = run(words);
    ASSERT_EQ(here.status, 0) << here.err;
    std::vector<std::string> with_c = {"-C", dir.path().string()};
    with_c.insert(with_c.end(), words.begin(), words.end());
    std::vector<std::string> with_long = words;
    with_long.push_back("--directory=" + name);
    for (const RunOutput& there :
         {run_program(elsewhere.path(), with_c), run_program(parent, with_long)}) {
      EXPECT_EQ(there.status, here.status);
      EXPECT_EQ(there.out, here.out);
      EXPECT_EQ(there.err, here.err);
    }
  }
  EXPECT_TRUE(elsewhere.names().empty());

  // A directory that cannot be entered stops the program before anything.
  const RunOutput missing = run_program(elsewhere.path(), {"-C", "no-such-bbs", "Ram3"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "\nUnable to work in \"no-such-bbs\", the directory of -C: " +
                             NO_SUCH_FILE + ". Give the BBS's directory. Nothing was done.\n");
  EXPECT_TRUE(elsewhere.names().empty());
  const RunOutput empty = run_program(elsewhere.path(), {"Ram3", "--directory="});
  EXPECT_EQ(empty.status, 2);
}

TEST_F(DryRunProgram, LeftoverTempFileIsReportedAndNothingChanges) {
  dir.put("MAINT.TMP", std::string(5688, 'x'));
  const auto before = snapshot(dir.path());
  RunOutput r = run({"--dry-run", "Ram3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("MAINT.TMP is left from an interrupted run"), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(DryRunProgram, MissingFileEndsWithStatusOneAndCreatesNothing) {
  fs::remove(dir / "LASTREAD.BBS");
  const auto before = snapshot(dir.path());
  RunOutput r = run({"--dry-run", "Ram3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("\nUnable to open LASTREAD.BBS: " + NO_SUCH_FILE + "\n", 0), 0u)
      << r.err;
  EXPECT_EQ(snapshot(dir.path()), before);
}

std::vector<std::string> lines_of(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (;;) {
    std::size_t next = text.find(end, at);
    lines.push_back(text.substr(at, next - at));
    if (next == std::string::npos) return lines;
    at = next + end.size();
  }
}

std::int16_t level_of(const std::string& record) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(record[132]) |
                                   (static_cast<unsigned char>(record[133]) << 8));
}

std::string padded(const std::string& name, std::size_t width) {
  return name.size() < width ? name + std::string(width - name.size(), ' ') : name;
}

TEST_F(DryRunProgram, EveryVerdictIsWhatTheRunThenDoes) {
  std::vector<std::string> words = DEMO_WORDS;
  words.insert(words.begin() + 3, "--dry-run");
  RunOutput preview = run(words);
  ASSERT_EQ(preview.status, 0) << preview.err;
  const std::vector<PreviewVerdict> verdicts = preview_verdicts(preview.out);
  const std::string users_before = dir.get("USERS.BBS");
  ASSERT_EQ(verdicts.size(), users_before.size() / 158) << preview.out;

  RunOutput real = run(DEMO_WORDS);
  ASSERT_EQ(real.status, 0) << real.err;
  const std::string users_after = dir.get("USERS.BBS");
  const std::vector<std::string> log = lines_of(dir.get("RATIO.LOG"), "\r\n");
  const std::string asc = dir.get("talmer.asc");
  std::vector<std::string> listing;
  for (const std::string& line : lines_of(real.out, "\n"))
    if (line.rfind("  > User : ", 0) == 0) listing.push_back(line);

  // RATIO.LOG: two empty lines, the header line and two more empty lines,
  // then each user's lines in order.
  std::size_t log_at = 5, written = 0, listed = 0, asc_at = 0;
  int outcomes[4] = {0, 0, 0, 0};  // dropped, exempt, kept, protected
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    const PreviewVerdict& v = verdicts[i];
    SCOPED_TRACE(v.name + ": " + v.verdict);
    const std::string before = users_before.substr(i * 158, 158);
    const std::string name = before.substr(1, static_cast<unsigned char>(before[0]));
    ASSERT_EQ(v.name, name);
    ASSERT_LT(log_at, log.size());

    if (v.verdict.rfind("dropped", 0) == 0) {
      ++outcomes[0];
      const bool for_level = !v.note("level ").empty();
      bool for_inactivity = false;
      for (const std::string& note : v.notes)
        for_inactivity |= note.find(" days since the last call, past Del30") != std::string::npos;
      if (for_level) {
        EXPECT_EQ(log[log_at++], padded(name, 26) + " > Security Level too low - Deleted");
      }
      if (for_inactivity) {
        EXPECT_EQ(log[log_at++], padded(name, 26) + " > Too many days since last call - Deleted");
      }
      EXPECT_EQ(v.level_after, v.level_before);
      EXPECT_EQ(v.row(), "-");
      EXPECT_EQ(asc.find("\r\n\xb3 " + padded(name, 31)), std::string::npos);
      continue;
    }

    // Written, with the level and flags the preview named.
    ASSERT_GE(users_after.size(), (written + 1) * 158);
    const std::string after = users_after.substr(written++ * 158, 158);
    EXPECT_EQ(after.substr(1, name.size()), name);
    EXPECT_EQ(level_of(after), v.level_after);
    std::uint8_t flags[4];
    for (int set = 0; set < 4; ++set) flags[set] = static_cast<std::uint8_t>(before[120 + set]);
    v.apply_flag_changes(flags);
    EXPECT_EQ(after.substr(120, 4), std::string(flags, flags + 4));
    // %7.2f, as RATIO.LOG and the listing show the ratio.
    const std::string ratio =
        std::string(7 - std::min<std::size_t>(7, v.ratio.size()), ' ') + v.ratio;
    std::string level_line = padded(name, 26) + " - Level: ";
    char level[8];
    std::snprintf(level, sizeof level, "%5d", v.level_after);
    EXPECT_EQ(log[log_at++], level_line + level + " - Ratio : " + ratio);

    if (v.verdict.rfind("exempt", 0) == 0) {
      ++outcomes[1];
      EXPECT_EQ(v.row(), "-");
      EXPECT_EQ(asc.find("\r\n\xb3 " + padded(name, 31)), std::string::npos);
      continue;
    }
    ++outcomes[2];
    for (const std::string& note : v.notes)
      if (note.find(", kept by attribute bit 4") != std::string::npos) ++outcomes[3];
    // Listed with the level as read, and in the bulletins as the preview said.
    ASSERT_LT(listed, listing.size());
    std::snprintf(level, sizeof level, "%5d", v.level_before);
    EXPECT_EQ(listing[listed++],
              "  > User : " + padded(name, 30) + " - Niveau : " + level + " - Ratio : " + ratio);
    const std::size_t row = asc.find("\r\n\xb3 " + padded(name, 31), asc_at);
    if (v.row() == "-") {
      EXPECT_EQ(row, std::string::npos);
      continue;
    }
    ASSERT_NE(row, std::string::npos);
    asc_at = row + 1;
    const std::string asc_row = asc.substr(row, asc.find("\r\n", row + 2) - row);
    EXPECT_EQ(asc_row.find("No Message Posted") != std::string::npos, v.row() == "no messages");
  }
  EXPECT_EQ(log_at, log.size());
  EXPECT_EQ(written * 158, users_after.size());
  EXPECT_EQ(listed, listing.size());
  // The sample shows every outcome.
  for (int count : outcomes) EXPECT_GT(count, 0);
}

/// The characters of a line of UTF-8 (or of single bytes, under the C
/// locale, where no byte continues a character).
std::size_t characters(const std::string& line, bool utf8) {
  if (!utf8) return line.size();
  return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// What a sysop piping the preview into `less` on an 80-column screen reads,
// under either locale: no line of it wider than 80, the accented names
// as his locale reads them, never an escape sequence.
TEST_F(DryRunProgram, EveryLineFitsEightyColumnsInEitherLocale) {
  struct Case {
    const char* locale;
    bool utf8;
    const char* first_user;  // user 1's line, byte for byte
    const char* spared;      // user 12's lines
  } cases[] = {
      {"LC_ALL=C", false,
       "\n     1  Ren\x82 Lef\x8avre                         kept        1.67    100 -> 20\n",
       "\n    12  H\x82l\x8ane C\x93t\x82                          kept       10.00     20 -> 10\n"
       "        201 days since the last call, past Del30, kept by attribute bit 4\n"
       "        bulletin row: bar 50.00; flags: C5 on\n"},
#ifndef _WIN32  // on Windows the console's code page decides, not the locale
      {"LC_ALL=C.UTF-8", true,
       "\n     1  Ren\xc3\xa9 Lef\xc3\xa8vre                         kept        1.67    "
       "100 -> 20\n",
       "\n    12  H\xc3\xa9l\xc3\xa8ne C\xc3\xb4t\xc3\xa9                          kept       "
       "10.00     20 -> 10\n"
       "        201 days since the last call, past Del30, kept by attribute bit 4\n"
       "        bulletin row: bar 50.00; flags: C5 on\n"},
#endif
  };
  std::vector<std::string> words = DEMO_WORDS;
  words.push_back("--dry-run");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const RunOutput r = run_program(dir.path(), words, TEST_TIME, {c.locale, "TERM=xterm"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.first_user), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.spared), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nUsers read             36\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    const std::vector<std::string> lines = lines_of(r.out, "\n");
    EXPECT_GT(lines.size(), 80u);
    for (const std::string& line : lines) EXPECT_LE(characters(line, c.utf8), 80u) << line;
  }
}

TEST(ProgramInfo, VersionLineAndHelpTouchNothing) {
  ScratchDir dir;
  RunOutput version = run_program(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "talmerune 1.21\n");
  EXPECT_EQ(version.err, "");
  RunOutput help = run_program(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("\nSyntax:"), std::string::npos);
  EXPECT_TRUE(dir.names().empty());

  // The built manual names the program's release.
  const std::string manual = read_file(TALMERUNE_MANUAL);
  EXPECT_EQ(manual.rfind(".TH TALMERUNE 1 ", 0), 0u);
  EXPECT_NE(manual.find("\"talmerune 1.21\""), std::string::npos);
}

TEST(ProgramInfo, ManualRendersWithoutWarningsAndNamesEveryWord) {
  POSIX_ONLY("renders the manual with man through a POSIX shell");
#ifndef _WIN32
  if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "no man here";
  ScratchDir capture;
  const std::string command = std::string("MANWIDTH=80 man --warnings -l ") + TALMERUNE_MANUAL + " >" + (capture / "out").string() + " 2>" +
                              (capture / "err").string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(capture.get("err"), "");
  const std::string page = capture.get("out");
  for (const char* word : {"Ram", "Llow", "Lnor", "Lvip", "Kil", "Del", "Fnor", "Flow", "Fvip",
                           "Log", "--dry-run", "--version", "--help", "--undo", "--force",
                           "--go-back", "--finish-swap", "--now", "--drive", "--bulletin-dir",
                           "--drop-surplus", "--quiet", "EXIT STATUS", "MAINT.TMP", "MAINT.UND",
                           "RECOVERY", "EXAMPLES"}) {
    EXPECT_NE(page.find(word), std::string::npos) << word;
  }
#endif
}

TEST(ProgramInfo, InstallPutsTheProgramAndTheManualInPlace) {
  POSIX_ONLY("installs with cmake and runs the installed program through a POSIX shell");
#ifndef _WIN32
  if (std::system("command -v cmake >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cmake here";
  ScratchDir prefix;
  const std::string build = fs::path(TALMERUNE_BINARY).parent_path().string();
  const std::string command = "cmake --install " + build + " --prefix " + prefix.path().string() +
                              " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::exists(prefix / "bin/talmerune"));
  EXPECT_EQ(prefix.get("share/man/man1/talmerune.1"),
            read_file(TALMERUNE_MANUAL));
  const std::string installed = (prefix / "bin/talmerune").string() + " --version";
  FILE* pipe = popen(installed.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[64] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_TRUE(got);
  EXPECT_STREQ(line, "talmerune 1.21\n");

  // Installed like a Linux tool: stripped, with the completion of its long
  // options and the examples of the manual's recipes.
  const std::string symbols = "readelf -S " + (prefix / "bin/talmerune").string() +
                              " | grep -q '\\.symtab'";
  EXPECT_NE(std::system(symbols.c_str()), 0) << "not stripped";
  EXPECT_EQ(prefix.get("share/bash-completion/completions/talmerune"),
            read_file(fs::path(TALMERUNE_SOURCE_DIR) / "contrib/bash-completion/talmerune"));
  for (const char* example : {"talmerune-nightly.service", "talmerune-nightly.timer",
                              "heal-before-bbs.conf"})
    EXPECT_TRUE(fs::exists(prefix / "share/doc/talmerune/examples" / example)) << example;

  // The uninstall target's script takes away every file the install put in.
  const std::string uninstall = "cmake -DMANIFEST=" + build + "/install_manifest.txt -P " +
                                TALMERUNE_SOURCE_DIR + "/cmake/uninstall.cmake >/dev/null";
  ASSERT_EQ(std::system(uninstall.c_str()), 0);
  // The directories the install made go too, once empty: nothing is left.
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(prefix.path()))
    left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << testing::PrintToString(left);

  // A directory the install found is kept, and one of its own that holds
  // a file of the sysop's stays with it.
  fs::create_directories(prefix / "share/man/man1");
  ASSERT_EQ(std::system(command.c_str()), 0);
  write_file(prefix / "share/doc/talmerune/examples/mine.conf", "mine");
  ASSERT_EQ(std::system(uninstall.c_str()), 0);
  left.clear();
  for (const auto& entry : fs::recursive_directory_iterator(prefix.path()))
    left.push_back(fs::relative(entry.path(), prefix.path()).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"share", "share/doc", "share/doc/talmerune",
                                            "share/doc/talmerune/examples",
                                            "share/doc/talmerune/examples/mine.conf",
                                            "share/man", "share/man/man1"}));
#endif
}

// The completion offers every long option that --help lists, and a
// directory with its '/' after --bulletin-dir, -C and --directory, in the
// space form and the = form as bash splits it or not.
TEST(ProgramInfo, BashCompletionOffersEveryLongOption) {
  POSIX_ONLY("bash completion, run by bash");
#ifndef _WIN32
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash here";
  ScratchDir dir;
  fs::create_directory(dir / "bulletins");
  const RunOutput help = run_program(dir.path(), {"--help"});
  std::vector<std::string> options;
  for (std::size_t at = help.out.find("  --"); at != std::string::npos;
       at = help.out.find("  --", at + 1)) {
    const std::size_t end = help.out.find_first_of(" \n", at + 2);
    options.push_back(help.out.substr(at + 2, end - at - 2));
  }
  ASSERT_GE(options.size(), 10u) << help.out;
  const std::string script = (dir / "complete.sh").string();
  write_file(script, std::string("source '") + TALMERUNE_SOURCE_DIR +
                         "/contrib/bash-completion/talmerune'\n"
                         "cd '" + dir.path().string() + "'\n"
                         "COMP_WORDS=(talmerune --); COMP_CWORD=1; _talmerune\n"
                         "echo \"${COMPREPLY[*]}\" >options\n"
                         "COMP_WORDS=(talmerune --bulletin-dir bu); COMP_CWORD=2; _talmerune\n"
                         "echo \"${COMPREPLY[*]}\" >directory\n"
                         // bash's own split of the = form, at '=' and after it
                         "COMP_WORDS=(talmerune --bulletin-dir = bu); COMP_CWORD=3; _talmerune\n"
                         "echo \"${COMPREPLY[*]}\" >>directory\n"
                         "COMP_WORDS=(talmerune --bulletin-dir =); COMP_CWORD=2; _talmerune\n"
                         "echo \"${COMPREPLY[*]}\" >>directory\n"
                         // the = form in one word, where '=' breaks no word
                         "COMP_WORDS=(talmerune --directory=bu); COMP_CWORD=1; _talmerune\n"
                         "echo \"${COMPREPLY[*]}\" >>directory\n"
                         "COMP_WORDS=(talmerune -C bu); COMP_CWORD=2; _talmerune\n"
                         "echo \"${COMPREPLY[*]}\" >>directory\n");
  ASSERT_EQ(std::system(("bash " + script).c_str()), 0);
  std::string offered = " " + dir.get("options");
  std::replace(offered.begin(), offered.end(), '\n', ' ');
  for (const std::string& option : options)
    EXPECT_NE(offered.find(" " + option + " "), std::string::npos) << option << " in " << offered;
  EXPECT_EQ(dir.get("directory"),
            "bulletins/\nbulletins/\nbulletins/\n--directory=bulletins/\nbulletins/\n");
#endif
}

}  // namespace
