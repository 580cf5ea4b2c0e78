// Running part of a test in a child process of its own: for what changes
// the whole process (closed standard streams, a file size limit, another
// user's identity, a lock held by another process) or may block.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

/// Runs `body` in a child process and gives back what it reported. The
/// child's alarm ends it should a call block: a call that must never wait
/// then fails the test ("blocked") instead of holding it up for good.
inline std::string in_child(const std::function<std::string()>& body) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(report[0]);
    ::alarm(5);
    const std::string seen = body();
    (void)!::write(report[1], seen.data(), seen.size());
    _exit(0);
  }
  ::close(report[1]);
  std::string seen;
  char buffer[256];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
    seen.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return "lost the child";
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "blocked";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "child ended " + std::to_string(status);
  return seen;
}
