// Tests that control bytes and escape sequences in a name are shown, never
// obeyed, as the PC's glyphs under UTF-8.
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

std::string shown(std::string_view data, bool utf8) {
  std::string out;
  append_shown(out, data, utf8);
  return out;
}

TEST(ShownText, ControlBytesBecomeThePcGlyphsUnderUtf8) {
  // Every control byte, each against the literal UTF-8 of its glyph.
  struct Case {
    unsigned char byte;
    std::string_view glyph;
  } cases[] = {
      {0x00, " "},
      {0x01, "\xe2\x98\xba"},  // ☺
      {0x02, "\xe2\x98\xbb"},  // ☻
      {0x03, "\xe2\x99\xa5"},  // ♥
      {0x04, "\xe2\x99\xa6"},  // ♦
      {0x05, "\xe2\x99\xa3"},  // ♣
      {0x06, "\xe2\x99\xa0"},  // ♠
      {0x07, "\xe2\x80\xa2"},  // •
      {0x08, "\xe2\x97\x98"},  // ◘
      {0x09, "\xe2\x97\x8b"},  // ○
      {0x0A, "\xe2\x97\x99"},  // ◙
      {0x0B, "\xe2\x99\x82"},  // ♂
      {0x0C, "\xe2\x99\x80"},  // ♀
      {0x0D, "\xe2\x99\xaa"},  // ♪
      {0x0E, "\xe2\x99\xab"},  // ♫
      {0x0F, "\xe2\x98\xbc"},  // ☼
      {0x10, "\xe2\x96\xba"},  // ►
      {0x11, "\xe2\x97\x84"},  // ◄
      {0x12, "\xe2\x86\x95"},  // ↕
      {0x13, "\xe2\x80\xbc"},  // ‼
      {0x14, "\xc2\xb6"},      // ¶
      {0x15, "\xc2\xa7"},      // §
      {0x16, "\xe2\x96\xac"},  // ▬
      {0x17, "\xe2\x86\xa8"},  // ↨
      {0x18, "\xe2\x86\x91"},  // ↑
      {0x19, "\xe2\x86\x93"},  // ↓
      {0x1A, "\xe2\x86\x92"},  // →
      {0x1B, "\xe2\x86\x90"},  // ←
      {0x1C, "\xe2\x88\x9f"},  // ∟
      {0x1D, "\xe2\x86\x94"},  // ↔
      {0x1E, "\xe2\x96\xb2"},  // ▲
      {0x1F, "\xe2\x96\xbc"},  // ▼
      {0x7F, "\xe2\x8c\x82"},  // ⌂
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << static_cast<int>(c.byte));
    const char byte = static_cast<char>(c.byte);
    EXPECT_EQ(shown(std::string_view(&byte, 1), true), c.glyph);
    EXPECT_EQ(shown(std::string_view(&byte, 1), false), "?");
  }
}

TEST(ShownText, ANameWithEscapeSequencesIsShownNotObeyed) {
  struct Case {
    const char* what;
    std::string_view name;
    std::string_view utf8;
    std::string_view plain;
  } cases[] = {
      {"plain name", "JOHN SMITH", "JOHN SMITH", "JOHN SMITH"},
      {"empty", "", "", ""},
      {"colour sequence", "\x1b[31mRED\x1b[0m", "\xe2\x86\x90[31mRED\xe2\x86\x90[0m",
       "?[31mRED?[0m"},
      {"window title", "\x1b]0;owned\x07", "\xe2\x86\x90]0;owned\xe2\x80\xa2", "?]0;owned?"},
      {"line rewritten", "BOB\rSYSOP", "BOB\xe2\x99\xaaSYSOP", "BOB?SYSOP"},
      {"zero byte inside", "A\0B"sv, "A B", "A?B"},
      {"controls only, back to back", "\x01\x02", "\xe2\x98\xba\xe2\x98\xbb", "??"},
      // High bytes: code page 437 under UTF-8, raw otherwise.
      {"code page 437 letters", "M\x81LLER \xb3", "M\xc3\xbcLLER \xe2\x94\x82",
       "M\x81LLER \xb3"},
      {"high byte next to a control", "\x9b\x1b", "\xc2\xa2\xe2\x86\x90", "\x9b?"},
      {"tilde and delete", "~\x7f", "~\xe2\x8c\x82", "~?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown(c.name, true), c.utf8);
    EXPECT_EQ(shown(c.name, false), c.plain);
  }
}

TEST(ShownText, AppendsAfterWhatIsThere) {
  std::string out = "User ";
  append_shown(out, "\x1b" "X", true);
  EXPECT_EQ(out, "User \xe2\x86\x90X");
}

TEST(ShownText, NoControlByteEverGoesOut) {
  // All 256 byte values in one text: nothing below 0x20 nor 0x7F comes out.
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "utf8" : "plain");
    for (char c : shown(every, utf8)) {
      auto byte = static_cast<unsigned char>(c);
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "byte " << static_cast<int>(byte);
    }
  }
}

TEST(ShownText, EachByteIsShownTheSameAnywhereInALongText) {
  // Plain text is taken eight bytes at a time: a byte that is not plain must
  // be found at every place in a word, and at the last bytes after the
  // whole words. "Ab" then every byte value, one at a time, at each of 20
  // places in a text of 20 plain bytes: the text shows as its plain pieces
  // around the byte shown on its own.
  const std::string plain = "0123456789 ~abcdefgh";
  for (bool utf8 : {true, false}) {
    for (int b = 0; b < 256; ++b) {
      const std::string alone = shown(std::string(1, static_cast<char>(b)), utf8);
      for (std::size_t at = 0; at < plain.size(); ++at) {
        std::string text = plain;
        text[at] = static_cast<char>(b);
        const std::string expected = plain.substr(0, at) + alone + plain.substr(at + 1);
        ASSERT_EQ(shown(text, utf8), expected)
            << (utf8 ? "utf8" : "plain") << ", byte " << b << " at " << at;
      }
    }
  }
  EXPECT_EQ(shown("Ren\x82 Bonus, a name of thirty-five \x01", true),
            "Ren\xc3\xa9 Bonus, a name of thirty-five \xe2\x98\xba");
}

TEST(ShownText, ALongTextIsShownWholeAcrossItsBlocks) {
  // A text is shown 64 bytes at a time: bytes that are not plain at the
  // ends of those blocks, two in one word, and a text of nothing else.
  std::string text(200, 'x');
  std::string expected_utf8, expected_plain;
  const std::size_t at[] = {0, 7, 8, 62, 63, 64, 65, 127, 128, 130, 131, 199};
  for (std::size_t i = 0, next = 0; i < text.size(); ++i) {
    const bool marked = next < std::size(at) && at[next] == i;
    if (marked) ++next;
    text[i] = marked ? (next % 2 ? '\x82' : '\x1b') : 'x';
    expected_utf8 += marked ? (next % 2 ? "\xc3\xa9" : "\xe2\x86\x90") : "x";
    expected_plain += marked ? (next % 2 ? "\x82" : "?") : "x";
  }
  EXPECT_EQ(shown(text, true), expected_utf8);
  EXPECT_EQ(shown(text, false), expected_plain);
  std::string box_letters;
  for (int i = 0; i < 100; ++i) box_letters += "\xc9\xcd";  // ╔ ═
  std::string boxes;
  for (int i = 0; i < 100; ++i) boxes += "\xe2\x95\x94\xe2\x95\x90";
  EXPECT_EQ(shown(box_letters, true), boxes);
}

// A name shown in its column, read where it lies in a record's field with
// the bytes of the record after it: the same bytes as put_shown gives, then
// blanks to the width, whatever bytes the name and the record after it hold.
std::string column_of(std::string_view name, std::string_view after, std::size_t width, bool utf8) {
  std::string field(SHOWN_COLUMN_READ, 'X');
  field.replace(0, name.size(), name);
  field.replace(name.size(), std::min(after.size(), field.size() - name.size()), after);
  std::string out(shown_room(width) + SHOWN_COLUMN_MAX, '#');
  const char* const end = put_shown_column(out.data(), std::string_view(field.data(), name.size()), width, utf8);
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

TEST(ShownText, ANameInItsColumnAsItIsShownThenBlanks) {
  struct Case {
    const char* what;
    std::string_view name;
    bool utf8;
    const char* column;
  } cases[] = {
      {"plain", "Ghost Rider", false, "Ghost Rider                        "},
      {"empty", "", true, "                                   "},
      {"escape, C", "Esc\x1b[2J\x7f", false, "Esc?[2J?                           "},
      {"escape, UTF-8", "Esc\x1b[2J\x7f", true,
       "Esc\u2190[2J\u2302                           "},
      {"code page 437 letters, C", "Ren\x82 M\x81ller", false, "Ren\x82 M\x81ller                        "},
      {"code page 437 letters, UTF-8", "Ren\x82 M\x81ller", true,
       "Ren\u00e9 M\u00fcller                        "},
      {"a NUL and a control at the ends", std::string_view("\0abc\x01", 5), true,
       " abc\u263A                              "},
      {"35 bytes, the last a control", "Maximilian Alexander v. Wuerttembe\x1b", false,
       "Maximilian Alexander v. Wuerttembe?"},
      {"35 bytes, 35 letters", "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
       "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f\xa0\xa1\xa2", true,
       "\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5"
       "\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5\u20a7\u0192"
       "\u00e1\u00ed\u00f3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What follows the name in the record never shows, control bytes or not.
    for (std::string_view after : {std::string_view("\x1b\x1b\x1b\x1b\xff\xff"), std::string_view("    ")})
      EXPECT_EQ(column_of(c.name, after, 35, c.utf8), c.column);
  }
}

TEST(ShownText, ANameInItsColumnIsWhatPutShownGivesForAnyBytes) {
  // Names of every length up to the widest column, of bytes from a table
  // that hits each kind (plain, control, DEL, high) at every place.
  const std::string bytes = std::string("aZ ~\x1f\x7f\x80\xff\x01", 9) + std::string(1, '\0') + "\x9b\x20";
  for (const bool utf8 : {false, true}) {
    for (std::size_t size = 0; size <= SHOWN_COLUMN_MAX; ++size) {
      for (std::size_t shift = 0; shift < bytes.size(); ++shift) {
        std::string name;
        for (std::size_t i = 0; i < size; ++i) name += bytes[(i * 7 + shift) % bytes.size()];
        std::string expected;
        append_shown(expected, name, utf8);
        expected.append(SHOWN_COLUMN_MAX - size, ' ');
        ASSERT_EQ(column_of(name, "\x1b", SHOWN_COLUMN_MAX, utf8), expected)
            << size << " bytes from " << shift << (utf8 ? ", UTF-8" : "");
      }
    }
  }
}

// A counted string in its field, shown where it lies: the text its count
// says, at most the column's width, ending before a NUL; whatever its bytes
// and the count, with NULs before, at and after where the count ends.
TEST(ShownText, ACountedStringInItsFieldIsItsTextShownThenBlanks) {
  const std::string bytes = std::string("aZ ~\x1f\x7f\x80\xff\x01", 9) + std::string(3, '\0') + "\x9b\x82";
  std::uint64_t state = 437;
  auto random = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (int i = 0; i < 40000; ++i) {
    const bool utf8 = (i & 1) != 0;
    const std::size_t width = i % 3 == 0 ? SHOWN_COLUMN_MAX : 35;
    std::string field(1 + SHOWN_COLUMN_READ, 'X');
    const std::uint32_t r = random();
    field[0] = static_cast<char>(r % 4 == 0 ? (r >> 2) % 256 : (r >> 2) % (width + 3));
    for (std::size_t k = 1; k <= width + 2; ++k)
      field[k] = random() % 3 == 0 ? bytes[random() % bytes.size()] : static_cast<char>('a' + k % 26);
    const std::size_t count = std::min<std::size_t>(static_cast<unsigned char>(field[0]), width);
    const std::string text = std::string(field.data() + 1, count).c_str();
    std::string expected;
    append_shown(expected, text, utf8);
    expected.append(width - text.size(), ' ');
    std::string out(shown_room(width) + SHOWN_COLUMN_MAX, '#');
    const char* const end = put_shown_counted(out.data(), reinterpret_cast<const unsigned char*>(field.data()), width, utf8);
    out.resize(static_cast<std::size_t>(end - out.data()));
    ASSERT_EQ(out, expected) << i;
  }
}

}  // namespace
