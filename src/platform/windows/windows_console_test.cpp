// Tests what the Windows console makes of a message that names a host path
// in UTF-8 ("Łódź BBS", "日本") among its code page 437 text: the text
// handed to WriteConsoleW in a console window, and the bytes of a stream
// redirected under code page 437 or 65001.
#include "platform/windows/windows_console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host_paths.h"
#include "platform/windows/wide_text.h"

namespace {

// "C:/BBS/Łódź BBS/BULL" as the program holds it: in UTF-8, since code
// page 437 has no Ł and no ź.
const std::string LODZ = "C:/BBS/\xc5\x81\xc3\xb3\x64\xc5\xba BBS/BULL";

TEST(WindowsConsole, AHostPathInUtf8ShowsAsItsCharactersOnEveryStream) {
  // A caller's name beside it stays code page 437: 0x82 is é there.
  const std::string message = "\nRen\x82: " + host_path_shown(LODZ) + " cannot be written.";
  EXPECT_EQ(console_window_text(message),
            L"\nRen\u00e9: C:\\BBS\\\u0141\u00f3d\u017a BBS\\BULL cannot be written.");
  // Redirected under 437: the characters 437 has as its bytes, '?' for those
  // it lacks (as "?ódź" goes into code page 437: '?', 0xA2, 'd', '?').
  EXPECT_EQ(stream_text(message, false),
            "\nRen\x82: C:\\BBS\\?\xa2\x64? BBS\\BULL cannot be written.");
  EXPECT_EQ(redirected_text(message, 437), stream_text(message, false));
  // Under 65001: UTF-8 throughout.
  EXPECT_EQ(redirected_text(message, 65001),
            "\nRen\xc3\xa9: C:\\BBS\\\xc5\x81\xc3\xb3\x64\xc5\xba BBS\\BULL cannot be written.");
  // Under 852, which has every character of it: each as 852's byte.
  EXPECT_EQ(redirected_text(message, 852),
            "\nRen\x82: C:\\BBS\\\x9d\xa2\x64\xab BBS\\BULL cannot be written.");
}

TEST(WindowsConsole, APathOfCodePage437AndOneOfOtherScriptsShowAlike) {
  // "ó" alone is in 437: the program holds the path in 437, unmarked.
  const std::string in_437 = host_path_shown("C:/\xa2/BULL");
  EXPECT_EQ(in_437, "C:\\\xa2\\BULL");
  EXPECT_EQ(console_window_text(in_437), L"C:\\\u00f3\\BULL");
  // "日本" has no character of 437: on a console window as it is, '?'
  // each in a stream of 437.
  const std::string japan = host_path_shown("D:/\xe6\x97\xa5\xe6\x9c\xac/BBS");
  EXPECT_EQ(console_window_text(japan), L"D:\\\u65e5\u672c\\BBS");
  EXPECT_EQ(stream_text(japan, false), "D:\\??\\BBS");
  // A control byte of the 437 text shows as its glyph where glyphs are
  // asked for, never obeyed; the path's marks are no glyphs.
  EXPECT_EQ(stream_text("\x1b" + japan, true, true), "\xe2\x86\x90" "D:\\\xe6\x97\xa5\xe6\x9c\xac\\BBS");
}

}  // namespace
