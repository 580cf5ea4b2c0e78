// DOS names on the host: compared ignoring case, the one entry of a name
// found, a new name written in its model's case, clashes listed.
#include "driver/bbs_directory/dos_names.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// Compares, respells and reports file names by ASCII letter ranges alone, so bytes from 0x80 up
// pass through unchanged whatever the locale. find_dos_name gathers its matches with
// same_dos_name, and clash_message wraps the text of clash_listing in the sysop's paragraph. No
// state is kept between calls.
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool same_dos_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (to_upper(a[i]) != to_upper(b[i])) return false;
  return true;
}

NameLookup find_dos_name(const std::vector<std::string>& entries, std::string_view name) {
  std::vector<std::string> matches;
  // The search goes on after a match, since stopping at the first would hide a clash.
  for (const std::string& entry : entries)
    if (same_dos_name(entry, name)) matches.push_back(entry);

  NameLookup lookup;
  if (matches.size() == 1) {
    lookup.found = std::move(matches.front());
  } else if (matches.size() > 1) {
    // Sorting keeps the message the same whatever order the directory was listed in.
    std::sort(matches.begin(), matches.end());
    lookup.clashes = std::move(matches);
  }
  return lookup;
}

std::string follow_case(std::string_view model, std::string_view name) {
  std::string out(name);
  // Until the model shows a letter, the DOS way: upper case.
  bool lower = false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i < model.size()) {
      if (is_lower(model[i]))
        lower = true;
      else if (is_upper(model[i]))
        lower = false;
    }
    // `lower` lasts until the model's next letter, even past its end. With model "Users.Bbs",
    // "MAINT.TMP" becomes "Maint.Tmp": 's' lowers from the second letter, '.' changes nothing, and
    // 'B' raises the 'T' at index 6.
    out[i] = lower ? to_lower(out[i]) : to_upper(out[i]);
  }
  return out;
}

std::string clash_listing(const std::vector<std::string>& clashes) {
  std::string text = clashes.size() == 2 ? "twice" : std::to_string(clashes.size()) + " times";
  text += ", as ";
  for (std::size_t i = 0; i < clashes.size(); ++i) {
    // Only the last name gets " and ": three give "A, B and C", two give "A and B".
    if (i != 0) text += i + 1 == clashes.size() ? " and " : ", ";
    text += clashes[i];
  }
  return text;
}

std::string clash_message(std::string_view what, const std::vector<std::string>& clashes) {
  std::string text = "\n";
  text += what;
  text += " is here ";
  text += clash_listing(clashes);
  text += ": DOS cannot tell them apart, so the run cannot know which the BBS uses. Keep one (move ";
  text += clashes.size() == 2 ? "the other" : "the others";
  text += " away) and run again.\n";
  return text;
}
