// Tests the option words over the defaults, flag words without a set letter,
// the flag masks and the words that ask for help.
#include "driver/command_line/option_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The settings a run ends up with; each member starts at what a command
// line without that option gives once the defaults are filled in.
struct Expected {
  std::int16_t ram = 10;
  std::int16_t llow = 0;
  std::int16_t lnor = 0;
  std::int16_t lvip = 0;
  std::int16_t kil = 0;
  std::int16_t del = 1000;
  bool log = false;
  bool levels_mode = false;
  bool flags_mode = false;
  std::int16_t fnor_set = 0;
  std::uint8_t fnor_mask = 0;
  std::int16_t flow_set = 0;
  std::uint8_t flow_mask = 0;
  std::int16_t fvip_set = 0;
  std::int16_t fvip_bit = 0;
};

void expect_settings(const RunSettings& s, const Expected& e) {
  EXPECT_EQ(s.ram, e.ram);
  EXPECT_EQ(s.llow, e.llow);
  EXPECT_EQ(s.lnor, e.lnor);
  EXPECT_EQ(s.lvip, e.lvip);
  EXPECT_EQ(s.kil, e.kil);
  EXPECT_EQ(s.del, e.del);
  EXPECT_EQ(s.log, e.log);
  EXPECT_EQ(s.levels_mode, e.levels_mode);
  EXPECT_EQ(s.flags_mode, e.flags_mode);
  EXPECT_EQ(s.fnor.set, e.fnor_set);
  EXPECT_EQ(s.fnor.mask, e.fnor_mask);
  EXPECT_EQ(s.flow.set, e.flow_set);
  EXPECT_EQ(s.flow.mask, e.flow_mask);
  EXPECT_EQ(s.fvip.set, e.fvip_set);
  EXPECT_EQ(s.fvip.bit, e.fvip_bit);
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += "[" + word + "]";
  return text;
}

TEST(RunSettings, OptionWordsAfterDefaults) {
  struct Case {
    std::vector<std::string> words;
    Expected expected;
  } cases[] = {
      // The synopsis of the usage screen.
      {{"Ram3", "Llow10", "Lnor20", "Lvip50", "FnorD4", "FlowC5", "Del30", "Kil5", "FvipD1"},
       {.ram = 3, .llow = 10, .lnor = 20, .lvip = 50, .kil = 5, .del = 30,
        .levels_mode = true, .flags_mode = true, .fnor_set = 3, .fnor_mask = 0x08,
        .flow_set = 2, .flow_mask = 0x10, .fvip_set = 3, .fvip_bit = 0}},
      {{"Log"}, {.log = true}},
      {{}, {}},
      // One level option turns levels mode on and the other two default.
      {{"Lnor25"}, {.llow = 15, .lnor = 25, .lvip = 50, .levels_mode = true}},
      {{"Llow0"}, {.llow = 15, .lnor = 20, .lvip = 50, .levels_mode = true}},
      {{"Lvip0"}, {.llow = 15, .lnor = 20, .lvip = 50, .levels_mode = true}},
      {{"Lvip70"}, {.llow = 15, .lnor = 20, .lvip = 70, .levels_mode = true}},
      {{"Lvip99", "Llow5", "Lnor30"}, {.llow = 5, .lnor = 30, .lvip = 99, .levels_mode = true}},
      {{"Llow-3"}, {.llow = -3, .lnor = 20, .lvip = 50, .levels_mode = true}},
      {{"lLoW12"}, {.llow = 12, .lnor = 20, .lvip = 50, .levels_mode = true}},
      // The first occurrence on the command line decides.
      {{"ram5", "RAM7"}, {.ram = 5}},
      {{"FnorD4", "FnorC5"}, {.flags_mode = true, .fnor_set = 3, .fnor_mask = 0x08}},
      {{"FvipD1", "FvipB7"}, {.fvip_set = 3, .fvip_bit = 0}},
      {{"LOG", "log"}, {.log = true}},
      {{"Logfile"}, {.log = true}},
      // Flags by set letter and number, in either case.
      {{"fnorb3"}, {.flags_mode = true, .fnor_set = 1, .fnor_mask = 0x04}},
      {{"Fnora1"}, {.flags_mode = true, .fnor_set = 0, .fnor_mask = 0x01}},
      {{"FlowD8"}, {.flags_mode = true, .flow_set = 3, .flow_mask = 0x80}},
      {{"FLOWc2"}, {.flags_mode = true, .flow_set = 2, .flow_mask = 0x02}},
      // A number outside 1 to 8 names no flag but still means flags mode.
      {{"FnorD9"}, {.flags_mode = true, .fnor_set = 3, .fnor_mask = 0}},
      {{"FnorD0"}, {.flags_mode = true, .fnor_set = 3, .fnor_mask = 0}},
      {{"FnorD"}, {.flags_mode = true, .fnor_set = 3, .fnor_mask = 0}},
      {{"FlowB-1"}, {.flags_mode = true, .flow_set = 1, .flow_mask = 0}},
      // The exemption flag is kept whole and never means flags mode.
      {{"FvipC8"}, {.fvip_set = 2, .fvip_bit = 7}},
      {{"FvipC9"}, {.fvip_set = 2, .fvip_bit = 8}},
      {{"FvipC0"}, {.fvip_set = 2, .fvip_bit = -1}},
      {{"FvipC"}, {.fvip_set = 2, .fvip_bit = -1}},
      {{"FvipA-32768"}, {.fvip_set = 0, .fvip_bit = 32767}},
      // Numbers.
      {{"Ram70000"}, {.ram = 4464}},
      {{"Del-5"}, {.del = -5}},
      {{"Ram0"}, {}},
      {{"Ramp"}, {}},
      {{"Ram3x"}, {.ram = 3}},
      {{"Kil"}, {}},
      {{"Kil-2"}, {.kil = -2}},
      {{"Ram", "3"}, {}},
      // Words that name no option.
      {{"Lo"}, {}},
      {{"help"}, {}},
      {{"--help"}, {}},
      {{"-h"}, {}},
      {{"/?"}, {}},
      {{""}, {}},
      {{" Ram3"}, {}},
      {{"Lxyz9", "Fzip", "Dl30"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("words " + joined(c.words));
    RunSettings settings = parse_options(c.words);
    apply_defaults(settings);
    expect_settings(settings, c.expected);
  }
}

// A set letter other than A to D would select a fifth flag byte of the user
// record, which does not exist: such a word is dropped whole, so it neither
// sets a flag nor turns flags mode on, and an earlier word of the same kind
// further along the line still counts.
TEST(RunSettings, FlagWordsWithoutASetLetterAreIgnored) {
  struct Case {
    std::vector<std::string> words;
    Expected expected;
  } cases[] = {
      {{"FnorE4"}, {}},
      {{"Fnorz1"}, {}},
      {{"Fnor4"}, {}},
      {{"Fnor"}, {}},
      {{"Fnor D4"}, {}},
      {{"Fnor@1"}, {}},
      {{"Fnor\xc4" "1"}, {}},
      {{"FlowX1"}, {}},
      {{"Flow"}, {}},
      {{"Fvip"}, {}},
      {{"FvipE1"}, {}},
      {{"Fvip1"}, {}},
      {{"FnorE4", "FnorC5"}, {.flags_mode = true, .fnor_set = 2, .fnor_mask = 0x10}},
      {{"FvipE2", "FvipD1"}, {.fvip_set = 3, .fvip_bit = 0}},
      {{"FlowE1", "FnorB2"}, {.flags_mode = true, .fnor_set = 1, .fnor_mask = 0x02}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("words " + joined(c.words));
    RunSettings settings = parse_options(c.words);
    apply_defaults(settings);
    expect_settings(settings, c.expected);
  }
}

TEST(RunSettings, BeforeTheDefaultsEveryFieldIsZero) {
  // The driver reads the clock between the parse and the defaults; what the
  // parse alone gives must not already hold them.
  RunSettings settings = parse_options({"Log", "Lnor25"});
  EXPECT_EQ(settings.ram, 0);
  EXPECT_EQ(settings.del, 0);
  EXPECT_EQ(settings.llow, 0);
  EXPECT_EQ(settings.lnor, 25);
  EXPECT_EQ(settings.lvip, 0);
  EXPECT_TRUE(settings.levels_mode);
  EXPECT_TRUE(settings.log);
}

TEST(RunSettings, FlagMask) {
  struct Case {
    std::int16_t bit;
    std::uint8_t mask;
  } cases[] = {
      {0, 0x01}, {3, 0x08}, {7, 0x80}, {8, 0}, {-1, 0}, {16, 0}, {32767, 0}, {-32768, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bit " << c.bit);
    EXPECT_EQ(flag_mask(FlagRef{2, c.bit}), c.mask);
  }
}

TEST(RunSettings, HelpWords) {
  struct Case {
    std::string word;
    bool help;
  } cases[] = {
      {"--help", true}, {"-h", true},     {"/?", true},     {"help", false},
      {"HELP", false},  {"--HELP", false}, {"-H", false},   {"-help", false},
      {"--h", false},   {"/h", false},     {"?", false},    {"/?x", false},
      {"-h ", false},   {"", false},       {"Ram3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("word \"" + c.word + "\"");
    EXPECT_EQ(is_help_word(c.word), c.help);
  }
}

}  // namespace
