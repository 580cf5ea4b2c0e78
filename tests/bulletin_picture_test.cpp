// The bulletins as a caller's terminal shows them: a known run's talmer.ans
// and talmer.asc rendered by the project's picture script, one 80-column
// line of the PC font for each line of the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "testing/user_records.h"
#include "e2e_support.h"

using namespace e2e;

namespace {

struct PngSize {
  bool png = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

/// The size in the PNG's header chunk, which comes first in every PNG.
PngSize png_size(const std::string& bytes) {
  PngSize size;
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0)
    return size;
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  size.png = true;
  size.width = be32(16);
  size.height = be32(20);
  return size;
}

std::size_t line_count(const std::string& text) {
  std::size_t lines = 1;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++lines;
  return lines;
}

TEST(BulletinPicture, RendersEachBulletinEightyColumnsWide) {
  POSIX_ONLY("renders the bulletins with ansilove through a POSIX shell");
  if (std::system("command -v ansilove >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ansilove is not installed (scripts/test.sh installs it)";

  // Bars short and long, one past the last grid line, and a user who never
  // posted; names with code page 437 letters, none wider than the name field.
  ScratchDir bbs;
  const TestUser users[] = {
      {"Ren\x82 Lef\x8avre", 30, 21, 5, "12-15-26", 0, {}},
      {"Se\xa4or Fr\xa1o", 30, 300, 6, "12-14-26", 0, {}},
      {"Lurking Larry", 30, 7, 0, "12-18-26", 0, {}},
      {"G\x81nther B\x94hm", 30, 9, 3, "12-18-26", 0, {}},
  };
  std::string user_file;
  for (const TestUser& u : users) user_file += user_record(u);
  bbs.put("USERS.BBS", user_file);
  bbs.put("LASTREAD.BBS", random_bytes(4 * 400, 1));
  bbs.put("COMBINED.BBS", random_bytes(4 * 200, 2));
  bbs.put("CONFIG.BBS", config_file(""));
  RunOutput run = run_program(bbs.path(), {"Ram3"});
  ASSERT_EQ(run.status, 0) << run.err;

  ScratchDir pictures;
  const std::string command = std::string(TALMERUNE_SOURCE_DIR) + "/scripts/render_bulletins.sh " +
                              bbs.path().string() + " " + pictures.path().string() + " >" +
                              (pictures / "paths").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(pictures.get("paths"), (pictures / "talmer.ans.png").string() + "\n" +
                                       (pictures / "talmer.asc.png").string() + "\n");

  for (const char* name : {"talmer.ans", "talmer.asc"}) {
    SCOPED_TRACE(name);
    const std::string bulletin = bbs.get(name);
    const PngSize size = png_size(pictures.get(std::string(name) + ".png"));
    ASSERT_TRUE(size.png);
    // 80 columns of the 8-by-16 VGA font. No row of these names wraps, so
    // there is one line of the picture for each line of the file, but for
    // the ANS bulletin's first: its second line clears the caller's screen
    // and puts the cursor home, and the picture starts there.
    EXPECT_EQ(size.width, 80u * 8u);
    const bool clears = bulletin.find("\x1b[2J") != std::string::npos;
    EXPECT_EQ(clears, std::string(name) == "talmer.ans");
    EXPECT_EQ(size.height, 16u * (line_count(bulletin) - (clears ? 1 : 0)));
  }
}

}  // namespace
