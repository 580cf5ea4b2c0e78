// What callers and the sysop see of a run: the bulletins and RATIO.LOG on a
// fixed day, and the console listing on a real terminal.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>
#include <utility>
#include <vector>

#include "testing/user_records.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

// The classic bulletin of one bar row: Ram3 and one user with 21 calls and 5 messages.
void put_one_bar_row_bbs(const ScratchDir& dir) {
  TestUser u;
  u.name = "Jean Dupont";
  u.level = 30;
  u.calls = 21;
  u.messages = 5;
  u.last_call = "12-15-26";
  dir.put("USERS.BBS", user_record(u));
  dir.put("LASTREAD.BBS", random_bytes(400, 1));
  dir.put("COMBINED.BBS", random_bytes(200, 2));
  dir.put("CONFIG.BBS", config_file(""));
}

#ifndef _WIN32
// In a child process: the program with `words`, its clock at the tests'
// time, `env` added to the environment. Never returns.
[[noreturn]] void exec_program(const std::vector<std::string>& words,
                               const std::vector<std::string>& env) {
  for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv{const_cast<char*>(TALMERUNE_BINARY)};
  for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  std::string now = std::string("--now=") + TEST_TIME;
  argv.push_back(now.data());
  argv.push_back(nullptr);
  execv(TALMERUNE_BINARY, argv.data());
  _exit(127);
}

// Runs the program on a pseudo-terminal, as a sysop at a terminal would,
// and returns everything the terminal received.
std::string run_on_terminal(const fs::path& dir, const std::vector<std::string>& words,
                            const std::vector<std::string>& env) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    exec_program(words, env);
  }
  std::string seen;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has exited
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return seen;
}

// Runs the program with standard output and the error stream each into a
// pipe, as a sysop's `talmerune ... | less` would, and returns what came
// through them: standard output, then the error stream.
std::pair<std::string, std::string> run_into_pipes(const fs::path& dir,
                                                   const std::vector<std::string>& words,
                                                   const std::vector<std::string>& env) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {"no pipe", ""};
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    exec_program(words, env);
  }
  close(out[1]);
  close(err[1]);
  // Both pipes read as they fill, so that neither can hold the program up.
  std::string seen[2];
  pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  for (int open = 2; open > 0;) {
    if (poll(p, 2, 10000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (p[i].fd < 0 || p[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(p[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        seen[i].append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      close(p[i].fd);
      p[i].fd = -1;
      --open;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {seen[0], seen[1]};
}
#endif

}  // namespace

TEST(Bulletins, ClassicBulletinOfOneBarRowByteForByte) {
  ScratchDir dir;
  put_one_bar_row_bbs(dir);
  RunOutput r = run_program(dir.path(), {"Ram3"}, "2026-12-20 12:00:00");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rule(77, '\xc4');
  EXPECT_EQ(dir.get("talmer.asc"),
            "\r\n\xda" + rule + "\xbf" +
                "\r\n\xb3 \xaf TALMERUNE \xae  Users that Hate posting Messages ....Too Bad !! "
                "20/12/26     \xb3"
                "\r\n\xc3" + std::string(32, '\xc4') +
                "\xc2\xc4\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xc4"
                "\xc2\xc4\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xc4"
                "\xc2\xc4\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xc4\xb4"
                "\r\n\xb3                                "
                "\xb3....1....2....3....4....5....6....7....8....\xb3"
                "\r\n\xb3 Jean Dupont                    "
                "\xb3\xb0\xb0\xb0\xb0\xb3\xb0\xb0\xb0\xb0\xb3\xb0\xb0\xb0\xb0\xba\xdb\xdb\xdb\xdb"
                "\xb3\xdb   \xb3    \xb3    \xb3    \xb3    \xb3"
                "\r\n\xc3" + std::string(32, '\xc4') +
                "\xc1\xc4\xc4\xc4\xc4\xc1\xc4\xc4\xc4\xc4\xc1\xc4\xc4\xc4\xc4"
                "\xc1\xc4\xc4\xc4\xc4\xc1\xc4\xc4\xc4\xc4\xc1\xc4\xc4\xc4\xc4"
                "\xc1\xc4\xc4\xc4\xc4\xc1\xc4\xc4\xc4\xc4\xc1\xc4\xc4\xc4\xc4\xb4"
                "\r\n\xb3 \xdb\xb2\xb1\xb0\xaf TALMERUNE \xae\xb0\xb1\xb2\xdb   vers.: 1.21E - July "
                "1990    \xdb\xb2\xb1\xb0 "
                "             "  // 13 blanks between the banner and its closing part
                " \xb0\xb1\xb2\xdb \xb3"
                "\r\n\xc0" + rule + "\xd9" +
                "\r\n                          Press [ Enter ] to continue\x01");
  // The ANS bulletin draws the same row in colour.
  EXPECT_NE(dir.get("talmer.ans")
                .find("\r\n\x1b[35m\xb3 \x1b[36mJean Dupont                    "
                      "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0"
                      "\x1b[35m\xb3\x1b[32m\xb0\xb0\xb0\xb0\x1b[31m\xba\x1b[32m\xdb\xdb\xdb\xdb"
                      "\x1b[35m\xb3\x1b[32m\xdb   \x1b[35m\xb3    \x1b[35m\xb3    \x1b[35m\xb3"
                      "    \x1b[35m\xb3    \x1b[35m\xb3"),
            std::string::npos);
}

TEST(Bulletins, RunWithoutLogLeavesAnExistingLogUntouched) {
  ScratchDir dir;
  put_one_bar_row_bbs(dir);
  dir.put("RATIO.LOG", "the log of an earlier run");
  RunOutput r = run_program(dir.path(), {"Ram3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.get("RATIO.LOG"), "the log of an earlier run");
}

TEST(Terminal, ListingInAlternatingColoursWithUnicodeBoxCharacters) {
  POSIX_ONLY("a pseudo-terminal (forkpty); wine gives a test no console window");
#ifndef _WIN32
  ScratchDir dir;
  std::string users;
  for (const char* name : {"Ren\x82 Gagnon", "Jos\x82 N\xa4\x81nez", "Third Caller"}) {
    TestUser u;
    u.name = name;
    u.last_call = "12-15-26";
    users += user_record(u);
  }
  dir.put("USERS.BBS", users);
  dir.put("LASTREAD.BBS", random_bytes(1200, 1));
  dir.put("COMBINED.BBS", random_bytes(600, 2));
  dir.put("CONFIG.BBS", config_file(""));

  std::string seen = run_on_terminal(dir.path(), {"Ram3"}, {"LC_ALL=C.UTF-8", "TERM=xterm"});
  EXPECT_EQ(seen.rfind("\x1b[2J\x1b[H", 0), 0u) << seen;
  std::size_t first = seen.find("\x1b[36m  > User : Ren\xc3\xa9 Gagnon");
  std::size_t second = seen.find("\x1b[32m  > User : Jos\xc3\xa9 N\xc3\xb1\xc3\xbcnez");
  std::size_t third = seen.find("\x1b[36m  > User : Third Caller");
  EXPECT_NE(first, std::string::npos) << seen;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(third, std::string::npos);
  EXPECT_NE(seen.find("comments\x1b[0;97;44m\xe2\x94\x80\xe2\x94\x80\xe2\x94\xbc\xe2\x94\x80"
                      "\xe2\x94\x80"),
            std::string::npos)
      << seen;
  EXPECT_NE(seen.find("\x1b[0m"), std::string::npos);
  EXPECT_EQ(dir.get("USERS.BAK"), users);

  // NO_COLOR keeps the terminal's own colours.
  std::string plain = run_on_terminal(dir.path(), {"Ram3"},
                                      {"LC_ALL=C.UTF-8", "TERM=xterm", "NO_COLOR=1"});
  EXPECT_EQ(plain.find("\x1b[3"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("\x1b[0;97"), std::string::npos);
  EXPECT_NE(plain.find("  > User : Ren\xc3\xa9 Gagnon"), std::string::npos);
#endif
}

// Piped into a file or a pager, the listing reads as the sysop's locale
// reads text: UTF-8 under a UTF-8 locale (the accented names, the end
// screen's box characters), the BBS's own bytes under the C locale; on
// the error stream too. A pipe never gets a colour or a screen clearing,
// whatever the terminal the sysop's session runs in.
TEST(Terminal, PipedListingFollowsTheLocaleWithoutEscapes) {
  POSIX_ONLY("the locale decides the bytes (on Windows the console's code page does: the "
             "comparison with the Linux build's output is that build's test)");
#ifndef _WIN32
  struct Case {
    const char* locale;
    const char* name;       // the first listing line's name
    const char* ornament;   // the end screen's, after "comments"
    const char* ignored;    // the warning for the word "Caf\x82"
  } cases[] = {
      {"LC_ALL=C.UTF-8", "Ren\xc3\xa9 Gagnon",
       "\xe2\x94\x80\xe2\x94\x80\xe2\x94\xbc\xe2\x94\x80\xe2\x94\x80",
       "\nIgnored: \"Caf\xc3\xa9\" is no option word (see talmerune --help).\n"},
      {"LC_ALL=C", "Ren\x82 Gagnon", "\xc4\xc4\xc5\xc4\xc4",
       "\nIgnored: \"Caf\x82\" is no option word (see talmerune --help).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ScratchDir dir;
    TestUser u;
    u.name = "Ren\x82 Gagnon";
    u.last_call = "12-15-26";
    put_one_user_bbs(dir, u);
    const auto [out, err] =
        run_into_pipes(dir.path(), {"Ram3", "Caf\x82"}, {c.locale, "TERM=xterm"});
    // The name's 11 characters filled to 30 columns, whatever its bytes.
    EXPECT_NE(out.find(std::string("\n  > User : ") + c.name + std::string(19, ' ') +
                       " - Niveau :    20 - Ratio :    2.00\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(std::string("comments") + c.ornament + "\n\n"), std::string::npos) << out;
    EXPECT_EQ(err, c.ignored);
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_EQ(dir.get("USERS.BAK"), user_record(u));
  }
#endif
}
