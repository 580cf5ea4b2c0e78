// The warnings about option words that do not say what the run takes.
#include "driver/command_line/settings_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SettingsWarnings, EachWordThatSaysOtherThanWhatTheRunTakesIsNamed) {
  struct Case {
    std::vector<std::string> words;
    const char* warning;  // without the leading line feed
  } cases[] = {
      // The slips of a sysop typing a crontab line.
      {{"Dell30"}, "Dell30: Del reads no number here, so Del is 1000, the default."},
      {{"Kill5"}, "Kill5: Kil reads no number here, so Kil is 0: no user is deleted for a low "
                  "level."},
      {{"Ramm3"}, "Ramm3: Ram reads no number here, so Ram is 10, the default."},
      {{"Ram=3"}, "Ram=3: Ram reads no number here, so Ram is 10, the default."},
      {{"Ram"}, "Ram: Ram reads no number here, so Ram is 10, the default."},
      {{"Lnorx"}, "Lnorx: Lnor reads no number here, so Lnor is 20, the default."},
      {{"Ram3x"}, "Ram3x: Ram reads 3 and not the rest (x), so Ram is 3."},
      {{"Del30days"}, "Del30days: Del reads 30 and not the rest (days), so Del is 30."},
      {{"Del-5"}, "Del-5: Del takes digits only; it reads -5 here, so Del is -5."},
      {{"Ram+3"}, "Ram+3: Ram takes digits only; it reads 3 here, so Ram is 3."},
      {{"Ram70000"}, "Ram70000: 70000 is more than Ram can hold (32767 at most) and wraps "
                     "around, so Ram is 4464."},
      {{"Ram0"}, "Ram0: 0 stands for the default, so Ram is 10."},
      {{"Del0"}, "Del0: 0 stands for the default, so Del is 1000."},
      {{"Llow0"}, "Llow0: 0 stands for the default, so Llow is 15."},
      {{"FnorE4"}, "FnorE4: Fnor takes a set letter A to D and a flag number 1 to 8 (as in "
                   "FnorD4); E is no set letter, so the word is not read and Fnor switches no "
                   "flag."},
      {{"Fnor"}, "Fnor: Fnor takes a set letter A to D and a flag number 1 to 8 (as in FnorD4); "
                 "this word has none, so the word is not read and Fnor switches no flag."},
      {{"Flow4"}, "Flow4: Flow takes a set letter A to D and a flag number 1 to 8 (as in "
                  "FlowD4); 4 is no set letter, so the word is not read and Flow switches no "
                  "flag."},
      {{"FvipE1"}, "FvipE1: Fvip takes a set letter A to D and a flag number 1 to 8 (as in "
                   "FvipD4); E is no set letter, so the word is not read and the exemption flag "
                   "is A1, the default."},
      {{"FnorD9"}, "FnorD9: 9 is no flag number (1 to 8), so Fnor switches no flag."},
      {{"FnorD"}, "FnorD: no flag number follows the set letter, so Fnor switches no flag."},
      {{"FvipC0"}, "FvipC0: 0 is no flag number (1 to 8), so nobody is exempt."},
      // The flag number is read as a number: a leading 0 still names flag 8,
      // two digits name no flag.
      {{"FnorD08"}, "FnorD08: Fnor takes one flag number 1 to 8 after the set letter; it reads "
                    "D8 here, so Fnor switches flag D8."},
      {{"FnorD18"}, "FnorD18: 18 is no flag number (1 to 8), so Fnor switches no flag."},
      {{"FlowC5x"}, "FlowC5x: Flow takes one flag number 1 to 8 after the set letter; it reads "
                    "C5 here, so Flow switches flag C5."},
      {{"Logfile"}, "Logfile: Log takes nothing after it, so the rest is not read; RATIO.LOG is "
                    "written."},
      {{"help"}, "Ignored: \"help\" is no option word (see talmerune --help)."},
      {{"Lo"}, "Ignored: \"Lo\" is no option word (see talmerune --help)."},
      // A keyword given twice: the first word read decides.
      {{"ram5", "RAM7"}, "RAM7: Ram is given more than once, and the first, ram5, decides; this "
                         "word is not read."},
      {{"FnorD4", "FnorC5"}, "FnorC5: Fnor is given more than once, and the first, FnorD4, "
                             "decides; this word is not read."},
      // A flag word without a set letter is never read, so a later one decides.
      {{"FnorE4", "FnorC5"}, "FnorE4: Fnor takes a set letter A to D and a flag number 1 to 8 "
                             "(as in FnorD4); E is no set letter, so the word is not read; "
                             "FnorC5 decides, and Fnor switches flag C5."},
      // A control byte in a word is shown, never sent raw.
      {{std::string("Ram\x1b[2J")}, "Ram?[2J: Ram reads no number here, so Ram is 10, the "
                                    "default."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(settings_warnings(c.words), std::string("\n") + c.warning);
  }
}

TEST(SettingsWarnings, WordsThatSayWhatTheyMeanGiveNone) {
  // These sit on the edges of the checks. 32767 is the largest value not reported as wrapping, and
  // ram03 passes because its value is digits alone. kil0 stays silent although Ram0 does not: 0 is
  // what Kil keeps, so its effect text does not end in ", the default". Log words leave the loop
  // before the check for repeats, so the second one is not reported.
  const std::vector<std::string> cases[] = {
      {"Ram3", "Llow10", "Lnor20", "Lvip50", "FnorD4", "FlowC5", "Del30", "Kil5", "FvipD1",
       "Log"},
      {"ram03", "fnora1", "FLOWD8", "kil0"},
      {"Ram32767"},
      {"LOG", "log"},  // Log twice says the same thing twice
      {},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    EXPECT_EQ(settings_warnings(words), "");
  }
}

TEST(SettingsWarnings, TheWarningsKeepTheOrderOfTheWords) {
  // Ramm3 holds no number, yet a word of a number keyword counts as read whatever follows, so it
  // decides and Ram=3 is reported as a repeat rather than for its "=". Its 0 then becomes the
  // default 10.
  EXPECT_EQ(settings_warnings({"Dell30", "Kill5", "Ramm3", "Ram=3", "FnorE4"}),
            "\nDell30: Del reads no number here, so Del is 1000, the default."
            "\nKill5: Kil reads no number here, so Kil is 0: no user is deleted for a low level."
            "\nRamm3: Ram reads no number here, so Ram is 10, the default."
            "\nRam=3: Ram is given more than once, and the first, Ramm3, decides; this word is "
            "not read."
            "\nFnorE4: Fnor takes a set letter A to D and a flag number 1 to 8 (as in FnorD4); E "
            "is no set letter, so the word is not read and Fnor switches no flag.");
}

TEST(SettingsWarnings, AFlagIsGivenOnlyByAWordTheRunReads) {
  // The set letter A is enough: 9 names no flag, but the word is still read and turns flags mode
  // on.
  EXPECT_TRUE(option_given({"FlowA9"}, "flow"));
  EXPECT_FALSE(option_given({"FlowE4"}, "flow"));
  EXPECT_FALSE(option_given({"FnorD4"}, "flow"));
  // The value reads as 0 and the option still counts as given. The keyword is passed in lower case
  // because it is compared exactly with the table's spelling.
  EXPECT_TRUE(option_given({"Ramx"}, "ram"));
}

}  // namespace
