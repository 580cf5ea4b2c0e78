// Tests the Windows platform on a real folder, under wine in the build:
// the lock file, renames that never replace, a file another program holds,
// names made anew over a read-only file, the attributes a rewritten file
// keeps, long and accented names.
#include "platform/windows/windows_platform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host_paths.h"
#include "platform/windows/wide_text.h"

namespace fs = std::filesystem;

namespace {

class WindowsPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static unsigned made = 0;
    dir_ = fs::temp_directory_path() /
           ("talmerune-win-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made));
    std::error_code ignored;
    fs::remove_all(dir_, ignored);  // one an earlier process of the same number left
    fs::create_directory(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A name in the scratch folder as the program holds it.
  // (The folder's own path is plain ASCII; the leaf's bytes are kept.)
  std::string name(const std::string& leaf) const { return dir_.string() + "/" + leaf; }
  void put(const std::string& leaf, const std::string& bytes) const {
    std::ofstream(dir_ / leaf, std::ios::binary) << bytes;
  }
  std::string get(const std::string& leaf) const {
    std::ifstream in(dir_ / leaf, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

std::string read_all(File& file) {
  std::string bytes(64, '\0');
  std::size_t got = 0;
  EXPECT_TRUE(file.read(bytes.data(), bytes.size(), &got));
  bytes.resize(got);
  return bytes;
}

}  // namespace

TEST_F(WindowsPlatformTest, RenameNeverReplacesAndReplacingRenameDoes) {
  WindowsPlatform platform;
  put("USERS.BAK", "rewritten");
  put("USERS.BBS", "previous");
  std::string error;
  EXPECT_FALSE(platform.rename_noreplace(name("USERS.BAK"), name("USERS.BBS"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(get("USERS.BBS"), "previous");
  EXPECT_EQ(get("USERS.BAK"), "rewritten");
  EXPECT_FALSE(platform.rename_noreplace(name("NONE.BAK"), name("MAINT.TMP"), &error));
  EXPECT_FALSE(fs::exists(dir_ / "MAINT.TMP"));

  ASSERT_TRUE(platform.rename_noreplace(name("USERS.BBS"), name("MAINT.TMP"), &error)) << error;
  EXPECT_EQ(get("MAINT.TMP"), "previous");
  ASSERT_TRUE(platform.rename_replacing(name("USERS.BAK"), name("MAINT.TMP"), &error)) << error;
  EXPECT_EQ(get("MAINT.TMP"), "rewritten");
  EXPECT_FALSE(fs::exists(dir_ / "USERS.BAK"));
}

TEST_F(WindowsPlatformTest, CreateMakesTheFileAnewOverAReadOnlyOneAndKeepsItsAttributes) {
  WindowsPlatform platform;
  put("USERS.BBS", "the BBS's file");
  const std::wstring bbs = (dir_ / "USERS.BBS").wstring();
  ASSERT_TRUE(SetFileAttributesW(bbs.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  put("USERS.BAK", "an old backup");
  const std::wstring bak = (dir_ / "USERS.BAK").wstring();
  ASSERT_TRUE(SetFileAttributesW(bak.c_str(), FILE_ATTRIBUTE_READONLY));

  std::string error;
  std::unique_ptr<File> source = platform.open_read(name("USERS.BBS"), &error);
  ASSERT_NE(source, nullptr) << error;
  FileInfo model;
  ASSERT_TRUE(source->info(&model));
  EXPECT_TRUE(model.regular);
  EXPECT_EQ(model.size, 14u);

  std::unique_ptr<File> file = platform.create(name("USERS.BAK"), &error);
  ASSERT_NE(file, nullptr) << error;
  ASSERT_TRUE(file->write("rewritten", 9));
  ASSERT_TRUE(file->take_owner_and_mode(model)) << file->error();
  ASSERT_TRUE(file->sync());
  ASSERT_TRUE(file->close());
  EXPECT_EQ(get("USERS.BAK"), "rewritten");
  const DWORD kept = GetFileAttributesW(bak.c_str());
  EXPECT_NE(kept & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_NE(kept & FILE_ATTRIBUTE_ARCHIVE, 0u);
  EXPECT_EQ(kept & FILE_ATTRIBUTE_READONLY, 0u);

  fs::create_directory(dir_ / "RATIO.LOG");
  EXPECT_EQ(platform.create(name("RATIO.LOG"), &error), nullptr);
  EXPECT_EQ(error, "Is a directory");
  EXPECT_EQ(platform.open_read(name("RATIO.LOG"), &error), nullptr);
  EXPECT_EQ(error, "Is a directory");
}

// Another program has USERS.BBS open without letting it be deleted (the
// BBS in its emulator, a virus scanner): can_rename sees it, after its
// short retries, and a rename would fail the same way.
TEST_F(WindowsPlatformTest, AFileHeldByAnotherProgramCannotBeRenamedAndThatIsSeenFirst) {
  WindowsPlatform platform;
  put("USERS.BBS", "held");
  std::string error;
  EXPECT_TRUE(platform.can_rename(name("USERS.BBS"), &error)) << error;
  EXPECT_FALSE(platform.can_rename(name("NONE.BBS"), &error));

  const std::wstring path = (dir_ / "USERS.BBS").wstring();
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(platform.can_rename(name("USERS.BBS"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(platform.rename_noreplace(name("USERS.BBS"), name("MAINT.TMP"), &error));
  CloseHandle(held);
  EXPECT_TRUE(platform.can_rename(name("USERS.BBS"), &error)) << error;
  // The run's own reading of a BBS file never holds it so.
  std::unique_ptr<File> reading = platform.open_read(name("USERS.BBS"), &error);
  ASSERT_NE(reading, nullptr);
  EXPECT_TRUE(platform.can_rename(name("USERS.BBS"), &error)) << error;
}

TEST_F(WindowsPlatformTest, LockFileLetsOneRunAtATimeAndGoesWithIt) {
  std::string error;
  {
    WindowsPlatform first;
    ASSERT_TRUE(first.lock_directory(dir_.string(), &error)) << error;
    EXPECT_TRUE(fs::exists(dir_ / WINDOWS_LOCK_NAME));
    WindowsPlatform second;
    EXPECT_FALSE(second.lock_directory(dir_.string(), &error));
    EXPECT_EQ(error, "another run of TALMERUNE is at work in this directory");
  }
  EXPECT_FALSE(fs::exists(dir_ / WINDOWS_LOCK_NAME));

  // A lock file left by a power cut is taken over, and goes at the end.
  put(WINDOWS_LOCK_NAME, "");
  {
    WindowsPlatform after_the_cut;
    EXPECT_TRUE(after_the_cut.lock_directory(dir_.string(), &error)) << error;
  }
  EXPECT_FALSE(fs::exists(dir_ / WINDOWS_LOCK_NAME));

  // A directory under the lock's name is never opened or removed.
  fs::create_directory(dir_ / WINDOWS_LOCK_NAME);
  WindowsPlatform blocked;
  EXPECT_FALSE(blocked.lock_directory(dir_.string(), &error));
  EXPECT_NE(error.find("MAINT.LCK is there as a link or a directory"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(dir_ / WINDOWS_LOCK_NAME));
}

TEST_F(WindowsPlatformTest, EntriesAndListingsAsTheRunSeesThem) {
  WindowsPlatform platform;
  put("USERS.BBS", "12345");
  fs::create_directory(dir_ / "BULL");
  EXPECT_EQ(platform.entry_kind(name("USERS.BBS")), EntryKind::file);
  EXPECT_EQ(platform.entry_kind(name("BULL")), EntryKind::directory);
  EXPECT_EQ(platform.entry_kind(name("NONE.BBS")), EntryKind::none);
  EXPECT_EQ(platform.entry_kind(name("NONE/USERS.BBS")), EntryKind::none);
  EXPECT_EQ(platform.file_size(name("USERS.BBS")), std::optional<std::uint64_t>(5));
  EXPECT_EQ(platform.file_size(name("BULL")), std::nullopt);
  std::string error;
  EXPECT_TRUE(platform.directory_writable(name("BULL"), &error)) << error;
  EXPECT_FALSE(platform.directory_writable(name("USERS.BBS"), &error));
  EXPECT_TRUE(platform.sync_directory(name("BULL"), &error));

  auto names = platform.list_directory(dir_.string() + "/");
  ASSERT_TRUE(names);
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"BULL", "USERS.BBS"}));
  EXPECT_EQ(platform.list_directory(name("NONE")), std::nullopt);
  ASSERT_TRUE(platform.make_directory(name("OLD"), &error)) << error;
  EXPECT_FALSE(platform.make_directory(name("OLD"), &error));
  EXPECT_FALSE(platform.remove_directory(name("USERS.BBS"), &error));
  EXPECT_TRUE(platform.remove_directory(name("OLD"), &error)) << error;
}

// A folder named with letters of code page 437 (as a DOS sysop names it)
// and one past the old 260-character limit both work as any other.
TEST_F(WindowsPlatformTest, AccentedAndLongNames) {
  WindowsPlatform platform;
  std::string error;
  const std::string accented = name("Bo\x93te");  // "Boôte": 0x93 is ô in code page 437
  ASSERT_TRUE(platform.make_directory(accented, &error)) << error;
  EXPECT_TRUE(fs::is_directory(dir_ / L"Bo\u00f4te"));
  auto listed = platform.list_directory(dir_.string());
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, std::vector<std::string>{"Bo\x93te"});
  EXPECT_EQ(widen("Bo\xc3\xb4te"), L"Bo\u00f4te");  // UTF-8, as from the command line
  EXPECT_EQ(program_text(L"Bo\u00f4te"), "Bo\x93te");
  EXPECT_EQ(program_text(L"\u0141\u00f3d\u017a"), "\xc5\x81\xc3\xb3\x64\xc5\xba");  // not in 437

  std::string deep = dir_.string();
  for (int i = 0; i < 6; ++i) {
    deep += "/" + std::string(50, static_cast<char>('a' + i));
    ASSERT_TRUE(platform.make_directory(deep, &error)) << error;
  }
  ASSERT_GT(deep.size(), 300u);
  const std::string file = deep + "/USERS.BBS";
  std::unique_ptr<File> made = platform.create(file, &error);
  ASSERT_NE(made, nullptr) << error;
  ASSERT_TRUE(made->write("deep", 4));
  ASSERT_TRUE(made->close());
  std::unique_ptr<File> back = platform.open_read(file, &error);
  ASSERT_NE(back, nullptr) << error;
  EXPECT_EQ(read_all(*back), "deep");
  ASSERT_TRUE(back->close());
  EXPECT_TRUE(platform.rename_noreplace(file, deep + "/USERS.BAK", &error)) << error;
  EXPECT_TRUE(platform.remove(deep + "/USERS.BAK", &error)) << error;
  EXPECT_EQ(platform.entry_kind(deep + "/USERS.BAK"), EntryKind::none);
  // The C++ library's own removal stops at the old limit: the platform
  // takes the folders away, the deepest first.
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(platform.remove_directory(deep, &error)) << error;
    deep.erase(deep.rfind('/'));
  }
}

// The real path of a folder in the program's form, so that a path inside a
// drive's folder is seen to be inside it, the drive's root too.
TEST_F(WindowsPlatformTest, RealPathsInTheProgramsForm) {
  WindowsPlatform platform;
  fs::create_directories(dir_ / "C" / "BBS");
  const std::optional<std::string> drive = platform.real_path(name("C"));
  const std::optional<std::string> bbs = platform.real_path(name("C/./BBS/"));
  ASSERT_TRUE(drive && bbs);
  EXPECT_EQ(*bbs, *drive + "/BBS");
  EXPECT_EQ(drive->find('\\'), std::string::npos);
  EXPECT_NE(drive->back(), '/');
  EXPECT_EQ(platform.real_path(name("C/../C/BBS")), bbs);
  EXPECT_EQ(platform.real_path(name("NONE")), std::nullopt);
  const std::optional<std::string> root = platform.real_path(drive->substr(0, 3));
  ASSERT_TRUE(root);
  EXPECT_EQ(*root, drive->substr(0, 2));  // "C:", as "C:/BBS" is inside it
  EXPECT_FALSE(platform.current_directory().empty());
}

TEST(WindowsHostPaths, BackslashesBecomeTheProgramsSlashes) {
  EXPECT_EQ(host_path_from_user("D:\\DOSBOX\\C"), "D:/DOSBOX/C");
  EXPECT_EQ(host_path_from_user("\\\\server\\bbs"), "//server/bbs");
  EXPECT_EQ(wide_path("D:/DOSBOX/C/BBS/"), L"D:\\DOSBOX\\C\\BBS\\");
}
