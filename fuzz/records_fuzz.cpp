// The two records the program reads back from the BBS directory, MAINT.UND
// and a stored version's VERSION.REC, from any bytes at all (a sysop's
// editor, a damaged disk): reading never fails but by refusing, and what
// is read is written back to the bytes it was read from (VERSION.REC), or
// to bytes that read back the same (MAINT.UND, which takes either case of
// hexadecimal digits).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbsdata/undo_record.h"
#include "bbsdata/version_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  if (const auto version = parse_version_record(bytes, &why)) {
    if (format_version_record(*version) != bytes) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();
  }
  why.clear();
  if (const auto undo = parse_undo_record(bytes, &why)) {
    const auto again = parse_undo_record(format_undo_record(*undo), nullptr);
    if (!again || !(*again == *undo)) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();
  }
  return 0;
}
