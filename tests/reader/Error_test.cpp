// Break and critical-error handlers, and the timer tick counter, through the vector table.
#include "reader/input/Error.hpp"

#include <gtest/gtest.h>

#include "reader/core/MemvVars.hpp"
#include "reader/input/Ticker.hpp"
#include "tests/reader/reader_fixture.hpp"

namespace volumina {
namespace {

using testing::BootHeadless;

int program_handler_calls = 0;
void ProgramHandler(pc::Regs&) { ++program_handler_calls; }

TEST(Error, HandlersAreInstalledAndGivenBack) {
  BootHeadless("", false);
  pc::Machine& m = pc::machine();
  m.set_vector(0x23, pc::Vector{ProgramHandler});
  InstallHandlers();
  pc::Regs r;
  r.set_al(0x55);
  m.raise(0x24, r);
  EXPECT_EQ(r.al(), 0);  // ignore the error
  program_handler_calls = 0;
  m.raise(0x23, r);
  m.raise(0x1B, r);
  EXPECT_EQ(program_handler_calls, 0);

  InstallHandlers();  // twice: the first saved vectors stay
  RestoreHandlers();
  EXPECT_EQ(m.get_vector(0x23).handler, ProgramHandler);
  EXPECT_EQ(m.get_vector(0x1B).handler, nullptr);
  EXPECT_EQ(m.get_vector(0x24).handler, nullptr);
  m.raise(0x24, r);
  EXPECT_EQ(r.al(), 3);  // the default again: fail the call
}

TEST(Error, BreakCheckOff) {
  BootHeadless("", false);
  EXPECT_TRUE(pc::machine().dos.break_checking());
  BreakCheckOff();
  EXPECT_FALSE(pc::machine().dos.break_checking());
}

int chained_ticks = 0;
void ChainedTimer(pc::Regs&) { ++chained_ticks; }

TEST(Ticker, CountsTicksAndChainsThePreviousHandler) {
  BootHeadless("", false);  // starts the ticker on the BIOS's own handler
  pc::Machine& m = pc::machine();
  const uint32_t bios_before = m.bios_tick_count();
  Delay(9);
  EXPECT_EQ(vars().Ticks, 10);
  EXPECT_EQ(m.bios_tick_count() - bios_before, 10u);  // the BIOS clock keeps running

  pc::reset_machine();
  pc::machine().attach_host(pc::make_headless_host("", false));
  pc::machine().set_vector(0x08, pc::Vector{ChainedTimer});
  StartTicker();
  StartTicker();  // started again by another module: installed once
  chained_ticks = 0;
  Delay(3);
  EXPECT_EQ(vars().Ticks, 4);
  EXPECT_EQ(chained_ticks, 4);
  EXPECT_EQ(pc::machine().get_vector(0x08).handler, TickHandler);
  pc::machine().run_exit_procedures();  // what any program end does
  EXPECT_EQ(pc::machine().get_vector(0x08).handler, ChainedTimer);
}

TEST(Ticker, WrapsAt16Bits) {
  BootHeadless("", false);
  vars().Ticks = 65535;
  pc::Regs r;
  pc::machine().raise(0x08, r);
  EXPECT_EQ(vars().Ticks, 0);
}

}  // namespace
}  // namespace volumina
