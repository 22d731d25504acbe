// Runs the built program under each setting of the emulated floating-point unit.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/run_command.hpp"
#include "tests/fdivtest/expected_output.hpp"

namespace {

// The setting is spliced in as arguments of env, so it can be an option with its operand or an
// assignment. Standard error is dropped and input is empty, so only standard output is compared
// and a read meets end of file instead of waiting.
test_support::CommandRun RunProgram(const std::string& environment) {
  return test_support::run_command("env " + environment +
                                   " " FDIVTEST_BIN " 2>/dev/null </dev/null");
}

TEST(FdivtestProgram, NativeDividerPasses) {
  // Unsetting the variable clears an inherited value, which pins the default to the same output as
  // the explicit native setting.
  for (const char* environment : {"-u PC_FPU", "PC_FPU=native"}) {
    const auto run = RunProgram(environment);
    EXPECT_EQ(run.exit_code, 0) << environment;
    EXPECT_EQ(run.output, kHeader + kAllRight) << environment;
  }
}

TEST(FdivtestProgram, FlawedDividerFailsTheFivePairsButNotTheControl) {
  const auto run = RunProgram("PC_FPU=pentium-fdiv");
  // Failed pairs are reported in the text alone; the exit code stays 0.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, kHeader +
                            "Dommage : (5505001/294911)*294911 - 5505001 = 192.000000\n"
                            "Ooops : (5244795/3932159)*3932159 - 5244795 = 256.000000\n"
                            "Arghhh : (4195835/3145727)*3145727 - 4195835 = 256.000000\n"
                            "Pffff : (4195835/12582908)*12582908 - 4195835 = 256.000000\n"
                            "Ouille : (20709356/12582900)*12582900 - 20709356 = 16.000000\n" +
                            kProblem);
}

TEST(FdivtestProgram, BadSettingStopsBeforeAnyOutput) {
  const auto run = RunProgram("PC_FPU=flawed");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.output, "");
}

}  // namespace
