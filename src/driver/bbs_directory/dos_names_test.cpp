// Tests DOS name matching: ASCII case only, the one entry of a name, a new
// name in its model's case, and the message that names every clash.
#include "driver/bbs_directory/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(DosNames, SameNameIgnoresOnlyTheCaseOfAsciiLetters) {
  struct Case {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"USERS.BBS", "users.bbs", true},
      {"USERS.BBS", "Users.Bbs", true},
      {"USERS.BBS", "USERS.BBS", true},
      {"", "", true},
      {"USERS.BBS", "USERS.BAK", false},
      {"USERS.BBS", "USERS.BBS ", false},
      {"USERS.BBS", "USERS.BB", false},
      // Only A to Z fold: '@' and '`' sit next to them but are not letters,
      // nor are the code page 437 / UTF-8 bytes.
      {"@", "`", false},
      {"[", "{", false},
      {"\x80", "\x87", false},
      {"\xc3\xa9", "\xc3\x89", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(same_dos_name(c.a, c.b), c.same);
    EXPECT_EQ(same_dos_name(c.b, c.a), c.same);
  }
}

TEST(DosNames, FindsTheOneEntryOfTheNameWhateverItsCase) {
  struct Case {
    const char* what;
    Names entries;
    std::string_view name;
    std::optional<std::string> found;
    Names clashes;
  } cases[] = {
      {"as written", {"CONFIG.BBS", "USERS.BBS", "LASTREAD.BBS"}, "USERS.BBS", "USERS.BBS", {}},
      {"lower case on disk", {"config.bbs", "users.bbs"}, "USERS.BBS", "users.bbs", {}},
      {"mixed case on disk", {"Users.Bbs"}, "USERS.BBS", "Users.Bbs", {}},
      {"not there", {"USERS.BAK", "USERS.BB", "USERS.BBS.OLD"}, "USERS.BBS", std::nullopt, {}},
      {"empty directory", {}, "USERS.BBS", std::nullopt, {}},
      // Two names DOS cannot tell apart: neither is chosen, an exact match
      // no more than the other.
      {"twice", {"users.bbs", "CONFIG.BBS", "USERS.BBS"}, "USERS.BBS", std::nullopt,
       {"USERS.BBS", "users.bbs"}},
      {"three times",
       {"users.bbs", "Users.Bbs", "x", "USERS.BBS"},
       "users.bbs",
       std::nullopt,
       {"USERS.BBS", "Users.Bbs", "users.bbs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameLookup lookup = find_dos_name(c.entries, c.name);
    EXPECT_EQ(lookup.found, c.found);
    EXPECT_EQ(lookup.clashes, c.clashes);
  }
}

TEST(DosNames, FollowCaseWritesANameInTheCaseOfItsModel) {
  struct Case {
    std::string_view model, name, expected;
  } cases[] = {
      {"users.bbs", "USERS.BAK", "users.bak"},
      {"Users.Bbs", "USERS.BAK", "Users.Bak"},
      {"USERS.BBS", "MAINT.TMP", "MAINT.TMP"},
      {"USERS.BBS", "maint.tmp", "MAINT.TMP"},
      {"lastread.bbs", "MAINT.TMP", "maint.tmp"},
      // A non-letter takes the case of the letter before it, not after.
      {"a.B", "XYZ", "xyZ"},
      {"A.b", "xyz", "XYz"},
      // Before the model's first letter: upper case.
      {"1abc", "xyzw", "Xyzw"},
      {"__", "ab", "AB"},
      // Past the model's end: the case of its last letter.
      {"Ab", "XYZW", "Xyzw"},
      {"aB1", "wxyz", "wXYZ"},
      {"", "maint.tmp", "MAINT.TMP"},
      {"123", "maint.tmp", "MAINT.TMP"},
      // The name's own non-letters stay as they are.
      {"users.bbs", "COMBINED.BBS", "combined.bbs"},
      {"abcdef", "A-1_\xc3\x89", "a-1_\xc3\x89"},
      {"users.bbs", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << ", name " << c.name);
    EXPECT_EQ(follow_case(c.model, c.name), c.expected);
  }
}

TEST(DosNames, ClashMessageNamesEveryEntry) {
  EXPECT_EQ(clash_message("USERS.BBS", {"USERS.BBS", "users.bbs"}),
            "\nUSERS.BBS is here twice, as USERS.BBS and users.bbs: DOS cannot tell them "
            "apart, so the run cannot know which the BBS uses. Keep one (move the other "
            "away) and run again.\n");
  EXPECT_EQ(clash_message("LASTREAD.BBS", {"LASTREAD.BBS", "LastRead.bbs", "lastread.bbs"}),
            "\nLASTREAD.BBS is here 3 times, as LASTREAD.BBS, LastRead.bbs and "
            "lastread.bbs: DOS cannot tell them apart, so the run cannot know which the BBS "
            "uses. Keep one (move the others away) and run again.\n");
}

}  // namespace
