// Runs one command for the benchmark and tells what it took: the wall time,
// the processor time and the peak resident memory of the command alone.
//
//   measure pipe|null COMMAND [WORD...]
//
// With "pipe" the command's standard output is a pipe that this program
// reads and throws away, as cron reads a job's output; with "null" it is
// /dev/null. Prints one line: wall nanoseconds, user seconds, system
// seconds, peak resident KiB, exit status.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

long long now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "pipe") != 0 && std::strcmp(argv[1], "null") != 0)) {
    std::fprintf(stderr, "usage: measure pipe|null COMMAND [WORD...]\n");
    return 2;
  }
  const bool pipe_out = std::strcmp(argv[1], "pipe") == 0;
  int fds[2] = {-1, -1};
  if (pipe_out && ::pipe(fds) != 0) return 2;
  const long long start = now_ns();
  const pid_t child = ::fork();
  if (child < 0) return 2;
  if (child == 0) {
    const int out = pipe_out ? fds[1] : ::open("/dev/null", O_WRONLY);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) _exit(127);
    if (pipe_out) {
      ::close(fds[0]);
      ::close(fds[1]);
    }
    ::execv(argv[2], argv + 2);
    _exit(127);
  }
  if (pipe_out) {
    ::close(fds[1]);
    static char sink[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fds[0], sink, sizeof sink);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    ::close(fds[0]);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0)
    if (errno != EINTR) return 2;
  const long long stop = now_ns();
  std::printf("%lld %.3f %.3f %ld %d\n", stop - start, seconds(usage.ru_utime),
              seconds(usage.ru_stime), usage.ru_maxrss,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}
