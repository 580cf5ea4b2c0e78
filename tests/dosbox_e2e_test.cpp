// DOS sees what the program makes: a BBS directory after runs that filled
// the store of earlier versions to its --keep limit and past it, and an
// undo, mounted in DOSBox (Debian's, headless through SDL's dummy video
// and audio drivers) and listed from DOS by a batch file. Every name there
// (the BBS's files, MAINT.UND, MAINT.OLD, its YYYYMMDD.NNN folders and their
// files, the bulletins) must be a valid 8.3 name that DOS lists as it is
// on the host: a name DOSBox had to shorten (USERS~1.BAK) or leave out is
// one the BBS could not open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/user_records.h"

using namespace e2e;

namespace {

const std::vector<std::string> WORDS = {"Ram3",   "Llow10", "Lnor20", "Lvip50", "FnorD4",
                                        "FlowC5", "Del30",  "Kil5",   "FvipD1", "Log"};

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The names under each directory of `root` ("" for the root), upper-cased
// as DOS shows them.
std::map<std::string, std::set<std::string>> host_names(const fs::path& root) {
  std::map<std::string, std::set<std::string>> names;
  names[""];
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path relative = fs::relative(entry.path(), root);
    const std::string parent = relative.parent_path().string();
    names[upper(parent)].insert(upper(relative.filename().string()));
    if (entry.is_directory()) names[upper(relative.string())];
  }
  return names;
}

// Each line of a DOS listing, its CR taken off.
std::set<std::string> listed(const std::string& text) {
  std::set<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) names.insert(line);
    start = end + 1;
  }
  return names;
}

TEST(DosBox, EveryNameTheProgramMakesIsOneDosListsAsOnTheHost) {
  POSIX_ONLY("runs Debian's DOSBox");
#ifndef _WIN32
  if (std::system("command -v dosbox >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Debian's dosbox package cannot be had here (scripts/test.sh installs it)";
  ScratchDir drive;
  const fs::path bbs = drive / "BBS";
  fs::create_directories(bbs / "BULL");
  const std::string generate = (fs::path(TALMERUNE_BINARY).parent_path() / "talmerune-userbase")
                                   .string() +
                               " --users 60 --seed 5 --today 12-20-26 " + bbs.string() +
                               " >/dev/null";
  ASSERT_EQ(std::system(generate.c_str()), 0);
  write_file(bbs / "CONFIG.BBS", config_file("C:\\BBS\\BULL\\"));
  // Four nights keeping two: the store at its limit, then past it; then
  // the undo of the last night.
  std::vector<std::string> words = WORDS;
  words.push_back("--drive=C=" + drive.path().string());
  words.push_back("--keep=2");
  for (const char* night : {"2026-12-20", "2026-12-21", "2026-12-22", "2026-12-23"})
    ASSERT_EQ(run_program(bbs, words, night).status, 0) << night;
  ASSERT_EQ(run_program(bbs, {"--undo"}).status, 0);
  const auto on_host = host_names(drive.path());
  ASSERT_EQ(on_host.at("BBS/MAINT.OLD").size(), 2u);

  // Every directory listed from DOS into a file of its own on drive D:.
  ScratchDir out;
  std::string batch = "@echo off\r\n";
  std::vector<std::string> directories;
  for (const auto& [directory, names] : on_host) {
    std::string dos = directory;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    batch += "dir /b C:\\" + dos + " > D:\\L" + std::to_string(directories.size()) + ".TXT\r\n";
    directories.push_back(directory);
  }
  write_file(out / "LIST.BAT", batch);
  write_file(out / "dosbox.conf", "[sdl]\noutput=surface\n[mixer]\nnosound=true\n"
                                  "[autoexec]\nmount c \"" + drive.path().string() +
                                      "\"\nmount d \"" + out.path().string() +
                                      "\"\nd:\ncall LIST.BAT\nexit\n");
  const std::string dosbox = "cd " + out.path().string() + " && HOME=" + out.path().string() +
                             " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox "
                             "-conf dosbox.conf -exit >dosbox.log 2>&1";
  ASSERT_EQ(std::system(dosbox.c_str()), 0) << out.get("dosbox.log");

  static const std::regex dos_name("^[A-Z0-9$_~!#%&'()@^`{}-]{1,8}(\\.[A-Z0-9$_~!#%&'()@^`{}-]{1,3})?$");
  for (std::size_t i = 0; i < directories.size(); ++i) {
    SCOPED_TRACE("C:\\" + directories[i]);
    const std::string listing = "L" + std::to_string(i) + ".TXT";
    ASSERT_TRUE(out.has(listing)) << out.get("dosbox.log");
    EXPECT_EQ(listed(out.get(listing)), on_host.at(directories[i]));
    for (const std::string& name : on_host.at(directories[i])) {
      EXPECT_TRUE(std::regex_match(name, dos_name)) << name;
      EXPECT_EQ(name.find('~'), std::string::npos) << name;
    }
  }
  // What the program made is there to be seen.
  for (const char* made : {"MAINT.UND", "MAINT.OLD", "USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK",
                           "RATIO.LOG"})
    EXPECT_TRUE(on_host.at("BBS").count(made)) << made;
  for (const auto& [directory, names] : on_host)
    if (directory.rfind("BBS/MAINT.OLD/", 0) == 0) {
      EXPECT_TRUE(std::regex_match(directory.substr(14), std::regex("^\\d{8}\\.\\d{3}$")));
      EXPECT_TRUE(names.count("VERSION.REC") && names.count("USERS.BAK")) << directory;
    }
#endif
}

}  // namespace
