// Tests the --drive values and that each directory is found as DOS would,
// with unmapped drives, the current drive's root and clashing names refused.
#include "driver/bbs_directory/dos_path.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(DosPath, DriveMappingOptionValues) {
  struct Case {
    std::string_view text;
    bool ok;
    char letter;
    std::string_view directory;
  } cases[] = {
      {"C=/srv/dos/c", true, 'C', "/srv/dos/c"},
      {"c=/srv/dos/c/", true, 'C', "/srv/dos/c/"},
      {"a=dosa", true, 'A', "dosa"},
      {"Z=/", true, 'Z', "/"},
      {"D=/srv/with=sign", true, 'D', "/srv/with=sign"},
      {"C=", false, 0, ""},
      {"C", false, 0, ""},
      {"C/srv/dos/c", false, 0, ""},
      {"C:/srv/dos/c", false, 0, ""},
      {"=/srv/dos/c", false, 0, ""},
      {"", false, 0, ""},
      {"1=/srv", false, 0, ""},
      {"@=/srv", false, 0, ""},
      {"CD=/srv", false, 0, ""},
      {"\xc3\x89=/srv", false, 0, ""},
#ifdef _WIN32
      // A Windows sysop's folder, backslashes and all, in the program's form.
      {"C=C:\\DOS", true, 'C', "C:/DOS"},
      {"c=D:\\DOSBOX\\C\\", true, 'C', "D:/DOSBOX/C/"},
#else
      // On a Unix host a backslash is part of a name, never a separator.
      {"C=C:\\DOS", false, 0, ""},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value \"" << c.text << "\"");
    std::optional<DriveMapping> mapping = parse_drive_mapping(c.text);
    ASSERT_EQ(mapping.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(mapping->letter, c.letter);
    EXPECT_EQ(mapping->host_directory, c.directory);
  }
}

TEST(DosPath, DirectoryPrefix) {
  EXPECT_EQ(as_directory_prefix(""), "");
  EXPECT_EQ(as_directory_prefix("/srv/bull"), "/srv/bull/");
  EXPECT_EQ(as_directory_prefix("/srv/bull/"), "/srv/bull/");
  EXPECT_EQ(as_directory_prefix("/"), "/");
  EXPECT_EQ(as_directory_prefix("bull"), "bull/");
}

// A host whose directories are listed from a table; a directory not in the
// table cannot be read. Every listing asked for is noted.
class DosPathHost : public testing::Test {
 protected:
  std::map<std::string, Names> directories = {
      {".", {"CONFIG.BBS", "USERS.BBS", "bull", "Menus", "TWICE", "twice", "BULL.TXT"}},
      {"bull/", {"TALMER.ASC"}},
      {"Menus/", {"main", "MAIN"}},
      {"/srv/dos/c/", {"bbs", "DOS", "Games", "GAMES"}},
      {"/srv/dos/c/bbs/", {"Bull", "FILES"}},
      {"/srv/dos/c/bbs/Bull/", {"Old"}},
      {"/srv/dos/d/", {"BULL"}},
      {"/srv/dos/c/bbs/FILES/", {}},
  };
  std::vector<DriveMapping> drives = {{'C', "/srv/dos/c"}, {'D', "/srv/dos/d/"}};
  Names listed;

  ListDirectory lister() {
    return [this](const std::string& host_directory) -> std::optional<Names> {
      listed.push_back(host_directory);
      auto it = directories.find(host_directory);
      if (it == directories.end()) return std::nullopt;
      return it->second;
    };
  }

  HostDirectory resolve(std::string_view dos_path) {
    return resolve_dos_directory(dos_path, "", drives, lister());
  }
};

TEST_F(DosPathHost, FindsEachDirectoryAsDosWould) {
  struct Case {
    std::string_view dos_path;
    std::string_view host;
  } cases[] = {
      // From the run's directory.
      {"", ""},
      {"BULL\\", "bull/"},
      {"bull/", "bull/"},
      {"BULL", "bull/"},
      {"bull\\\\", "bull/"},
      {".\\BULL\\", "bull/"},
      {".", ""},
      {"BULL\\..\\BULL\\", "bull/"},
      // Not on the host: kept as written, for the open to report later.
      {"NEWS\\", "NEWS/"},
      {"NEWS\\Sub\\", "NEWS/Sub/"},
      {"BULL\\NEW\\", "bull/NEW/"},
      // On a mapped drive, in any case, with or without the root's separator.
      {"C:\\BBS\\BULL\\", "/srv/dos/c/bbs/Bull/"},
      {"c:\\bbs\\bull", "/srv/dos/c/bbs/Bull/"},
      {"C:/BBS/BULL/", "/srv/dos/c/bbs/Bull/"},
      {"C:BBS\\BULL\\", "/srv/dos/c/bbs/Bull/"},
      {"C:\\BBS\\BULL\\OLD\\", "/srv/dos/c/bbs/Bull/Old/"},
      {"C:\\", "/srv/dos/c/"},
      {"C:", "/srv/dos/c/"},
      {"C:\\BBS\\FILES\\..\\BULL\\", "/srv/dos/c/bbs/Bull/"},
      {"C:\\BBS\\NOWHERE\\", "/srv/dos/c/bbs/NOWHERE/"},
      {"d:\\bull\\", "/srv/dos/d/BULL/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "DOS path \"" << c.dos_path << "\"");
    HostDirectory result = resolve(c.dos_path);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.path, c.host);
    EXPECT_EQ(result.path.find('\\'), std::string::npos);
  }
}

// As in DOS, ".." never climbs above a drive's root; a relative path is on
// the drive whose host directory holds the BBS directory, and without one
// it may not climb above the BBS directory at all; a link that leads off
// the drive is refused.
TEST_F(DosPathHost, APathStaysOnItsDrive) {
  std::map<std::string, std::string> links = {{"/srv/dos/c/bbs/Bull/", "/etc"},
                                              {"/srv/dos/c/SIB/", "/srv/dos/c2/BULL"},
                                              {"/srv/dos/d/BULL/", "/srv/dos/d/BULL"}};
  RealPath real = [&](const std::string& path) -> std::optional<std::string> {
    if (auto it = links.find(path); it != links.end()) return it->second;
    if (path == "/srv/dos/c" || path == "/srv/dos/c/") return std::string("/srv/dos/c");
    if (path == "/srv/dos/d/") return std::string("/srv/dos/d");
    if (path == "/srv/dos/c/bbs/") return std::string("/srv/dos/c/bbs");
    if (path == "." ) return std::string("/srv/dos/c/bbs");
    return std::nullopt;
  };
  struct Case {
    std::string_view dos_path;
    std::string bbs_directory;  // the BBS directory's real path
    std::string_view host;      // empty: refused
    std::string_view told;      // a part of the refusal
  } cases[] = {
      {"C:\\..\\..\\..\\ETC\\", "/srv/dos/c/bbs", "/srv/dos/c/ETC/", ""},
      {"C:\\..\\OUTSIDE\\", "/srv/dos/c/bbs", "/srv/dos/c/OUTSIDE/", ""},
      {"C:..\\DOS\\..\\..\\", "/srv/dos/c/bbs", "/srv/dos/c/", ""},
      {"..\\..\\OUTSIDE", "/srv/dos/c/bbs", "/srv/dos/c/OUTSIDE/", ""},
      {"..\\GAMES\\", "/srv/dos/c/bbs", "", "is there twice"},
      {"FILES\\", "/srv/dos/c/bbs", "FILES/", ""},
      {"FILES\\..\\..\\BBS\\FILES", "/srv/dos/c/bbs", "/srv/dos/c/bbs/FILES/", ""},
      {"..\\OUTSIDE\\", "/home/bbs", "", "climbs above the BBS directory"},
      {"BULL\\..\\..\\", "/home/bbs", "", "Add --drive X=DIR"},
      {"C:\\BBS\\BULL\\", "/srv/dos/c/bbs", "", "which leads to /etc, outside /srv/dos/c"},
      {"BULL\\OLD\\", "/srv/dos/c/bbs", "", "which leads to /etc, outside /srv/dos/c"},
      {"D:\\BULL\\", "/srv/dos/c/bbs", "/srv/dos/d/BULL/", ""},
      // A directory beside the drive's whose name begins with it is not on
      // the drive: /srv/dos/c2 is not inside /srv/dos/c.
      {"C:\\SIB\\", "/srv/dos/c/bbs", "", "which leads to /srv/dos/c2/BULL, outside /srv/dos/c"},
      {"..\\OUTSIDE\\", "/srv/dos/c2/bbs", "", "climbs above the BBS directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "DOS path \"" << c.dos_path << "\" from " << c.bbs_directory);
    const HostDirectory result =
        resolve_dos_directory(c.dos_path, "", drives, lister(), real, c.bbs_directory);
    EXPECT_EQ(result.path, c.host);
    if (c.host.empty()) {
      EXPECT_NE(result.error.find("\nCONFIG.BBS names the bulletin directory " +
                                  std::string(c.dos_path)),
                std::string::npos)
          << result.error;
      EXPECT_NE(result.error.find(c.told), std::string::npos) << result.error;
    } else {
      EXPECT_EQ(result.error, "");
    }
  }
}

// A path's control bytes are shown, never sent to the terminal raw.
TEST_F(DosPathHost, APathInAMessageShowsItsControlBytes) {
  const HostDirectory result = resolve("Z:\\\x1b[2J\r\\");
  EXPECT_EQ(result.error.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.error.find('\r'), std::string::npos);
  EXPECT_NE(result.error.find("Z:\\?[2J?\\"), std::string::npos) << result.error;
}

TEST_F(DosPathHost, ListsEachParentAsBuiltSoFar) {
  resolve("BULL\\SUB\\");
  EXPECT_EQ(listed, (Names{".", "bull/"}));
  listed.clear();
  resolve("C:\\BBS\\BULL\\");
  EXPECT_EQ(listed, (Names{"/srv/dos/c/", "/srv/dos/c/bbs/"}));
  listed.clear();
  // "." and ".." are never looked up.
  resolve("C:\\..\\.\\");
  EXPECT_EQ(listed, Names{});
}

TEST_F(DosPathHost, WorksWithoutALister) {
  HostDirectory result = resolve_dos_directory("C:\\BBS\\BULL\\", "", drives, ListDirectory{});
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.path, "/srv/dos/c/BBS/BULL/");
}

TEST_F(DosPathHost, UnmappedDriveIsRefusedWithTheOptionToAdd) {
  HostDirectory result = resolve("C:\\BBS\\BULL\\");
  ASSERT_EQ(result.error, "");
  drives = {{'D', "/srv/dos/d"}};
  listed.clear();
  result = resolve("C:\\BBS\\BULL\\");
  EXPECT_EQ(result.path, "");
  EXPECT_EQ(result.error,
            "\nCONFIG.BBS names the bulletin directory C:\\BBS\\BULL\\, on drive C:, which "
            "this host does not know: add --drive C=DIR, DIR being the directory that holds "
            "drive C:'s files (or give the directory with --bulletin-dir DIR).");
  // The letter in the option is upper case; the path is quoted as written.
  result = resolve("e:bull");
  EXPECT_EQ(result.error,
            "\nCONFIG.BBS names the bulletin directory e:bull, on drive E:, which this host "
            "does not know: add --drive E=DIR, DIR being the directory that holds drive E:'s "
            "files (or give the directory with --bulletin-dir DIR).");
  EXPECT_TRUE(listed.empty());
}

TEST_F(DosPathHost, MappingWithABackslashIsRefused) {
  drives = {{'C', "C:\\SRV"}};
  HostDirectory result = resolve("C:\\BULL\\");
  EXPECT_EQ(result.path, "");
  EXPECT_NE(result.error, "");
}

TEST_F(DosPathHost, FirstMappingOfALetterIsUsed) {
  drives = {{'c', "/srv/dos/c"}, {'C', "/elsewhere"}};
  EXPECT_EQ(resolve("C:\\BBS\\").path, "/srv/dos/c/bbs/");
}

TEST_F(DosPathHost, RootOfTheCurrentDriveIsRefused) {
  for (std::string_view dos_path : {"\\BBS\\BULL\\", "/BBS/BULL/", "\\"}) {
    SCOPED_TRACE(dos_path);
    HostDirectory result = resolve(dos_path);
    EXPECT_EQ(result.path, "");
    EXPECT_EQ(result.error, "\nCONFIG.BBS names the bulletin directory " +
                                std::string(dos_path) +
                                ", on the drive the BBS runs from, which this host cannot "
                                "tell: give the directory with --bulletin-dir DIR.");
  }
}

TEST_F(DosPathHost, DirectoriesDosCannotTellApartAreRefused) {
  HostDirectory result = resolve("C:\\gaMes\\X\\");
  EXPECT_EQ(result.path, "");
  EXPECT_EQ(result.error,
            "\nCONFIG.BBS names the bulletin directory C:\\gaMes\\X\\, and in /srv/dos/c/ its "
            "directory gaMes is there twice, as GAMES and Games: DOS cannot tell them apart, "
            "so the run cannot know which the BBS uses. Keep one (move the other away) and "
            "run again, or give the directory with --bulletin-dir DIR.");

  result = resolve("Twice\\");
  EXPECT_EQ(result.error,
            "\nCONFIG.BBS names the bulletin directory Twice\\, and in the BBS directory its "
            "directory Twice is there twice, as TWICE and twice: DOS cannot tell them apart, "
            "so the run cannot know which the BBS uses. Keep one (move the other away) and "
            "run again, or give the directory with --bulletin-dir DIR.");

  // Even a name written exactly as one of them: the BBS may use the other.
  for (std::string_view exact : {"TWICE\\", "twice\\", "Menus\\MAIN\\", "C:\\GAMES\\"}) {
    SCOPED_TRACE(exact);
    result = resolve(exact);
    EXPECT_EQ(result.path, "");
    EXPECT_NE(result.error.find("DOS cannot tell them apart"), std::string::npos);
  }

  result = resolve_dos_directory("twicE", "/srv/bbs", drives, lister());
  EXPECT_NE(result.error.find("and in /srv/bbs its directory twicE is there twice"),
            std::string::npos)
      << result.error;
}

}  // namespace
