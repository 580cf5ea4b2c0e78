// Tests that the rename moves a file only onto a free name, by either way.
#include "platform/posix/rename_without_replacing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

// What stands under a name before the rename.
enum class Entry { nothing, file, dangling_link, directory };

void make(const std::string& name, Entry entry, const std::string& bytes) {
  switch (entry) {
    case Entry::nothing: break;
    case Entry::file: std::ofstream(name, std::ios::binary) << bytes; break;
    case Entry::dangling_link: fs::create_symlink("NOWHERE", name); break;
    case Entry::directory: fs::create_directory(name); break;
  }
}

std::string contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What stands under a name now, a link not followed.
Entry found(const std::string& name) {
  const fs::file_status status = fs::symlink_status(name);
  if (fs::is_symlink(status)) return Entry::dangling_link;
  if (fs::is_directory(status)) return Entry::directory;
  if (fs::is_regular_file(status)) return Entry::file;
  return Entry::nothing;
}

class RenameWithoutReplacing : public ScratchDirectoryTest {};

constexpr int ANY = -1;

}  // namespace

// The swap moves a BBS file to MAINT.TMP and a rewritten one into its
// place: whatever already stands under the new name, even a link to
// nowhere or a directory, must stop the move and be left as it was. Each
// case is run with the kernel's own refusal and with the check-then-rename
// a FAT disk gets.
TEST_F(RenameWithoutReplacing, MovesOnlyOntoAFreeName) {
  struct Case {
    const char* what;
    Entry from, to;
    int error;  // 0: renamed; ANY: refused for one reason or the other
  } cases[] = {
      {"the name is free", Entry::file, Entry::nothing, 0},
      {"a file stands there", Entry::file, Entry::file, EEXIST},
      {"a link to nowhere stands there", Entry::file, Entry::dangling_link, EEXIST},
      {"a directory stands there", Entry::file, Entry::directory, EEXIST},
      {"nothing to move", Entry::nothing, Entry::nothing, ENOENT},
      {"nothing to move, the name taken", Entry::nothing, Entry::file, ANY},
  };
  for (const bool flag_supported : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (flag_supported ? ", kernel refuses" : ", FAT"));
      fs::remove_all("USERS.BAK");
      fs::remove_all("USERS.BBS");
      make("USERS.BAK", c.from, "rewritten");
      make("USERS.BBS", c.to, "the sysop's");
      int error = 0;
      const bool renamed =
          rename_without_replacing("USERS.BAK", "USERS.BBS", flag_supported, &error);
      if (c.error == 0) {
        EXPECT_TRUE(renamed);
        EXPECT_EQ(found("USERS.BAK"), Entry::nothing);
        EXPECT_EQ(contents("USERS.BBS"), "rewritten");
        continue;
      }
      EXPECT_FALSE(renamed);
      if (c.error == ANY) {
        EXPECT_NE(error, 0);
      } else {
        EXPECT_EQ(error, c.error);
      }
      EXPECT_EQ(found("USERS.BAK"), c.from);
      EXPECT_EQ(found("USERS.BBS"), c.to);
      if (c.from == Entry::file) {
        EXPECT_EQ(contents("USERS.BAK"), "rewritten");
      }
      if (c.to == Entry::file) {
        EXPECT_EQ(contents("USERS.BBS"), "the sysop's");
      }
      if (c.to == Entry::dangling_link) {
        EXPECT_EQ(fs::read_symlink("USERS.BBS"), "NOWHERE");
      }
    }
  }
}
