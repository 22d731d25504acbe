// Program starts through DOS EXEC: the command processor's switch, the tail limit, result codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reader/language_fixture.hpp"

namespace volumina::testing {
namespace {

using Loader = ScriptTest;

TEST_F(Loader, CommandTailBecomesArguments) {
  // For the command processor, /C in either case followed by a space becomes -c, and what follows
  // stays one argument with its inner spaces. Without the space the tail is passed on as it is. A
  // tail ends at a zero byte, and for that case the string needs its explicit length of 3. A tail
  // of 140 characters is cut to the limit.
  const struct {
    std::string program, tail;
    std::vector<std::string> arguments;
  } cases[] = {
      {"/bin/myshell", "/C echo  a   b", {"-c", "echo  a   b"}},
      {"/bin/myshell", "/c echo", {"-c", "echo"}},
      {"/bin/myshell", "/Cecho", {"/Cecho"}},
      // Only the command processor reads the switch; another program gets it as an argument.
      {"/bin/other", "/C echo", {"/C", "echo"}},
      {"/bin/other", std::string("a\0b", 3), {"a"}},
      {"/bin/other", std::string(140, 'x'), {std::string(kMaxCommandTail, 'x')}},
  };
  for (const auto& c : cases) {
    Boot("");
    // With COMSPEC gone, SHELL decides, which makes /bin/myshell the command processor and
    // /bin/other an ordinary program.
    SetDosVariable("COMSPEC", std::nullopt);
    SetDosVariable("SHELL", "/bin/myshell");
    uint16_t code = 0;
    ExecuteProgram(c.program, c.tail, code);
    EXPECT_EQ(code, kChildRan);
    ASSERT_EQ(recorded_starts.size(), 1u);
    EXPECT_EQ(recorded_starts[0], (ProgramStart{c.program, c.arguments})) << c.tail;
  }
}

TEST_F(Loader, CommandProcessorFromComspecThenShell) {
  Boot("");
  // COMSPEC comes before SHELL, an empty value counts as unset, and /bin/sh is the last resort.
  const struct {
    std::optional<std::string> comspec, shell;
    std::string processor;
  } cases[] = {
      {"/x/command", "/bin/zsh", "/x/command"},
      {std::nullopt, "/bin/zsh", "/bin/zsh"},
      {"", "", "/bin/sh"},
      {std::nullopt, std::nullopt, "/bin/sh"},
  };
  for (const auto& c : cases) {
    SetDosVariable("COMSPEC", c.comspec);
    SetDosVariable("SHELL", c.shell);
    EXPECT_EQ(CommandProcessor(), c.processor);
  }
}

TEST_F(Loader, HostResultCodes) {
  Boot("", true, /*real_programs=*/true);
  const std::string exits = MakeFile("exit7.sh", "#!/bin/sh\nexit 7\n", true);
  uint16_t code = 0;
  ExecuteProgram(exits, "", code);
  // The exit code is combined with the kChildRan flag. A program that could not be started gives a
  // plain 2 without it.
  EXPECT_EQ(code, kChildRan | 7);
  ExecuteProgram((dir_ / "missing").string(), "", code);
  EXPECT_EQ(code, 2);
  ExecuteProgram("", "", code);
  EXPECT_EQ(code, 2);
}

}  // namespace
}  // namespace volumina::testing
