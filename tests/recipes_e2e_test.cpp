// The recipes of the README, the manual and contrib/ tried as they are
// written: the crontab line, the manual's wrapper script, the systemd
// service's command and the heal before the emulator starts, each run by
// /bin/sh under cron's bare environment in a scratch BBS whose CONFIG.BBS
// names C:\BBS\BULL\. Only the paths are put in: the scratch directory for
// /srv/dos/c, the built program (its clock stood by --now) for the
// installed one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/user_records.h"

using namespace e2e;

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class Recipes : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bbs() / "BULL");
    TestUser u;
    u.name = "Recipe Reader";
    u.level = 30;
    u.calls = 21;
    u.messages = 5;
    u.last_call = "12-15-26";
    write_file(bbs() / "USERS.BBS", user_record(u));
    write_file(bbs() / "LASTREAD.BBS", random_bytes(400, 1));
    write_file(bbs() / "COMBINED.BBS", random_bytes(200, 2));
    write_file(bbs() / "CONFIG.BBS", config_file("C:\\BBS\\BULL\\"));
  }

  fs::path bbs() const { return drive.path() / "BBS"; }

  /// `text` with the paths of this machine put in.
  std::string localised(const std::string& text) const {
    const std::string program = std::string(TALMERUNE_BINARY) + " --now=2026-12-20T04:30";
    std::string out = replaced(text, "/usr/local/bin/talmerune", program);
    out = replaced(out, "/usr/bin/talmerune", program);
    return replaced(out, "/srv/dos/c", drive.path().string());
  }

  /// Runs `script` with /bin/sh in cron's environment, from the home
  /// directory, as cron does.
  RunOutput shell(const std::string& script) {
    write_file(scratch / "script", script);
    const std::string command = "cd " + scratch.path().string() +
                                " && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TZ=UTC HOME=" +
                                scratch.path().string() + " /bin/sh script >out 2>err";
    const int status = std::system(command.c_str());
    RunOutput r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = scratch.get("out");
    r.err = scratch.get("err");
    return r;
  }

  /// A CONFIG.BBS that names a drive no --drive maps: the night fails.
  void break_the_drive() { write_file(bbs() / "CONFIG.BBS", config_file("D:\\BBS\\BULL\\")); }

  std::string maint_log() const { return read_file(bbs() / "maint.log"); }

  ScratchDir drive;
  ScratchDir scratch;
};

std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

/// The text of `name` in the source tree.
std::string source(const char* name) {
  return read_file(fs::path(TALMERUNE_SOURCE_DIR) / name);
}

/// The first line of `text` that begins with `start`, without its end.
std::string line_starting(const std::string& text, const std::string& start) {
  const std::size_t at = text.find("\n" + start);
  if (at == std::string::npos) return std::string();
  const std::size_t end = text.find('\n', at + 1);
  return text.substr(at + 1, end - at - 1);
}

TEST_F(Recipes, TheReadmesCrontabLineLogsOneLineAndMailsOnlyTrouble) {
  std::string entry = line_starting(source("README.md"), "    30 4 * * * ");
  ASSERT_FALSE(entry.empty());
  const std::string command = localised(entry.substr(std::string("    30 4 * * * ").size()));
  RunOutput r = shell(command + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // cron mails nothing
  EXPECT_EQ(lines(maint_log()), 1u) << maint_log();
  EXPECT_NE(maint_log().find("; exit 0\n"), std::string::npos) << maint_log();

  break_the_drive();
  r = shell(command + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("add --drive D=DIR"), std::string::npos) << r.err;  // mailed
  EXPECT_EQ(lines(maint_log()), 1u);
}

TEST_F(Recipes, TheManualsWrapperScriptReportsAFailureOnTheErrorStream) {
  // The example between ".EX" and ".EE" that begins with "#!/bin/sh", as
  // the manual's reader sees it: roff's \- a minus, \e a backslash.
  const std::string page = source("talmerune.1.in");
  const std::size_t start = page.find(".EX\n#!/bin/sh\n");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = page.find(".EE\n", start);
  std::string script = page.substr(start + 4, end - start - 4);
  script = replaced(replaced(script, "\\-", "-"), "\\e", "\\");
  script = localised(script);
  RunOutput r = shell(script);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines(maint_log()), 1u);

  break_the_drive();
  r = shell(script);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("add --drive D=DIR"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("talmerune: exit status 1 in " + bbs().string()), std::string::npos)
      << r.err;
}

TEST_F(Recipes, TheSystemdServicesCommandWritesOnlyTheSummaryLine) {
  const std::string unit = source("contrib/systemd/talmerune-nightly.service");
  const std::string exec = line_starting(unit, "ExecStart=");
  const std::string directory = line_starting(unit, "WorkingDirectory=");
  const std::string output = line_starting(unit, "StandardOutput=append:");
  ASSERT_FALSE(exec.empty() || directory.empty() || output.empty());
  // systemd runs the command in the unit's directory with its standard
  // output appended to the file the unit names.
  const RunOutput r =
      shell("cd " + localised(directory.substr(17)) + " && exec " + localised(exec.substr(10)) +
            " >>" + localised(output.substr(22)) + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines(maint_log()), 1u) << maint_log();
}

TEST_F(Recipes, TheHealBeforeTheBbsStartsDoesNothingWhenNothingIsCut) {
  const std::string pre =
      line_starting(source("contrib/systemd/heal-before-bbs.conf"), "ExecStartPre=");
  const std::string start_line =
      line_starting(source("README.md"), "    /usr/local/bin/talmerune -C /srv/dos/c/BBS --go-back");
  ASSERT_FALSE(pre.empty() || start_line.empty());
  const auto before = snapshot(drive.path());
  for (const std::string& script :
       {localised(pre.substr(13)) + "\n", localised(start_line) + "\necho emulator starts\n"}) {
    SCOPED_TRACE(script);
    const RunOutput r = shell(script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, script.find("emulator") != std::string::npos ? "emulator starts\n" : "");
  }
  EXPECT_EQ(snapshot(drive.path()), before);
}

}  // namespace
