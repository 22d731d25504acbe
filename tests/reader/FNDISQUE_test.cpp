// File existence and the search along a list of directories, by the host's rule and DOS's.
#include "reader/input/FNDISQUE.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "reader/input/Convert.hpp"
#include "tests/reader/reader_fixture.hpp"

namespace volumina {
namespace {

namespace fs = std::filesystem;

// A scratch directory that is also the current directory for the test, so that DOS-style
// names such as C:\DOS\PROG.EXE are plain file names in it.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::BootHeadless("", false);
    char pattern[] = "/tmp/fndisque-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  void Touch(const std::string& name, const std::string& bytes = "x") {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  void SetVariable(const std::string& assignment) {
    pc::machine().dos.set_environment({"COMSPEC=C:\\COMMAND.COM", assignment}, "/bin/prog");
  }

  fs::path dir_, old_cwd_;
};

TEST_F(FilesTest, FileExists) {
  Touch("plain.txt");
  Touch("locked.txt");
  chmod("locked.txt", 0444);
  EXPECT_TRUE(FileExists("plain.txt"));
  EXPECT_TRUE(FileExists("locked.txt"));
  EXPECT_TRUE(FileExists((dir_ / "plain.txt").string()));
  EXPECT_FALSE(FileExists("missing.txt"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("nodir/plain.txt"));
  const char name[16] = "plain.txt";  // a character array ends at its NUL
  EXPECT_TRUE(FileExists({name, sizeof name}));
}

TEST_F(FilesTest, DosRuleWithTheDosExample) {
  SetVariable("PATH=C:\\DOS;C:\\UTIL\\");
  std::string result = "old";
  EXPECT_FALSE(FindAlongPath("PROG.EXE", "PATH", result, PathRule::dos));
  EXPECT_EQ(result, "");
  Touch("C:\\UTIL\\PROG.EXE");
  EXPECT_TRUE(FindAlongPath("PROG.EXE", "PATH", result, PathRule::dos));
  EXPECT_EQ(result, "C:\\UTIL\\PROG.EXE");
  Touch("C:\\DOS\\PROG.EXE");  // the first directory that has the file wins
  EXPECT_TRUE(FindAlongPath("PROG.EXE", "PATH", result, PathRule::dos));
  EXPECT_EQ(result, "C:\\DOS\\PROG.EXE");
}

TEST_F(FilesTest, EmptyDirectoriesAreNotTried) {
  Touch("\\PROG.EXE");                 // what an empty directory name would give
  Touch("/PROG.EXE" + std::string());  // harmless: the scratch directory is not "/"
  for (const char* path : {"PATH=C:\\DOS;", "PATH=;;", "PATH=;C:\\DOS", "PATH="}) {
    SetVariable(path);
    std::string result = "old";
    EXPECT_FALSE(FindAlongPath("PROG.EXE", "PATH", result, PathRule::dos)) << path;
    EXPECT_EQ(result, "") << path;
  }
}

TEST_F(FilesTest, AbsentVariableAndExactNames) {
  Touch("C:\\DOS\\PROG.EXE");
  SetVariable("PATH=C:\\DOS");
  std::string result = "old";
  EXPECT_FALSE(FindAlongPath("PROG.EXE", "path", result, PathRule::dos));
  EXPECT_EQ(result, "");
  EXPECT_FALSE(FindAlongPath("PROG.EXE", "PAT", result, PathRule::dos));
  EXPECT_FALSE(FindAlongPath("PROG.EXE", "NOPATH", result, PathRule::dos));
  EXPECT_TRUE(FindAlongPath("PROG.EXE", "PATH", result, PathRule::dos));
  EXPECT_EQ(GetEnvironmentValue("COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_EQ(GetEnvironmentValue("COMSPE"), std::nullopt);
}

TEST_F(FilesTest, HostRule) {
  fs::create_directories("a");
  fs::create_directories("b/");
  fs::create_directories("c");
  Touch("b/prog");
  Touch("c/prog");
  SetVariable("PATH=" + (dir_ / "a").string() + "::" + (dir_ / "b").string() +
              "/:" + (dir_ / "c").string());
  std::string result;
  EXPECT_TRUE(FindAlongPath("prog", "PATH", result));
  EXPECT_EQ(result, (dir_ / "b/prog").string());
  // Relative directories, and no doubled separator after one that ends with it.
  SetVariable("PATH=a:c/");
  EXPECT_TRUE(FindAlongPath("prog", "PATH", result));
  EXPECT_EQ(result, "c/prog");
  EXPECT_FALSE(FindAlongPath("other", "PATH", result));
  EXPECT_EQ(result, "");
}

TEST_F(FilesTest, LongListsAreWalkedWhole) {
  std::string path = "PATH=";
  for (int i = 0; i < 40; ++i) path += (dir_ / ("missing" + std::to_string(i))).string() + ":";
  fs::create_directories("found");
  Touch("found/prog");
  path += (dir_ / "found").string();
  ASSERT_GT(path.size(), 1000u);
  SetVariable(path);
  std::string result;
  EXPECT_TRUE(FindAlongPath("prog", "PATH", result));
  EXPECT_EQ(result, (dir_ / "found/prog").string());
}

TEST_F(FilesTest, ReadWordIsLittleEndianAndZeroPastTheEnd) {
  Touch("words.bin", std::string("\x34\x12\xFF", 3));
  pc::Dos& dos = pc::machine().dos;
  const pc::DosResult opened = dos.open("words.bin", pc::OpenMode::read);
  ASSERT_TRUE(opened.ok());
  const auto handle = static_cast<uint16_t>(opened.value);
  uint16_t value = 0;
  ReadWord(handle, value);
  EXPECT_EQ(value, 0x1234);
  ReadWord(handle, value);
  EXPECT_EQ(value, 0x00FF);  // one byte left
  ReadWord(handle, value);
  EXPECT_EQ(value, 0);  // at the end
  static_cast<void>(dos.close(handle));
}

}  // namespace
}  // namespace volumina
