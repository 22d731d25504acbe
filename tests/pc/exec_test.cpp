// DOS EXEC on the host's process facility: arguments, environment, status, start failures.
#include "pc/exec.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/hosts/headless.hpp"
#include "pc/machine.hpp"

namespace pc {
namespace {

namespace fs = std::filesystem;

TEST(SplitCommandTail, Cases) {
  const struct {
    std::string_view tail;
    std::vector<std::string> arguments;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b  c", {"a", "b", "c"}},
      {"  lead and trail  ", {"lead", "and", "trail"}},
      {"tab\there", {"tab", "here"}},
      {"\"two words\" x", {"two words", "x"}},
      {"pre\"fix mid\"post", {"prefix midpost"}},
      {"\"\" empty", {"", "empty"}},
      {"\"unclosed quote  ", {"unclosed quote  "}},
      {"C:\\DOS\\ /X", {"C:\\DOS\\", "/X"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_command_tail(c.tail), c.arguments) << c.tail;
}

// Records the host's suspend and resume calls, and whether the child had run by then.
class RecordingHost : public Host {
 public:
  RecordingHost(std::unique_ptr<HeadlessHost> inner, fs::path marker)
      : inner_(std::move(inner)), marker_(std::move(marker)) {}
  uint64_t now_ns() override { return inner_->now_ns(); }
  void poll(Machine& m, PollKind kind) override { inner_->poll(m, kind); }
  void wait(Machine& m, uint64_t deadline, WaitKind kind) override {
    inner_->wait(m, deadline, kind);
  }
  void present(Machine& m) override { inner_->present(m); }
  bool has_mouse() const override { return false; }
  // The sign tells whether the marker file existed at the call. A child that writes the file turns
  // the expected record into "S-R+".
  void suspend(Machine&) override { calls += fs::exists(marker_) ? "S+" : "S-"; }
  void resume(Machine&) override { calls += fs::exists(marker_) ? "R+" : "R-"; }
  std::string calls;

 private:
  std::unique_ptr<HeadlessHost> inner_;
  fs::path marker_;
};

class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs that run at the same time out of each other's
    // directory.
    dir_ = fs::temp_directory_path() / ("exec_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    out_ = dir_ / "out.txt";
    setenv("EXEC_TEST_OUT", out_.c_str(), 1);
    // Discards a machine left from before, whose environment was copied without this variable. The
    // variable must therefore be set first.
    reset_machine();
    machine();  // a new machine copies the process's environment into its DOS environment
    unsetenv("EXEC_TEST_OUT");  // so the child can only have it from there
    auto host = std::make_unique<RecordingHost>(make_headless_host(""), out_);
    // Taken before the move below, which hands ownership to the machine. The pointer is good only
    // until reset_machine in TearDown.
    host_ = host.get();
    machine().attach_host(std::move(host));
  }
  void TearDown() override {
    reset_machine();
    fs::remove_all(dir_);
  }

  fs::path Script(const std::string& name, const std::string& body, fs::perms perms) {
    const fs::path path = dir_ / name;
    // The temporary stream is closed at the end of this statement. Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(path) << body;
    fs::permissions(path, perms);
    return path;
  }
  std::string Output() {
    // If the child never wrote the file, the result is an empty string.
    std::ifstream in(out_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_, out_;
  RecordingHost* host_ = nullptr;
};

constexpr fs::perms kExecutable = fs::perms::owner_all;
// Leaves out the execute permission, which is what makes a start fail with access_denied.
constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::owner_write;

TEST_F(ExecTest, ChildGetsItsArgumentsAndTheDosEnvironment) {
  // Prints its own path and each argument in brackets, so an empty argument shows as [] and one
  // with a blank stays visibly whole.
  const fs::path prog = Script("args.sh",
                               "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '[%s]' \"$a\"; done "
                               "> \"$EXEC_TEST_OUT\"\n",
                               kExecutable);
  const ExecResult r = exec_program(machine(), prog, {"one", "two words", ""});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.status(), 0);
  EXPECT_EQ(Output(), "[" + prog.string() + "][one][two words][]");
  // Suspended before the child ran, resumed after it.
  EXPECT_EQ(host_->calls, "S-R+");
}

TEST_F(ExecTest, StatusOfTheChild) {
  const fs::path exits = Script("exit3.sh", "#!/bin/sh\nexit 3\n", kExecutable);
  ExecResult r = exec_program(machine(), exits, {});
  ASSERT_TRUE(r.ok());
  // The low byte is the exit code and the high byte the way the program ended. A child killed by a
  // signal counts as ended by the break key, giving 0x0100 with exit code 0.
  EXPECT_EQ(r.status(), 0x0003);

  const fs::path killed = Script("kill.sh", "#!/bin/sh\nkill -TERM $$\n", kExecutable);
  r = exec_program(machine(), killed, {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.termination, Termination::break_key);
  EXPECT_EQ(r.status(), 0x0100);
}

TEST_F(ExecTest, FailedStartsGiveTheirDosCode) {
  Script("plain.txt", "#!/bin/sh\nexit 0\n", kReadOnly);
  Script("garbage.bin", std::string("\x01\x02\x03 not a program\n"), kExecutable);
  Script("badinterp.sh", "#!/nonexistent/interpreter\n", kExecutable);
  // A path that goes through a plain file is path_not_found, a missing last part file_not_found. A
  // directory can't be executed even though it exists. A script whose interpreter is missing gives
  // file_not_found, because the system reports the interpreter's absence as the program's.
  const struct {
    fs::path program;
    DosError error;
  } cases[] = {
      {dir_ / "missing", DosError::file_not_found},
      {dir_ / "plain.txt" / "below", DosError::path_not_found},
      {dir_ / "plain.txt", DosError::access_denied},
      {dir_, DosError::access_denied},
      {dir_ / "garbage.bin", DosError::bad_format},
      {dir_ / "badinterp.sh", DosError::file_not_found},
      {"", DosError::file_not_found},
  };
  for (const auto& c : cases) {
    // The host is shared by the cases, so calls left from the previous one would hide a missing
    // suspend.
    host_->calls.clear();
    const ExecResult r = exec_program(machine(), c.program, {});
    EXPECT_EQ(r.error, c.error) << c.program;
    // A start that fails still reaches the host's suspend or resume. The empty name is turned down
    // before either is called.
    EXPECT_EQ(host_->calls.empty(), c.program.empty()) << c.program;
  }
}

}  // namespace
}  // namespace pc
