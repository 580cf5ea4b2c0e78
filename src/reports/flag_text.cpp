// The text naming the flags a user had turned on and off.
#include "reports/flag_text.h"

#include <bit>
#include <cstring>
#include <string_view>

namespace {

// The four flag bytes as one number, set A in the lowest byte: flag n of
// set s is bit 8 * s + n - 1, so the bits from the lowest up are the flags
// in set then flag order.
std::uint32_t all_flags(const std::uint8_t flags[4]) {
  return static_cast<std::uint32_t>(flags[0]) | static_cast<std::uint32_t>(flags[1]) << 8 |
         static_cast<std::uint32_t>(flags[2]) << 16 | static_cast<std::uint32_t>(flags[3]) << 24;
}

// Puts every flag set in `changed` at `at`, in set then flag order, each
// named, followed by `state` and, after the first of the whole text, led by
// ", "; returns the end of what it put there.
char* put_named(char* at, const char* start, std::uint32_t changed, std::string_view state) {
  for (; changed != 0; changed &= changed - 1) {
    const int bit = std::countr_zero(changed);
    if (at != start) {
      *at++ = ',';
      *at++ = ' ';
    }
    *at++ = static_cast<char>('A' + bit / 8);
    *at++ = static_cast<char>('1' + bit % 8);
    std::memcpy(at, state.data(), state.size());
    at += state.size();
  }
  return at;
}

template <typename Out>
void flag_changes_to(Out& out, const std::uint8_t before[4], const std::uint8_t after[4]) {
  // Put together in place, then appended at once.
  char text[FLAG_CHANGES_MAX_SIZE];
  const char* const end = put_flag_changes(text, before, after);
  out.append(std::string_view(text, static_cast<std::size_t>(end - text)));
}

}  // namespace

void append_flag_changes(std::string& out, const std::uint8_t before[4],
                         const std::uint8_t after[4]) {
  flag_changes_to(out, before, after);
}

void append_flag_changes(TextLine& out, const std::uint8_t before[4],
                         const std::uint8_t after[4]) {
  flag_changes_to(out, before, after);
}

std::string flag_changes(const std::uint8_t before[4], const std::uint8_t after[4]) {
  std::string text;
  append_flag_changes(text, before, after);
  return text;
}

char* put_flag_changes(char* at, const std::uint8_t before[4], const std::uint8_t after[4]) {
  return put_flag_changes(at, all_flags(before), all_flags(after));
}

char* put_flag_changes(char* at, std::uint32_t old_flags, std::uint32_t new_flags) {
  char* const start = at;
  at = put_named(at, start, new_flags & ~old_flags, " on");
  return put_named(at, start, old_flags & ~new_flags, " off");
}

std::string flag_name(std::int16_t set, int bit) {
  std::string text(1, static_cast<char>('A' + set));
  return text + std::to_string(bit + 1);
}

bool names_a_flag(const FlagRef& flag) { return flag.bit >= 0 && flag.bit <= 7; }
