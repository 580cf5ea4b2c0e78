// The least that each command of the program must do with the disk, as a
// plain program for the benchmark to set beside it: the same reads, writes,
// syncs and renames, with no work on the bytes.
//
//   floor read FILE...
//       reads each file to its end (the preview's floor)
//   floor write BYTES
//       writes BYTES bytes to standard output in blocks of 1 MiB, a pipe
//       there first made 1 MiB as the program makes it: what the preview's
//       lines alone cost the system, set beside the preview's floor
//   floor rewrite DIR IN... -- OUT:SIZE[:sync]... -- RECORD [-- STORE KEEP]
//       reads the inputs to their ends and, as it goes, writes SIZE bytes
//       of them to each OUT under OUT.FLR; syncs the outputs marked sync;
//       then the end of a swap (below), its renames each OUT.FLR to OUT
//       (the run's floor). With STORE, as a run keeps the version before
//       its own in MAINT.OLD: the first three OUTs that are there from
//       before (the user files) are read to their ends first; a folder
//       STORE/N (N one more than the highest there) is made with a record
//       of a few hundred bytes, written and synced; the other OUTs there
//       (the reports) are copied into it and synced; the three are renamed
//       into it first among the swap's renames; the folder and STORE are
//       synced; and after the swap the oldest folders past KEEP are
//       removed, file by file, and STORE synced (the nightly run's floor)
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
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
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

bool exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

// The numbered folders of the store, lowest first.
std::vector<long> folders_of(const std::string& store) {
  std::vector<long> numbers;
  DIR* d = ::opendir(store.c_str());
  if (d == nullptr) return numbers;
  while (const dirent* e = ::readdir(d))
    if (e->d_name[0] >= '0' && e->d_name[0] <= '9') numbers.push_back(std::atol(e->d_name));
  ::closedir(d);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void copy_synced(const std::string& from, const std::string& to) {
  const int in = open_in(from);
  const int out = create(to);
  for (std::size_t got; (got = read_block(in, from)) > 0;) write_all(out, block, got, to);
  sync_fd(out, to);
  ::close(out);
  ::close(in);
}

// What a run does with the store before its swap; gives the folder made
// and the user files to move into it, none when there were none.
std::string prepare_store(const std::string& store, const std::vector<Output>& outputs,
                          std::vector<std::string>* moving) {
  for (std::size_t i = 0; i < outputs.size() && i < 3; ++i)
    if (exists(outputs[i].name)) moving->push_back(outputs[i].name);
  if (moving->empty()) return std::string();
  for (const std::string& name : *moving) read_to_end(name);
  if (!exists(store) && ::mkdir(store.c_str(), 0755) != 0) die(store);
  const std::vector<long> numbers = folders_of(store);
  const std::string folder =
      store + "/" + std::to_string(numbers.empty() ? 1 : numbers.back() + 1);
  if (::mkdir(folder.c_str(), 0755) != 0) die(folder);
  write_small(folder + "/RECORD", 400);
  for (std::size_t i = 3; i < outputs.size(); ++i)
    if (exists(outputs[i].name)) copy_synced(outputs[i].name, folder + "/" + base_name(outputs[i].name));
  sync_directory(folder);
  sync_directory(store);
  return folder;
}

void remove_surplus(const std::string& store, std::size_t keep) {
  std::vector<long> numbers = folders_of(store);
  bool removed = false;
  for (std::size_t i = 0; i + keep < numbers.size(); ++i) {
    const std::string folder = store + "/" + std::to_string(numbers[i]);
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) die(folder);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : names)
      if (::unlink((folder + "/" + name).c_str()) != 0) die(folder + "/" + name);
    if (::rmdir(folder.c_str()) != 0) die(folder);
    removed = true;
  }
  if (removed) sync_directory(store);
}

int rewrite(const std::string& dir, const std::vector<std::string>& inputs,
            std::vector<Output>& outputs, const std::string& record, const std::string& store,
            std::size_t keep) {
  std::vector<std::string> moving;
  const std::string folder = store.empty() ? std::string() : prepare_store(store, outputs, &moving);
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
    for (const std::string& name : moving) rename_to(name, folder + "/" + base_name(name));
    for (const Output& out : outputs) rename_to(out.name + ".FLR", out.name);
    if (!folder.empty()) sync_directory(folder);
  });
  if (!store.empty()) remove_surplus(store, keep);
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
    std::fprintf(stderr, "usage: floor read|write|rewrite|swap ...\n");
    return 2;
  }
  const std::string what = argv[1];
  int at = 2;
  if (what == "read") {
    for (const std::string& name : group(argv, argc, at)) read_to_end(name);
    return 0;
  }
  if (what == "write" && argc == 3) {
    static char block[1024 * 1024];
    std::fill(block, block + sizeof block, 'x');
#ifdef F_SETPIPE_SZ
    (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(sizeof block));
#endif
    for (long long left = std::atoll(argv[2]); left > 0;) {
      const std::size_t size = left < static_cast<long long>(sizeof block) ? static_cast<std::size_t>(left) : sizeof block;
      write_all(STDOUT_FILENO, block, size, "standard output");
      left -= static_cast<long long>(size);
    }
    return 0;
  }
  if (what == "rewrite" && argc > 3) {
    const std::string dir = argv[at++];
    const std::vector<std::string> inputs = group(argv, argc, at);
    std::vector<Output> outputs;
    for (const std::string& word : group(argv, argc, at)) outputs.push_back(parse_output(word));
    const std::vector<std::string> record = group(argv, argc, at);
    const std::vector<std::string> store = group(argv, argc, at);
    if (record.size() != 1 || (!store.empty() && store.size() != 2)) return 2;
    return rewrite(dir, inputs, outputs, record[0], store.empty() ? std::string() : store[0],
                   store.empty() ? 0 : static_cast<std::size_t>(std::atol(store[1].c_str())));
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
