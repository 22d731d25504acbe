// Printing a chapter from the device question on: the file-name entry, the printer setting,
// the output bytes and the error boxes.
#include "reader/tools/Printing.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reader/core/MemvVars.hpp"
#include "tools_fixture.hpp"

namespace volumina::testing {
namespace {

const std::string kRule = std::string(78, '\xC4') + "\r\n\r\n";
const std::string kArticleBytes =
    "Pr\x82"
    "c\x82"
    "dent: Sommaire             Courant : Article              Page :      1\r\n" +
    kRule + "Voir {Suite}\r\n***fin\r\n";
// The same printout written to a file: UTF-8 text with LF line ends.
const std::string kArticleText =
    "Précédent: Sommaire             Courant : Article              Page :      1\n" +
    [] {
      std::string rule;
      for (int i = 0; i < 78; ++i) rule += "─";
      return rule;
    }() +
    "\n\nVoir {Suite}\n***fin\n";

// The print loop polls the keyboard between records; a key long after the end keeps the
// headless PC from taking those polls for a program stuck waiting.
const std::string kKeyMuchLater = "wait 1000\nkey F3\n";

class PrintingTest : public ToolsTest {
 protected:
  void TearDown() override {
    unsetenv("PC_PRINTER");
    ToolsTest::TearDown();
  }

  // Keys are spaced by waits where the dialogs flush the keyboard, as a user's keys would be.
  // The reader showing "Article", left "Sommaire" to come here; every text shown on row 12
  // (where message boxes write) is kept.
  void Start(std::string_view events, const char* printer = nullptr) {
    if (printer != nullptr) setenv("PC_PRINTER", printer, 1);
    ProbeHost* host =
        Open({{"Article", {"`112Voir [Suite]", "\x03\x03*fin"}}, {"Sommaire", {"x"}}}, events);
    ShowChapter("Article");
    std::strcpy(vars().History[1].name, "Sommaire            ");
    vars().HistoryDepth = 1;
    host->on_poll = [this](pc::Machine&) { row12_.push_back(RowText(12, 1, 80)); };
    before_ = ScreenBytes();
  }

  bool Shown(std::string_view text) const {
    for (const auto& row : row12_) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::string before_;
  std::vector<std::string> row12_;
};

TEST_F(PrintingTest, NothingIsPrintedWithoutADeviceOrAName) {
  for (const char* events :
       {"key Esc\n", "key d\nwait 1\nkey Enter\n", "key D\nwait 1\nkey Esc\n", "key x\n"}) {
    SCOPED_TRACE(events);
    Start(events, (dir_ / "printer").c_str());
    PrintChapter();
    EXPECT_EQ(ScreenBytes(), before_);
    EXPECT_EQ(vars().CursorDepth, 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "printer"));
  }
}

TEST_F(PrintingTest, TheQuestionAndARightClickThatAnswersDisk) {
  Start("wait 1\nmouse 300 104 right\nwait 1\nmouse 300 104\n");
  EXPECT_THROW(PrintChapter(), NoEventLeft);  // waiting in the name entry
  EXPECT_EQ(RowText(13, 24, 31), "Choix du p\x82riph\x82rique de sortie");
  EXPECT_EQ(RowText(14, 24, 31), "   [I]mprimante     [D]isque   ");
  EXPECT_EQ(AttrAt(14, 45), 0x7F);  // the answer drawn selected
  EXPECT_EQ(RowText(17, 32, 17),
            "Fichier \x85 Cr\x82"
            "er ?");
  EXPECT_EQ(AttrAt(19, 3), 0x0F);  // the 74-column entry field, at column 3
}

TEST_F(PrintingTest, ToAFileNamedAsTyped) {
  const auto path = dir_ / "Article.TXT";
  std::ofstream(path) << std::string(10000, 'z');  // an older, longer file is replaced
  Start("key D\nwait 1\ntype " + path.string() + "\nkey Enter\n" + kKeyMuchLater);
  PrintChapter();
  EXPECT_EQ(ReadFile(path), kArticleText);
  EXPECT_EQ(ScreenBytes(), before_);
  EXPECT_FALSE(Shown("Probl"));
}

TEST_F(PrintingTest, ToThePrinterSetting) {
  const auto path = dir_ / "printed";
  for (const std::string& printer : {path.string(), "|tee " + path.string()}) {
    SCOPED_TRACE(printer);
    std::filesystem::remove(path);
    Start("key i\n" + kKeyMuchLater, printer.c_str());
    PrintChapter();
    EXPECT_EQ(ReadFile(path), kArticleBytes);
    EXPECT_EQ(ScreenBytes(), before_);
  }
}

TEST_F(PrintingTest, FailuresAreShownAndTheScreenComesBack) {
  const std::string missing_dir = (dir_ / "no-such-dir" / "x").string();
  const struct {
    std::string events;
    const char* printer;
    const char* box;
  } cases[] = {
      {"key I\n", "|no-such-printer-command",
       "Imprimante non pr\x88te ou nom de fichier incorrect."},
      {"key I\n", "|", "Imprimante non pr\x88te ou nom de fichier incorrect."},
      {"key D\nwait 1\ntype " + missing_dir + "\nkey Enter\n", nullptr,
       "Imprimante non pr\x88te ou nom de fichier incorrect."},
      {"key D\nwait 1\ntype /dev/full\nkey Enter\n", nullptr,
       "Probl\x8Ame en impression - abandon."},
      {"key I\n", "/dev/full", "Probl\x8Ame en impression - abandon."},
      {"key I\n", "|false", "Probl\x8Ame en impression - abandon."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    Start(c.events + "wait 20\nkey Enter\n", c.printer);  // the key that closes the box
    PrintChapter();
    EXPECT_TRUE(Shown(std::string(c.box) + "<\xD9"));
    EXPECT_EQ(ScreenBytes(), before_);
    EXPECT_EQ(vars().CursorDepth, 0);
  }
}

TEST_F(PrintingTest, AKeyStopsAfterTheRecordBeingWritten) {
  const auto path = dir_ / "stopped";
  Start("key D\nwait 1\ntype " + path.string() + "\nkey Enter\nkey x\nwait 20\nkey Enter\n");
  PrintChapter();
  EXPECT_TRUE(Shown("Abandon Utilisateur.<\xD9"));
  const std::string written = ReadFile(path);
  EXPECT_LT(written.size(), kArticleText.size());
  EXPECT_EQ(written, kArticleText.substr(0, written.size()));
  EXPECT_EQ(ScreenBytes(), before_);
}

// A printer command that takes the bytes but never ends keeps the job waiting; the box says a
// key interrupts, and it does, at once: the command is ended and reaped.
TEST_F(PrintingTest, AKeyEndsTheWaitForAStuckPrinter) {
  for (const char* printer : {"|sleep 30", "|sh -c 'cat >/dev/null; sleep 30'"}) {
    SCOPED_TRACE(printer);
    Start("key I\nwait 5\nkey x\nwait 20\nkey Enter\n", printer);
    const auto start = std::chrono::steady_clock::now();
    PrintChapter();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(Shown("Abandon Utilisateur.<\xD9"));
    EXPECT_EQ(ScreenBytes(), before_);
    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
  }
}

TEST_F(PrintingTest, AFileGetsUtf8TextByteForByte) {
  // Two pages: accents, a run code, a button and a tab on the first line, 63 more lines.
  std::vector<std::string> lines = {
      "\x90t\x82 \x85 l'\x82"
      "cole \x03\x05\xCD [Suite] \x9E\t\xFE fin"};
  for (int i = 2; i <= 64; ++i) lines.push_back("l" + std::to_string(i));
  const auto path = dir_ / "long.txt";
  Open({{"Long", lines}}, "key D\nwait 1\ntype " + path.string() + "\nkey Enter\n" + kKeyMuchLater);
  ShowChapter("Long");
  PrintChapter();
  std::string rule;
  for (int i = 0; i < 78; ++i) rule += "\xE2\x94\x80";  // U+2500
  auto header = [](int page) {
    return " Courant : Long" + std::string(16, ' ') + " Page :      " + std::to_string(page) + "\n";
  };
  std::string expected = header(1) + rule + "\n\n" +
                         "\xC3\x89t\xC3\xA9 \xC3\xA0 l'\xC3\xA9"
                         "cole \xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90"
                         " {Suite} \xE2\x82\xA7\t\xE2\x96\xA0 fin\n";
  for (int i = 2; i <= 63; ++i) expected += "l" + std::to_string(i) + "\n";
  expected += "\x0C\n" + header(2) + rule + "\n\nl64\n";
  EXPECT_EQ(ReadFile(path), expected);
}

}  // namespace
}  // namespace volumina::testing
