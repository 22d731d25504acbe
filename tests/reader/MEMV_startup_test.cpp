// Start-up and shut-down: the switch, the video mode, finding the program file and its
// document, the fatal errors and the closing screen. Whole runs end the process, so each runs
// as a child and leaves its last screen in a snapshot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document_fixture.hpp"

namespace volumina::testing {
namespace {

// Leading blanks are skipped, letters become capitals, and the word ends at a blank or the next
// slash, so "/CGA/NB" gives "/CGA". Quotes keep a blank inside the word and are dropped
// themselves, even when the closing one is absent.
TEST(ReadSwitchTest, FirstArgumentOnly) {
  struct Case {
    const char* line;
    const char* word;
  };
  for (const Case c : {Case{"/cga", "/CGA"}, Case{"  /Nb", "/NB"}, Case{"/CGA/NB", "/CGA"},
                       Case{"/NB /CGA", "/NB"}, Case{"/CGAX", "/CGAX"}, Case{"CGA", "CGA"},
                       Case{"/CGAXYZW", "/CGAXY"}, Case{"'/nb x'", "/NB X"}, Case{"\"/cga", "/CGA"},
                       Case{"", ""}}) {
    // Seven bytes hold six characters and leave one over for an end mark: "/CGAXYZW" comes back as
    // "/CGAXY".
    char buffer[7];
    EXPECT_EQ(ReadSwitch(c.line, buffer), c.word) << c.line;
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The snapshot's screen line *row* (1-based) and its "mode N" line.
std::string SnapshotRow(const std::string& snapshot, int row) {
  std::istringstream in(snapshot);
  std::string line;
  for (int r = 1; r <= row && std::getline(in, line); ++r) {
  }
  return line;
}
// Searches from the end, so the same word on a screen row above is not taken for the mode line; 5
// skips "mode " itself. Without such a line the result is -1, which equals none of the modes
// compared.
int SnapshotMode(const std::string& snapshot) {
  const size_t at = snapshot.rfind("mode ");
  return at == std::string::npos ? -1 : std::atoi(snapshot.c_str() + at + 5);
}

// The defaults describe a run that ends normally with code 0. Tests fill this with designated
// initializers, which must follow the declaration order, so moving a field breaks them.
struct ChildRun {
  std::string program;  // the program file the environment names
  std::string events = "key Alt-x\nwait 1\nkey O";
  std::vector<std::string> args;
  // Child takes the major number from the first character and the minor from the third on, so
  // "6.22" gives 6 and 22; the major number must be a single digit.
  const char* dos = "6.22";
  int mode = 3;
  std::string directory;  // the current directory, when set
};

// The reader runs in a separate process, so nothing it changes in memory comes back to the test.
// Results travel through the exit code, standard error and files in dir_, which is made anew for
// each test.
class StartupTest : public ReaderTest {
 protected:
  void SetUp() override {
    char name[] = "/tmp/volumina-start-XXXXXX";
    dir_ = mkdtemp(name);
    snapshot_ = dir_ + "/last.txt";
  }
  void TearDown() override {
    ReaderTest::TearDown();
    std::system(("rm -rf " + dir_).c_str());
  }
  [[noreturn]] void Child(const ChildRun& run) {
    BootReader(run.events, run.program);
    pc::machine().set_snapshot_path(snapshot_);
    pc::machine().dos.set_version(static_cast<uint8_t>(run.dos[0] - '0'),
                                  static_cast<uint8_t>(std::atoi(run.dos + 2)));
    // BIOS interrupt 10h with AH = 0 sets the video mode in AL. This must come before ReaderMain,
    // which has to find run.mode active to be able to restore it.
    pc::Regs r;
    r.set_ah(0x00);
    r.set_al(static_cast<uint8_t>(run.mode));
    pc::machine().int86(0x10, r);
    // No test expects code 99, so a failed chdir shows up as a wrong exit code instead of a run in
    // the wrong directory.
    if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) std::_Exit(99);
    std::vector<std::string> args = run.args;
    std::vector<char*> argv = {const_cast<char*>("volumina")};
    for (auto& a : args) argv.push_back(a.data());
    ReaderMain(static_cast<int>(argv.size()), argv.data());
  }
  std::string Snapshot() const { return ReadAll(snapshot_); }

  std::string dir_, snapshot_;
};

std::string Issue() {
  return BuildDocument(MzImage(512), {{.name = "Sommaire", .text = "Le sommaire"}});
}

TEST_F(StartupTest, NormalEndLeavesTheClosingScreen) {
  TempFile file(Issue());
  EXPECT_EXIT(Child({.program = file.path()}), ::testing::ExitedWithCode(0), "");
  const std::string screen = Snapshot();
  EXPECT_NE(SnapshotRow(screen, 3).find("Cet Hyper-Texte à été réalisé grâce au Shareware :"),
            std::string::npos)
      << screen;
  EXPECT_NE(SnapshotRow(screen, 12).find("2.43"), std::string::npos);
  EXPECT_NE(screen.find("cursor 1 25"), std::string::npos);
}

TEST_F(StartupTest, VideoModeIsKeptInMonoAndRestoredOtherwise) {
  TempFile file(Issue());
  // The runs overwrite the same last.txt, so the mode is read right after each one. Neighbouring
  // modes differ, so a snapshot left over from the run before would fail the comparison.
  for (const int mode : {7, 1, 3}) {
    EXPECT_EXIT(Child({.program = file.path(), .mode = mode}), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(SnapshotMode(Snapshot()), mode);
  }
  // During the run: mode 3 unless the adapter is monochrome.
  for (const auto& [start, during] : {std::pair{1, 3}, std::pair{7, 7}}) {
    // The snap event falls between Alt-x and the answer O, while the reader is still running;
    // last.txt is written only at the end. A start in mode 1 thus shows 3 here.
    EXPECT_EXIT(Child({.program = file.path(),
                       .events = "key Alt-x\nsnap " + dir_ + "/run.txt\nwait 1\nkey O",
                       .mode = start}),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(SnapshotMode(ReadAll(dir_ + "/run.txt")), during) << start;
  }
}

TEST_F(StartupTest, SwitchesTakeEffect) {
  TempFile file(Issue());
  // "/NB": the page is drawn in mono attributes.
  const std::string during = dir_ + "/run.txt";
  EXPECT_EXIT(Child({.program = file.path(),
                     .events = "key Alt-x\nsnap " + during + "\nwait 1\nkey O",
                     .args = {"/nb"}}),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(SnapshotRow(ReadAll(during), 28).substr(2, 2), "07");  // row 3, column 2 attribute
  // "/CGA" copies through the retrace and shows the same screen.
  EXPECT_EXIT(Child({.program = file.path(),
                     .events = "key Alt-x\nsnap " + during + "\nwait 1\nkey O",
                     .args = {"/CGA"}}),
              ::testing::ExitedWithCode(0), "");
  EXPECT_NE(SnapshotRow(ReadAll(during), 3).find("Le sommaire"), std::string::npos);
}

// Both runs name the same useless program path, so only the presence of VOLUMINA.EXE in the
// current directory turns code 100 into 0.
TEST_F(StartupTest, OldDosNeedsVoluminaExeInTheCurrentDirectory) {
  EXPECT_EXIT(Child({.program = "/nowhere",
                     .events = "snap " + dir_ + "/box.txt\nkey Enter",
                     .dos = "2.11",
                     .directory = dir_}),
              ::testing::ExitedWithCode(100),
              // With no terminal to show it, the box is on standard error too.
              "volumina: Version de DOS inférieure à la 3.00.\nvolumina: Pour faire fonctionner "
              "correctement\nvolumina: ce programme avec ce DOS, veuillez\nvolumina: le renommer "
              "en VOLUMINA.EXE.\n");
  // Taken before Enter closes the box. Its four lines start on row 12, which puts the last one on
  // row 15.
  const std::string box = ReadAll(dir_ + "/box.txt");
  EXPECT_NE(SnapshotRow(box, 12).find("Version de DOS inférieure à la 3.00."), std::string::npos)
      << box;
  EXPECT_NE(SnapshotRow(box, 15).find("le renommer en VOLUMINA.EXE."), std::string::npos);
  EXPECT_EQ(SnapshotRow(Snapshot(), 12), std::string(80, ' '));  // cleared at the end
  std::ofstream(dir_ + "/VOLUMINA.EXE", std::ios::binary) << Issue();
  EXPECT_EXIT(Child({.program = "/nowhere", .dos = "2.11", .directory = dir_}),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupTest, MissingProgramFileEndsWith101) {
  // A deep path is a fine program file here; a missing one is refused, its name cut in the box.
  std::string deep = dir_;
  for (int i = 0; i < 6; ++i) {
    deep += "/un-repertoire-assez-long-" + std::to_string(i);
    mkdir(deep.c_str(), 0755);
  }
  std::ofstream(deep + "/VOLUMINA.EXE", std::ios::binary) << Issue();
  EXPECT_EXIT(Child({.program = deep + "/VOLUMINA.EXE"}), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      Child({.program = deep + "/ABSENT.EXE", .events = "snap " + dir_ + "/box.txt\nkey Enter"}),
      ::testing::ExitedWithCode(101), "volumina: Fichier :" + dir_ + "/un-repertoire");
  // " Fichier :" takes 10 of the 65 characters, so 55 characters of the path remain before the
  // blank and the frame.
  const std::string expected = (" Fichier :" + deep).substr(0, 65);
  EXPECT_NE(SnapshotRow(ReadAll(dir_ + "/box.txt"), 12).find(expected + " │"), std::string::npos);
}

TEST_F(StartupTest, BareAndStrippedReadersEndWith102) {
  // The test program itself serves as a reader without a document. Bound to one, the same image
  // runs to code 0, so the absent document alone accounts for the 102 that follows.
  const std::string self = ReadAll("/proc/self/exe");
  const std::string bound = dir_ + "/bound";
  std::ofstream(bound, std::ios::binary)
      << BuildDocument(self, {{.name = "Sommaire", .text = "x"}});
  EXPECT_EXIT(Child({.program = bound}), ::testing::ExitedWithCode(0), "") << "an ELF image";
  EXPECT_EXIT(
      Child({.program = "/proc/self/exe", .events = "snap " + dir_ + "/box.txt\nkey Enter"}),
      ::testing::ExitedWithCode(102),
      "volumina: Attention !!!  Ce fichier a été altéré, il ne peut s'exécuter\n(.*\n){3}"
      "volumina: de distribution.\n");
  EXPECT_NE(
      SnapshotRow(ReadAll(dir_ + "/box.txt"), 8).find("Attention !!!  Ce fichier a été altéré"),
      std::string::npos);
  const std::string stripped = dir_ + "/stripped";
  // strip writes out only what the ELF headers describe, so a document bound behind the image is
  // lost. The assertion stops the test if strip fails, since the next run needs its output file.
  ASSERT_EQ(std::system(("strip -o " + stripped + " " + bound + " 2>/dev/null").c_str()), 0);
  EXPECT_EXIT(Child({.program = stripped, .events = "key Enter"}), ::testing::ExitedWithCode(102),
              "");
}

}  // namespace
}  // namespace volumina::testing
