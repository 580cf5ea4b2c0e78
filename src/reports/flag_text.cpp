// The text naming the flags a user had turned on and off.
#include "reports/flag_text.h"

#include <bit>
#include <cstring>
#include <string_view>

namespace {

// Puts every flag set in `changed` at `at`, in set then flag order, each
// named, followed by `state` and, after the first of the whole text, led by
// ", "; returns the end of what it put there.
char* put_named(char* at, const char* start, const std::uint8_t changed[4],
                std::string_view state) {
  for (int set = 0; set < 4; ++set) {
    for (unsigned bits = changed[set]; bits != 0; bits &= bits - 1) {
      if (at != start) {
        *at++ = ',';
        *at++ = ' ';
      }
      *at++ = static_cast<char>('A' + set);
      *at++ = static_cast<char>('1' + std::countr_zero(bits));
      std::memcpy(at, state.data(), state.size());
      at += state.size();
    }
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
  std::uint8_t turned_on[4];
  std::uint8_t turned_off[4];
  for (int set = 0; set < 4; ++set) {
    turned_on[set] = static_cast<std::uint8_t>(after[set] & ~before[set]);
    turned_off[set] = static_cast<std::uint8_t>(before[set] & ~after[set]);
  }
  char* const start = at;
  at = put_named(at, start, turned_on, " on");
  return put_named(at, start, turned_off, " off");
}
