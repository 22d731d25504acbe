// Script lines that start programs: lookup as written and along PATH, the command processor,
// the DOS error box, and real children on the host.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reader/script/ANALLEXI.hpp"
#include "tests/reader/language_fixture.hpp"

namespace volumina::testing {
namespace {

using External = ScriptTest;

// Leading blanks of the line are skipped and runs of blanks separate arguments. The quoted pair
// stays one argument without its quotes, and a trailing blank, as in the third line, adds no empty
// argument.
TEST_F(External, ProgramFoundAsWrittenGetsTheTextAfterTheFirstBlank) {
  Boot("");
  const std::string prog = MakeFile("prog.exe", "", true);
  SetPage({"  " + prog + " one  \"two three\" four", prog, prog + " "});
  EXPECT_EQ(RunScript(), 0);
  const std::vector<ProgramStart> expected = {
      {prog, {"one", "two three", "four"}}, {prog, {}}, {prog, {}}};
  EXPECT_EQ(recorded_starts, expected);
}

// The directory that does not exist comes first, so the search has to go past a failed entry. The
// start is recorded with the full path found, not with the bare word of the script line.
TEST_F(External, ProgramFoundAlongThePath) {
  Boot("");
  std::filesystem::create_directories(dir_ / "bin");
  MakeFile("bin/tool.com", "", true);
  SetDosVariable("PATH", "/nonexistent-dir:" + (dir_ / "bin").string());
  SetPage({"tool.com /x"});
  EXPECT_EQ(RunScript(), 0);
  ASSERT_EQ(recorded_starts.size(), 1u);
  EXPECT_EQ(recorded_starts[0], (ProgramStart{(dir_ / "bin/tool.com").string(), {"/x"}}));
}

// The word must match a file name exactly: "tool" does not find bin/tool.exe. The queued Enter
// answers the error box, after which the script goes on to its next line.
TEST_F(External, NoExtensionIsAddedOrTried) {
  Boot("wait 1\nkey Enter");
  std::filesystem::create_directories(dir_ / "bin");
  MakeFile("bin/tool.exe", "", true);
  SetDosVariable("PATH", (dir_ / "bin").string());
  SetPage({"tool", "ECRIT 1 1 7 on"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_TRUE(recorded_starts.empty());
  EXPECT_EQ(RowText(13, 12, 30), Cp437("Programme Externe non-trouvé !"));
  EXPECT_EQ(RowText(1, 1, 2), "on");
}

TEST_F(External, CommandProcessorLine) {
  // COMSPEC wins over SHELL, an empty COMSPEC counts as absent, and /bin/sh is the last resort.
  // One blank after the star is dropped, so "*  ls" passes " ls". The remaining text is a single
  // argument after -c, its quotes and double blanks untouched, because splitting it is the shell's
  // work.
  const struct {
    std::optional<std::string> comspec, shell;
    std::string line;
    ProgramStart start;
  } cases[] = {
      {std::nullopt, "/bin/myshell", "*", {"/bin/myshell", {}}},
      // No word is lost when no blank follows the star.
      {std::nullopt, "/bin/myshell", "*echo", {"/bin/myshell", {"-c", "echo"}}},
      {std::nullopt, "/bin/myshell", "*echo x  y", {"/bin/myshell", {"-c", "echo x  y"}}},
      {std::nullopt, "/bin/myshell", "*  ls", {"/bin/myshell", {"-c", " ls"}}},
      {std::nullopt,
       "/bin/myshell",
       "* ls -l  \"a b\"",
       {"/bin/myshell", {"-c", "ls -l  \"a b\""}}},
      {std::nullopt, std::nullopt, "* echo hi", {"/bin/sh", {"-c", "echo hi"}}},
      {"/opt/command.com", "/bin/myshell", "* dir", {"/opt/command.com", {"-c", "dir"}}},
      {"", "/bin/myshell", "*", {"/bin/myshell", {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Boot("");
    SetDosVariable("COMSPEC", c.comspec);
    SetDosVariable("SHELL", c.shell);
    SetPage({c.line});
    EXPECT_EQ(RunScript(), 0);
    ASSERT_EQ(recorded_starts.size(), 1u);
    EXPECT_EQ(recorded_starts[0], c.start);
  }
}

TEST_F(External, LongNamesAndArgumentsAreCut) {
  Boot("");
  // The directory with its slash must be shorter than 65 characters, since the subtraction below
  // is unsigned and pads the name to exactly 65.
  const std::string dir = dir_.string() + "/";
  // A first word of 65 characters or more: the name is its first 65, the rest are arguments.
  const std::string name = dir + std::string(65 - dir.size(), 'n');
  MakeFile(name.substr(dir.size()), "", true);
  // The first line's word has 68 characters, so "XYZ" spills over into the arguments. In the
  // second, the 63 characters kept are the blank and 62 of the 70 letters.
  SetPage({name + "XYZ rest", name + " " + std::string(70, 'a')});
  EXPECT_EQ(RunScript(), 0);
  ASSERT_EQ(recorded_starts.size(), 2u);
  EXPECT_EQ(recorded_starts[0], (ProgramStart{name, {"XYZ", "rest"}}));
  // Exactly 65: the arguments begin with the blank, and 63 characters of them are kept.
  EXPECT_EQ(recorded_starts[1], (ProgramStart{name, {std::string(62, 'a')}}));
}

TEST_F(External, RunCodesOfTheLineAreExpanded) {
  Boot("");
  const std::string prog = MakeFile("p", "", true);
  // The braces build a string of three characters: the marker, the count 3 and the letter to
  // repeat.
  SetPage({prog + " " + std::string{kRunMarker, 3, 'z'}});
  EXPECT_EQ(RunScript(), 0);
  ASSERT_EQ(recorded_starts.size(), 1u);
  EXPECT_EQ(recorded_starts[0].arguments, std::vector<std::string>{"zzz"});
}

TEST_F(External, FailedStartShowsTheDosBox) {
  const struct {
    uint16_t code;
    std::string shown;
  } cases[] = {{8, "    8"}, {2, "    2"}, {11, "   11"}};
  for (const auto& c : cases) {
    Boot("wait 1\nkey Enter");
    recorded_result = c.code;
    const std::string prog = MakeFile("big.exe", "", true);
    SetPage({"REM", prog, "ECRIT 1 1 7 after"});
    EXPECT_EQ(RunScript(), 0);
    EXPECT_EQ(RowText(12, 12, 55),
              "Erreur Dos " + c.shown + " en ligne      2 du script de cet page.");
    EXPECT_EQ(AttrAt(12, 12), 0x7C);
    // Column 23 begins the five-column error code and column 43 holds the line number's last
    // digit; both stand out from the 7Ch text.
    EXPECT_EQ(AttrAt(12, 23), 0x7F);
    EXPECT_EQ(AttrAt(12, 43), 0x7F);
    EXPECT_EQ(CharAt(13, 69), 0xD9);  // 3 rows high
    EXPECT_EQ(RowText(1, 1, 5), "after");
  }
}

// Real children on the host.
class Children : public ScriptTest {
 protected:
  // A missing file gives an empty string, so a child that never ran shows up as a failed
  // comparison.
  std::string Output() {
    std::ifstream in(dir_ / "out.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// The brackets make the argument boundaries visible, and appending keeps the output of both runs
// in order. The child finds the output file only through a variable set in the DOS environment.
TEST_F(Children, ArgumentsEnvironmentAndExitCodes) {
  Boot("", true, /*real_programs=*/true);
  SetDosVariable("SCRIPT_TEST_OUT", (dir_ / "out.txt").string());
  const std::string prog = MakeFile(
      "args.sh",
      "#!/bin/sh\nfor a; do printf '[%s]' \"$a\"; done >> \"$SCRIPT_TEST_OUT\"\nexit 3\n", true);
  // A child that ends with a non-zero exit code gives no message (no key waits for one).
  SetPage({prog + " a \"b c\"", prog + " d", "ECRIT 1 1 7 after"});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_EQ(Output(), "[a][b c][d]");
  EXPECT_EQ(RowText(1, 1, 5), "after");
}

TEST_F(Children, CommandProcessorRunsTheCommandLine) {
  Boot("", true, /*real_programs=*/true);
  SetDosVariable("COMSPEC", std::nullopt);
  SetDosVariable("SHELL", "/bin/sh");
  // Only a shell would reduce the three blanks to one and carry out the redirection, so the
  // expected output shows that the line reached it whole.
  SetPage({"* echo one   two > " + (dir_ / "out.txt").string()});
  EXPECT_EQ(RunScript(), 0);
  EXPECT_EQ(Output(), "one two\n");
}

// Both files are found, so the box reports the start's own failure: code 5 without execute
// permission, 11 for an executable file whose content is no program.
TEST_F(Children, StartThatFailsShowsItsDosCode) {
  const struct {
    std::string name, body;
    bool executable;
    std::string code;
  } cases[] = {
      {"noexec.exe", "#!/bin/sh\n", false, "    5"},
      {"garbage.exe", "\x01\x02 not a program", true, "   11"},
  };
  for (const auto& c : cases) {
    Boot("wait 1\nkey Enter", true, /*real_programs=*/true);
    SetPage({MakeFile(c.name, c.body, c.executable)});
    EXPECT_EQ(RunScript(), 0);
    EXPECT_EQ(RowText(12, 12, 16), "Erreur Dos " + c.code) << c.name;
  }
}

}  // namespace
}  // namespace volumina::testing
