// MAINT.JNL from any bytes at all (a DOS program writes the BBS directory
// too): reading never fails but by refusing, with a reason; what is read
// names only the program's own names, and is written back to bytes that
// read back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/swap/journal_paths.h"
#include "driver/swap/swap_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  std::vector<JournalPathLine> paths;
  const auto journal = parse_journal(bytes, &why, &paths);
  if (!journal) {
    if (why.empty()) __builtin_trap();
    return 0;
  }
  for (const JournalPathLine& path : paths)
    if (!journal_path_problem(path.path, false).empty() || path.line < 2) __builtin_trap();
  for (const JournalVersion& v : journal->versions)
    for (const std::string* p : {&v.start, &v.end})
      if (!p->empty() && !journal_path_problem(*p, true).empty()) __builtin_trap();
  const std::string again = format_journal(*journal);
  const auto back = parse_journal(again, &why);
  if (!back || !(*back == *journal)) __builtin_trap();
  return 0;
}
