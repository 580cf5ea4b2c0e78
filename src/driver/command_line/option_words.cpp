// Each option word read into the run settings, and the defaults after them;
// what the settings do to a user is left to policy.
#include "driver/command_line/option_words.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "bbsdata/byte_order.h"
#include "bbsdata/parse_decimal.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// True when the word begins with the keyword, letters compared without
/// regard to case. A word shorter than the keyword never matches.
bool starts_with_keyword(std::string_view word, std::string_view keyword) {
  if (word.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (lower(word[i]) != keyword[i]) return false;
  }
  return true;
}

/// The number that follows a keyword of `length` letters (0 when none does).
std::int16_t number_after(std::string_view word, std::size_t length) {
  return parse_decimal(word.substr(length));
}

/// The flag that follows a four-letter flag keyword: the set letter right
/// after it, then the flag number. Nothing when the set letter is not A to
/// D: the user record has only four flag sets, and a word naming a fifth
/// must not reach the assessment.
std::optional<FlagRef> flag_after(std::string_view word) {
  constexpr std::size_t SET_POS = 4;
  if (word.size() <= SET_POS) return std::nullopt;
  char letter = lower(word[SET_POS]);
  if (letter < 'a' || letter > 'd') return std::nullopt;
  FlagRef flag;
  flag.set = static_cast<std::int16_t>(letter - 'a');
  std::int16_t number = parse_decimal(word.substr(SET_POS + 1));
  flag.bit = wrap16(static_cast<std::int64_t>(number) - 1);
  return flag;
}

FlagSwitch switch_for(FlagRef flag) { return FlagSwitch{flag.set, flag_mask(flag)}; }

/// Applies one option word; a word that names no option changes nothing.
/// The keywords differ within their first two letters, so at most one of
/// them matches and the order of the tests only mirrors the option list.
void apply_word(RunSettings& s, std::string_view word) {
  if (starts_with_keyword(word, "log")) {
    s.log = true;
  } else if (starts_with_keyword(word, "ram")) {
    s.ram = number_after(word, 3);
  } else if (starts_with_keyword(word, "llow")) {
    s.llow = number_after(word, 4);
    s.levels_mode = true;
  } else if (starts_with_keyword(word, "lnor")) {
    s.lnor = number_after(word, 4);
    s.levels_mode = true;
  } else if (starts_with_keyword(word, "lvip")) {
    s.lvip = number_after(word, 4);
    s.levels_mode = true;
  } else if (starts_with_keyword(word, "kil")) {
    s.kil = number_after(word, 3);
  } else if (starts_with_keyword(word, "del")) {
    s.del = number_after(word, 3);
  } else if (starts_with_keyword(word, "fnor")) {
    if (auto flag = flag_after(word)) {
      s.fnor = switch_for(*flag);
      s.flags_mode = true;
    }
  } else if (starts_with_keyword(word, "flow")) {
    if (auto flag = flag_after(word)) {
      s.flow = switch_for(*flag);
      s.flags_mode = true;
    }
  } else if (starts_with_keyword(word, "fvip")) {
    if (auto flag = flag_after(word)) s.fvip = *flag;
  }
}

constexpr std::string_view KEYWORDS[] = {"log", "ram",  "llow", "lnor", "lvip",
                                         "kil", "del",  "fnor", "flow", "fvip"};

}  // namespace

bool names_an_option(std::string_view word) {
  for (std::string_view keyword : KEYWORDS)
    if (starts_with_keyword(word, keyword)) return true;
  return false;
}

std::string_view option_keyword(std::string_view word) {
  for (std::string_view keyword : KEYWORDS)
    if (starts_with_keyword(word, keyword)) return keyword;
  return std::string_view();
}

RunSettings parse_options(const std::vector<std::string>& words) {
  RunSettings settings;
  // From the last word back to the first, each option overwriting its
  // fields: the occurrence nearest the program name has the last say.
  for (auto it = words.rbegin(); it != words.rend(); ++it) apply_word(settings, *it);
  return settings;
}

void apply_defaults(RunSettings& settings) {
  if (settings.levels_mode) {
    if (settings.llow == 0) settings.llow = 15;
    if (settings.lnor == 0) settings.lnor = 20;
    if (settings.lvip == 0) settings.lvip = 50;
  }
  if (settings.ram == 0) settings.ram = 10;
  if (settings.del == 0) settings.del = 1000;
}

bool is_help_word(const std::string& word) {
  return word == "--help" || word == "-h" || word == "/?";
}
