// The option words of the command line, the utility's only configuration:
// every word is an option keyword followed directly by its value (Ram3,
// FnorD4, Log), and the words become the run settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "policy/run_settings.h"

/// Turns the words after the program name into settings, taking the words
/// from the last to the first so that the first occurrence of an option
/// decides. Never fails; unknown words are ignored.
RunSettings parse_options(const std::vector<std::string>& words);

/// True for a word that begins with an option keyword (Ram3, log, FNORD4);
/// parse_options ignores every other word.
bool names_an_option(std::string_view word);

/// The keyword, in lower case ("ram", "fnor"), that a word begins with;
/// empty for a word that names no option.
std::string_view option_keyword(std::string_view word);

/// Fills in the defaults: in levels mode Llow 15, Lnor 20, Lvip 50 for 0;
/// Ram 10 and Del 1000 for 0.
void apply_defaults(RunSettings& settings);

/// True for the words that ask for the usage screen as a Unix or DOS user
/// would: --help, -h and /?.
bool is_help_word(const std::string& word);
