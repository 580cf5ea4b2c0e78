// The least that each command of the program must do with the disk, as a
// plain program for the benchmark to set beside it: the same reads, writes,
// syncs and renames, with no work on the bytes.
//
//   floor read FILE...
//       reads each file to its end (the preview's floor)
//   floor rewrite DIR IN... -- OUT:SIZE[:sync]... -- RECORD
//       reads the inputs to their ends and, as it goes, writes SIZE bytes
//       of them to each OUT under OUT.FLR; syncs the outputs marked sync;
//       then the end of a swap (below), its renames each OUT.FLR to OUT
//       (the run's floor)
//   floor swap DIR A B... -- CHECK... -- RECORD
//       reads every CHECK file to its end, then the end of a swap, its
//       renames each name A swapped with the name B after it through a
//       third name (three renames) (the undo's floor)
//
// The end of a swap, as the program makes it: RECORD (a few hundred bytes)
// written and synced under RECORD.FLR; a journal of the renames written and
// synced under FLOOR.JN$ and renamed to FLOOR.JNL; DIR synced; the renames,
// and RECORD.FLR renamed to RECORD; DIR synced; the journal removed; DIR
// synced.
//
// Plain POSIX; nothing of the program's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t BLOCK = 256 * 1024;
char block[BLOCK];

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

int open_in(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) die(name);
  return fd;
}

int create(const std::string& name) {
  (void)::unlink(name.c_str());
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) die(name);
  return fd;
}

// Reads up to a block; 0 at the end.
std::size_t read_block(int fd, const std::string& name) {
  for (;;) {
    const ssize_t n = ::read(fd, block, BLOCK);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) die(name);
  }
}

void write_all(int fd, const char* p, std::size_t n, const std::string& name) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      die(name);
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void read_to_end(const std::string& name) {
  const int fd = open_in(name);
  while (read_block(fd, name) > 0) {
  }
  ::close(fd);
}

void sync_fd(int fd, const std::string& name) {
  if (::fsync(fd) != 0) die("fsync " + name);
}

void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) die(dir);
  sync_fd(fd, dir);
  ::close(fd);
}

void rename_to(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) die("rename " + from);
}

// A small file written and synced, as the program writes its record and its
// journal.
void write_small(const std::string& name, std::size_t size) {
  const int fd = create(name);
  std::memset(block, 'r', size);
  write_all(fd, block, size, name);
  sync_fd(fd, name);
  ::close(fd);
}

// The end of a swap (see the top of this file), `renames` in the middle.
template <typename Renames>
void finish_swap(const std::string& dir, const std::string& record, Renames renames) {
  write_small(record + ".FLR", 600);
  write_small(dir + "/FLOOR.JN$", 1000);
  rename_to(dir + "/FLOOR.JN$", dir + "/FLOOR.JNL");
  sync_directory(dir);
  renames();
  rename_to(record + ".FLR", record);
  sync_directory(dir);
  if (::unlink((dir + "/FLOOR.JNL").c_str()) != 0) die("unlink FLOOR.JNL");
  sync_directory(dir);
}

struct Output {
  std::string name;
  std::uint64_t size = 0;
  bool sync = false;
  int fd = -1;
  std::uint64_t written = 0;
};

Output parse_output(const std::string& word) {
  Output out;
  const std::size_t colon = word.find(':');
  if (colon == std::string::npos) {
    std::fprintf(stderr, "floor: %s: want NAME:SIZE[:sync]\n", word.c_str());
    std::exit(2);
  }
  out.name = word.substr(0, colon);
  out.size = std::strtoull(word.c_str() + colon + 1, nullptr, 10);
  out.sync = word.size() > 5 && word.compare(word.size() - 5, 5, ":sync") == 0;
  return out;
}

// The words of argv from `at` up to the next "--" (or the end).
std::vector<std::string> group(char** argv, int argc, int& at) {
  std::vector<std::string> words;
  while (at < argc && std::strcmp(argv[at], "--") != 0) words.emplace_back(argv[at++]);
  if (at < argc) ++at;
  return words;
}

int rewrite(const std::string& dir, const std::vector<std::string>& inputs,
            std::vector<Output>& outputs, const std::string& record) {
  for (Output& out : outputs) out.fd = create(out.name + ".FLR");
  // Each block read goes to the outputs that still want bytes, in turn: as
  // the program does, which writes as it reads.
  std::size_t next = 0;
  for (const std::string& name : inputs) {
    const int fd = open_in(name);
    for (std::size_t got; (got = read_block(fd, name)) > 0;) {
      std::size_t at = 0;
      while (at < got && next < outputs.size()) {
        Output& out = outputs[next];
        std::size_t n = got - at;
        if (n > out.size - out.written) n = static_cast<std::size_t>(out.size - out.written);
        write_all(out.fd, block + at, n, out.name);
        out.written += n;
        at += n;
        if (out.written == out.size) ++next;
      }
    }
    ::close(fd);
  }
  // Outputs larger than the inputs (none, in practice) are filled up.
  for (; next < outputs.size(); ++next) {
    Output& out = outputs[next];
    for (; out.written < out.size;) {
      std::size_t n = BLOCK;
      if (n > out.size - out.written) n = static_cast<std::size_t>(out.size - out.written);
      write_all(out.fd, block, n, out.name);
      out.written += n;
    }
  }
  for (Output& out : outputs) {
    if (out.sync) sync_fd(out.fd, out.name);
    ::close(out.fd);
  }
  finish_swap(dir, record, [&] {
    for (const Output& out : outputs) rename_to(out.name + ".FLR", out.name);
  });
  return 0;
}

int swap(const std::string& dir, const std::vector<std::string>& pairs,
         const std::vector<std::string>& checked, const std::string& record) {
  for (const std::string& name : checked) read_to_end(name);
  finish_swap(dir, record, [&] {
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
      const std::string temp = dir + "/FLOOR.TMP";
      rename_to(pairs[i], temp);
      rename_to(pairs[i + 1], pairs[i]);
      rename_to(temp, pairs[i + 1]);
    }
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: floor read|rewrite|swap ...\n");
    return 2;
  }
  const std::string what = argv[1];
  int at = 2;
  if (what == "read") {
    for (const std::string& name : group(argv, argc, at)) read_to_end(name);
    return 0;
  }
  if (what == "rewrite" && argc > 3) {
    const std::string dir = argv[at++];
    const std::vector<std::string> inputs = group(argv, argc, at);
    std::vector<Output> outputs;
    for (const std::string& word : group(argv, argc, at)) outputs.push_back(parse_output(word));
    const std::vector<std::string> record = group(argv, argc, at);
    if (record.size() != 1) return 2;
    return rewrite(dir, inputs, outputs, record[0]);
  }
  if (what == "swap" && argc > 3) {
    const std::string dir = argv[at++];
    const std::vector<std::string> pairs = group(argv, argc, at);
    const std::vector<std::string> checked = group(argv, argc, at);
    const std::vector<std::string> record = group(argv, argc, at);
    if (record.size() != 1) return 2;
    return swap(dir, pairs, checked, record[0]);
  }
  std::fprintf(stderr, "floor: unknown command %s\n", what.c_str());
  return 2;
}
