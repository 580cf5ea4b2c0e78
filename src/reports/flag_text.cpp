// The text naming the flags a user had turned on and off.
#include "reports/flag_text.h"

namespace {

// Appends every flag set in `changed`, in set then flag order, each named
// and followed by `state`.
template <typename Out>
void append_named(Out& out, std::size_t start, const std::uint8_t changed[4],
                  std::string_view state) {
  for (int set = 0; set < 4; ++set) {
    if (changed[set] == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if ((changed[set] & (1u << bit)) == 0) continue;
      if (out.size() > start) out += ", ";
      const char name[2] = {static_cast<char>('A' + set), static_cast<char>('1' + bit)};
      out += std::string_view(name, 2);
      out += state;
    }
  }
}

template <typename Out>
void flag_changes_to(Out& out, const std::uint8_t before[4], const std::uint8_t after[4]) {
  std::uint8_t turned_on[4];
  std::uint8_t turned_off[4];
  for (int set = 0; set < 4; ++set) {
    turned_on[set] = static_cast<std::uint8_t>(after[set] & ~before[set]);
    turned_off[set] = static_cast<std::uint8_t>(before[set] & ~after[set]);
  }
  const std::size_t start = out.size();
  append_named(out, start, turned_on, " on");
  append_named(out, start, turned_off, " off");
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
