// The warnings about option words whose value is not what their keyword
// takes, and about keywords given twice.
#include "driver/command_line/settings_warnings.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "bbsdata/parse_decimal.h"
#include "driver/command_line/option_words.h"
#include "platform/shown_text.h"

namespace {

struct Keyword {
  const char* word;  // as the option words take it, in lower case
  const char* name;  // as the messages spell it
  enum Kind { none, number, flag } kind;
};

constexpr Keyword KEYWORDS[] = {
    {"log", "Log", Keyword::none},     {"ram", "Ram", Keyword::number},
    {"llow", "Llow", Keyword::number}, {"lnor", "Lnor", Keyword::number},
    {"lvip", "Lvip", Keyword::number}, {"kil", "Kil", Keyword::number},
    {"del", "Del", Keyword::number},   {"fnor", "Fnor", Keyword::flag},
    {"flow", "Flow", Keyword::flag},   {"fvip", "Fvip", Keyword::flag},
};

const Keyword* keyword_of(std::string_view word) {
  const std::string_view found = option_keyword(word);
  for (const Keyword& k : KEYWORDS)
    if (found == k.word) return &k;
  return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string shown(std::string_view text) {
  std::string out;
  append_shown(out, text, false);
  return out;
}

std::string number(long long value) { return std::to_string(value); }

/// The set index of a flag word's set letter, or nothing.
std::optional<int> set_letter(std::string_view word) {
  if (word.size() <= 4) return std::nullopt;
  const char c = word[4];
  if (c >= 'a' && c <= 'd') return c - 'a';
  if (c >= 'A' && c <= 'D') return c - 'A';
  return std::nullopt;
}

/// A flag word is read only with a set letter; every other word of a
/// keyword is read.
bool is_read(const Keyword& k, std::string_view word) {
  return k.kind != Keyword::flag || set_letter(word).has_value();
}

std::string flag_name(int set, int bit) {
  return std::string(1, static_cast<char>('A' + set)) + number(bit + 1);
}

std::string mask_flag(const FlagSwitch& flag) {
  for (int bit = 0; bit < 8; ++bit)
    if (flag.mask == (1u << bit)) return flag_name(flag.set, bit);
  return std::string();
}

/// What the run takes for flag keyword `k`, from the settings in effect;
/// `read_any` when some word of the keyword is read.
std::string effect(const Keyword& k, const RunSettings& s, bool read_any) {
  const std::string_view w = k.word;
  if (w == "fvip") {
    if (s.fvip.bit < 0 || s.fvip.bit > 7) return "nobody is exempt";
    return "the exemption flag is " + flag_name(s.fvip.set, s.fvip.bit) +
           (read_any ? "" : ", the default");
  }
  const std::string flag = mask_flag(w == "fnor" ? s.fnor : s.flow);
  return std::string(k.name) + (flag.empty() ? " switches no flag" : " switches flag " + flag);
}

/// What the run takes for number keyword `k`, from the settings in
/// effect; `read_value` is what the deciding word reads, so a value that
/// differs is a default.
std::string number_effect(const Keyword& k, const RunSettings& s, std::int16_t read_value) {
  const std::string_view w = k.word;
  std::int16_t v = 0;
  if (w == "ram") v = s.ram;
  if (w == "llow") v = s.llow;
  if (w == "lnor") v = s.lnor;
  if (w == "lvip") v = s.lvip;
  if (w == "kil") v = s.kil;
  if (w == "del") v = s.del;
  if (w == "kil" && v == 0) return "Kil is 0: no user is deleted for a low level";
  return std::string(k.name) + " is " + number(v) + (v != read_value ? ", the default" : "");
}

/// The warning for the word of a number keyword that decides, if it needs
/// one.
std::string number_warning(const Keyword& k, std::string_view word, const RunSettings& s) {
  const std::size_t length = std::string_view(k.word).size();
  const std::string_view value = word.substr(length);
  const std::int16_t read = parse_decimal(value);
  const std::string head = "\n" + shown(word) + ": ";
  std::size_t digits = 0;
  while (digits < value.size() && is_digit(value[digits])) ++digits;
  if (digits == 0) {
    // A sign or a blank may still come before digits.
    std::size_t at = 0;
    while (at < value.size() && !is_digit(value[at]) &&
           (value[at] == '+' || value[at] == '-' || value[at] == ' ' || value[at] == '\t'))
      ++at;
    if (at == value.size() || !is_digit(value[at]))
      return head + k.name + " reads no number here, so " + number_effect(k, s, read) + ".";
    return head + k.name + " takes digits only; it reads " + number(read) + " here, so " +
           number_effect(k, s, read) + ".";
  }
  if (digits < value.size())
    return head + k.name + " reads " + number(read) + " and not the rest (" +
           shown(value.substr(digits)) + "), so " + number_effect(k, s, read) + ".";
  // The digits alone: too many for the field, or a 0 that takes the default.
  std::uint64_t exact = 0;
  bool big = false;
  for (char c : value) {
    exact = exact * 10 + static_cast<std::uint64_t>(c - '0');
    if (exact > 32767) big = true;
  }
  if (big)
    return head + shown(value) + " is more than " + k.name +
           " can hold (32767 at most) and wraps around, so " + number_effect(k, s, read) + ".";
  if (std::string effect = number_effect(k, s, read); read == 0 && effect.ends_with(", the default"))
    return head + "0 stands for the default, so " +
           effect.substr(0, effect.size() - std::string_view(", the default").size()) + ".";
  return std::string();
}

/// The warning for a flag word, read or not, if it needs one.
std::string flag_warning(const Keyword& k, std::string_view word, const RunSettings& s,
                         const std::string* read_word) {
  const bool read_any = read_word != nullptr;
  const std::string head = "\n" + shown(word) + ": ";
  if (!set_letter(word)) {
    const std::string why =
        word.size() <= 4 ? "this word has none"
                         : shown(word.substr(4, 1)) + " is no set letter";
    return head + k.name + " takes a set letter A to D and a flag number 1 to 8 (as in " +
           k.name + "D4); " + why + ", so the word is not read" +
           (read_any ? "; " + shown(*read_word) + " decides, and " : " and ") +
           effect(k, s, read_any) + ".";
  }
  const std::string_view value = word.substr(5);
  const std::int16_t read = parse_decimal(value);
  const bool one_digit = value.size() == 1 && value[0] >= '1' && value[0] <= '8';
  if (one_digit) return std::string();
  if (value.empty())
    return head + "no flag number follows the set letter, so " + effect(k, s, read_any) + ".";
  if (read < 1 || read > 8)
    return head + number(read) + " is no flag number (1 to 8), so " + effect(k, s, read_any) +
           ".";
  return head + k.name + " takes one flag number 1 to 8 after the set letter; it reads " +
         flag_name(*set_letter(word), read - 1) + " here, so " + effect(k, s, read_any) + ".";
}

}  // namespace

namespace {

/// The first word of `keyword` that the run reads, if one is.
const std::string* first_read(const std::vector<std::string>& words, std::string_view keyword) {
  for (const std::string& word : words) {
    const Keyword* k = keyword_of(word);
    if (k && k->word == keyword && is_read(*k, word)) return &word;
  }
  return nullptr;
}

}  // namespace

bool option_given(const std::vector<std::string>& words, const char* keyword) {
  return first_read(words, keyword) != nullptr;
}

std::string settings_warnings(const std::vector<std::string>& words) {
  RunSettings settings = parse_options(words);
  apply_defaults(settings);
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const Keyword* k = keyword_of(word);
    if (!k) {
      text += "\nIgnored: \"" + shown(word) + "\" is no option word (see talmerune --help).";
      continue;
    }
    if (k->kind == Keyword::none) {
      if (word.size() > 3)
        text += "\n" + shown(word) +
                ": Log takes nothing after it, so the rest is not read; RATIO.LOG is written.";
      continue;
    }
    // The word read before this one, if one is: the first occurrence read
    // decides.
    const std::string* winner = nullptr;
    for (std::size_t j = 0; j < i && !winner; ++j)
      if (keyword_of(words[j]) == k && is_read(*k, words[j])) winner = &words[j];
    if (winner && is_read(*k, word)) {
      text += "\n" + shown(word) + ": " + k->name + " is given more than once, and the first, " +
              shown(*winner) + ", decides; this word is not read.";
      continue;
    }
    if (k->kind == Keyword::number)
      text += number_warning(*k, word, settings);
    else
      text += flag_warning(*k, word, settings, first_read(words, k->word));
  }
  return text;
}
