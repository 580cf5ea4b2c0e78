// The warnings about option words that do not say what the run takes: a
// word that begins with a keyword but whose value is not what the keyword
// takes (Dell30, Ram=3, FnorE4), and a keyword given twice. The words are
// still read as they always were; the sysop is told what the run makes of
// them, so that a nightly run never does something other than what its
// crontab line seems to say without a word on the error stream.
#pragma once

#include <string>
#include <vector>

/// One line per word that needs a warning, in the order of the words, each
/// beginning with a line feed: the word, then what the run takes instead
/// ("\nDell30: Del reads no number here, so Del is 1000, the default."), or
/// that it names no option and is ignored.
/// Empty when every word says what it means. `words` are the option words
/// after the program name, in command-line order.
std::string settings_warnings(const std::vector<std::string>& words);

/// True when a word with the keyword `keyword` ("fnor") is read by the
/// run: any word of a keyword that takes a number, and a flag word only
/// with a set letter A to D after its keyword.
bool option_given(const std::vector<std::string>& words, const char* keyword);
