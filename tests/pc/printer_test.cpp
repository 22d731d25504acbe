/*
 * Runs Printer against real files, a FIFO and child processes, and checks what arrives at the far
 * end. A job goes through open, write and close in that order: open picks a file or starts a
 * command, write returns how many bytes were taken, and close waits for the command and reports
 * its outcome. Later tests use commands that hang, and check that the wait is bounded and no child
 * process remains.
 */
#include "pc/printer.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pc {
namespace {

using Kind = PrinterTarget::Kind;

// A file that can't be opened comes back as an empty string, so missing output shows up as a
// failed comparison.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "printer-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and dir_ is set only after
    // it has succeeded.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST(PrinterDevice, OnlyPrnInAnyCaseIsThePrinter) {
  const struct {
    const char* name;
    bool printer;
  } cases[] = {{"PRN", true},   {"prn", true},    {"Prn", true}, {"PRN:", true}, {"PRN.TXT", false},
               {"PRNX", false}, {"./PRN", false}, {"PR", false}, {"", false},    {":", false}};
  for (const auto& c : cases) EXPECT_EQ(is_printer_device(c.name), c.printer) << c.name;
}

TEST(PrinterSetting, NamesAFileOrACommandSplitAtBlanks) {
  const struct {
    std::optional<std::string> value;
    PrinterTarget target;
  } cases[] = {
      {std::nullopt, {Kind::command, "", {"lp"}, true}},  // the spooler gets text
      {"", {Kind::command, "", {"lp"}, true}},
      {"/tmp/out put.prn", {Kind::file, "/tmp/out put.prn", {}}},
      {"|cat", {Kind::command, "", {"cat"}}},
      {"|  tee \t /tmp/a  ", {Kind::command, "", {"tee", "/tmp/a"}}},
      {"|", {Kind::not_ready, "", {}}},
      {"|   ", {Kind::not_ready, "", {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printer_target(c.value), c.target) << c.value.value_or("(unset)");
  }
}

TEST_F(PrinterTest, FileKeepsEveryJob) {
  const auto path = dir_ / "paper";
  Printer printer;
  // The second round opens the same path again, so open has to append: truncating would leave just
  // the second job.
  for (const std::string job : {"first\r\n", "second\r\n"}) {
    ASSERT_TRUE(printer.open({Kind::file, path.string(), {}}).ok());
    EXPECT_EQ(printer.write(job.data(), job.size()).value, job.size());
    EXPECT_TRUE(printer.close().ok());
  }
  EXPECT_EQ(ReadAll(path), "first\r\nsecond\r\n");
}

TEST_F(PrinterTest, CommandReceivesTheBytesOnItsInput) {
  const auto path = dir_ / "piped";
  // The explicit length matters: built from the bare literal, the string would end at the NUL and
  // hold only the a.
  const std::string bytes("a\x00\xc4\r\n\x0c", 6);
  Printer printer;
  ASSERT_TRUE(printer.open({Kind::command, "", {"tee", path.string()}}).ok());
  EXPECT_EQ(printer.write(bytes.data(), 6).value, 6u);
  EXPECT_TRUE(printer.close().ok());  // waits for the command
  EXPECT_EQ(ReadAll(path), bytes);
}

TEST_F(PrinterTest, TheSpoolerGetsUtf8Text) {
  const auto path = dir_ / "spooled";
  Printer printer;
  ASSERT_TRUE(printer.open({Kind::command, "", {"tee", path.string()}, true}).ok());
  // CR LF split between two writes, a printer escape code, a form feed, a tab, a lone CR.
  for (const std::string& piece : {std::string("Pr\x82"
                                               "c\xC4\r"),
                                   std::string("\nx\x1B\x0C\t\ry\r\n")}) {
    // The count is of input bytes taken, not of output bytes: the first piece is 6 bytes but grows
    // in UTF-8, and its final CR can't be judged until the next write brings the LF.
    EXPECT_EQ(printer.write(piece.data(), static_cast<uint32_t>(piece.size())).value, piece.size());
  }
  EXPECT_TRUE(printer.close().ok());
  // 0x82 and 0xC4 are é and ─ in code page 437. CR LF becomes LF even across the two writes, the
  // escape byte disappears, and the form feed, tab and lone CR pass through.
  EXPECT_EQ(ReadAll(path), "Préc─\nx\x0C\t\ry\n");
}

TEST_F(PrinterTest, SettingIsReadAtOpen) {
  const auto path = dir_ / "from-setting";
  ASSERT_EQ(setenv("PC_PRINTER", path.c_str(), 1), 0);
  Printer printer;
  // The result is kept rather than asserted here: a failed ASSERT returns at once, and PC_PRINTER
  // would stay set for later tests in this process.
  const bool opened = printer.open().ok();
  unsetenv("PC_PRINTER");
  ASSERT_TRUE(opened);
  EXPECT_EQ(printer.write("x", 1).value, 1u);
  EXPECT_TRUE(printer.close().ok());
  EXPECT_EQ(ReadAll(path), "x");
}

TEST_F(PrinterTest, NotReadyWhenNothingCanBeOpened) {
  const PrinterTarget cases[] = {
      {Kind::not_ready, "", {}},
      {Kind::file, (dir_ / "no-such-dir" / "x").string(), {}},
      {Kind::file, dir_.string(), {}},  // a directory
      {Kind::command, "", {"no-such-printer-command-here"}},
      {Kind::command, "", {(dir_ / "not-a-program").string()}},
  };
  // One Printer serves all the cases, so a failed open must leave it closed. For the commands,
  // open has to learn that the program could not be started; creating a child process is not
  // enough.
  Printer printer;
  for (const auto& target : cases) {
    EXPECT_FALSE(printer.open(target).ok()) << target.path;
    EXPECT_FALSE(printer.is_open());
  }
}

TEST_F(PrinterTest, FullDiskGivesAShortWrite) {
  Printer printer;
  // On Linux /dev/full opens normally but fails writes with ENOSPC, so the error appears in write.
  ASSERT_TRUE(printer.open({Kind::file, "/dev/full", {}}).ok());
  const DosResult result = printer.write("abc", 3);
  EXPECT_EQ(result.value, 0u);
  EXPECT_FALSE(result.ok());
}

TEST_F(PrinterTest, CommandThatStopsReadingGivesAShortWriteNotASignal) {
  Printer printer;
  ASSERT_TRUE(printer.open({Kind::command, "", {"true"}}).ok());
  // More than any pipe buffer holds: the write must end when "true" has gone.
  const std::string lots(1 << 20, 'x');
  const DosResult result = printer.write(lots.data(), static_cast<uint32_t>(lots.size()));
  EXPECT_LT(result.value, lots.size());
  EXPECT_TRUE(printer.close().ok());
}

TEST_F(PrinterTest, CommandThatFailsMakesCloseFail) {
  Printer printer;
  ASSERT_TRUE(printer.open({Kind::command, "", {"false"}}).ok());
  EXPECT_FALSE(printer.close().ok());
  EXPECT_FALSE(printer.close().ok());  // closing twice is harmless
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;

// No child of the test is left, running or unreaped.
bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// Printers that never take their bytes or never end: nothing waits longer than the stall limit
// (or a key), the job fails, and the command is ended and reaped.
TEST_F(PrinterTest, AStuckCommandIsGivenUpEndedAndReaped) {
  const std::string lots(1 << 20, 'x');
  const struct {
    const char* what;
    std::vector<std::string> argv;
    size_t bytes;
    bool short_write;
  } cases[] = {
      {"never reads", {"sleep", "30"}, lots.size(), true},
      {"never reads, the bytes fit in the pipe", {"sleep", "30"}, 100, false},
      {"reads, never ends", {"sh", "-c", "cat >/dev/null; sleep 30"}, lots.size(), false},
      {"deaf to SIGTERM", {"sh", "-c", "trap '' TERM; sleep 4"}, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Printer printer;
    printer.stall_limit = std::chrono::milliseconds(300);
    ASSERT_TRUE(printer.open({Kind::command, "", c.argv}).ok());
    const auto start = Clock::now();
    // Where the bytes fit in the pipe or cat drains them, write succeeds and only close meets the
    // stall. The shell that ignores SIGTERM would run for 4 s, past the 3 s bound below, so
    // SIGTERM alone can't end it in time.
    const DosResult written = printer.write(lots.data(), static_cast<uint32_t>(c.bytes));
    EXPECT_EQ(written.value < c.bytes, c.short_write) << written.value;
    EXPECT_FALSE(printer.close().ok());
    // Far less than the command's own 30 s (and 4 s): it did not wait for it.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST_F(PrinterTest, AKeyEndsTheWaitAtOnce) {
  for (const bool in_close : {false, true}) {
    Printer printer;
    int asked = 0;
    // Says no three times and yes at the fourth call. The total of 4 checked below means that
    // after a yes in write, close doesn't ask again.
    printer.interrupt = [&] { return ++asked > 3; };
    ASSERT_TRUE(printer.open({Kind::command, "", {"sleep", "30"}}).ok());
    const auto start = Clock::now();
    const std::string bytes(in_close ? 10 : 1 << 20, 'x');
    const DosResult written = printer.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(written.value < bytes.size(), !in_close);
    EXPECT_FALSE(printer.close().ok());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));  // the stall limit is 10 s
    EXPECT_EQ(asked, 4);
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST_F(PrinterTest, AFifoNobodyReadsIsNotReady) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Printer printer;
  // A blocking open for writing would wait here for a reader that never comes, and the test would
  // hang.
  EXPECT_FALSE(printer.open({Kind::file, fifo, {}}).ok());
  EXPECT_FALSE(printer.is_open());
}

}  // namespace
}  // namespace pc
