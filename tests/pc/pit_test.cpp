#include "pc/pit.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "pc/machine.hpp"

namespace {

constexpr uint16_t kData = 0x40;
constexpr uint16_t kControl = 0x43;

// The first nanosecond at which `clocks` input clocks have elapsed.
uint64_t ns_for_clocks(uint64_t clocks) {
  // Rounds up, because rounding down would land just before the clock edge: one clock is 838.1 ns,
  // and at 838 ns the timer still counts 0. The product fits in 64 bits up to about 18 billion
  // clocks.
  return (clocks * 1'000'000'000 + pc::Pit::kInputHz - 1) / pc::Pit::kInputHz;
}

class PitTest : public ::testing::Test {
 protected:
  PitTest() {
    // The lambda reads now_ns whenever the timer asks for the time, so assigning the variable is
    // enough to move the clock.
    pit.use_clock([this] { return now_ns; });
  }
  void at_clock(uint64_t clocks) { now_ns = ns_for_clocks(clocks); }
  // Two separate statements fix the order of the reads; inside a single expression the compiler
  // could read the high byte first.
  uint16_t read_low_high() {
    const uint8_t low = pit.read_port(kData);
    const uint8_t high = pit.read_port(kData);
    return static_cast<uint16_t>(high << 8 | low);
  }
  void program(uint8_t mode, uint16_t reload) {
    // 30h selects counter 0 with low-then-high access, and the mode goes in from bit 1 up: mode 2
    // gives 34h.
    pit.write_port(kControl, static_cast<uint8_t>(0x30 | mode << 1));
    pit.write_port(kData, static_cast<uint8_t>(reload));
    pit.write_port(kData, static_cast<uint8_t>(reload >> 8));
  }

  uint64_t now_ns = 0;
  pc::Pit pit;
};

TEST(PitClock, CountsAtTheInputFrequencyWithoutOverflow) {
  EXPECT_EQ(pc::Pit::clocks_at(0), 0u);
  EXPECT_EQ(pc::Pit::clocks_at(838), 0u);  // one clock is 838.1 ns
  EXPECT_EQ(pc::Pit::clocks_at(839), 1u);
  EXPECT_EQ(pc::Pit::clocks_at(1'000'000'000), 1'193'182u);
  // A year of uptime: a plain ns * Hz product would overflow.
  const uint64_t year_ns = 365ull * 86400 * 1'000'000'000;
  EXPECT_EQ(pc::Pit::clocks_at(year_ns), 365ull * 86400 * 1'193'182);
}

// In square wave mode the count falls by two a clock and runs through the reload value twice a
// period. One clock therefore gives 65534, and so does one clock after seven and a half periods.
TEST_F(PitTest, StartsAsTheBiosLeavesItSquareWaveOf65536) {
  EXPECT_EQ(pit.mode(), 3);
  EXPECT_EQ(pit.period_clocks(), 65536u);
  EXPECT_EQ(read_low_high(), 0);  // 65536 reads as 0
  at_clock(1);
  EXPECT_EQ(read_low_high(), 65534);
  at_clock(32768);  // second half-period starts again from the top
  EXPECT_EQ(read_low_high(), 0);
  at_clock(32769 + 65536 * 7);
  EXPECT_EQ(read_low_high(), 65534);
}

// The latch at clock 100 holds 65536 - 200. Had the second one at clock 5000 replaced it, the
// bytes would come from 65536 - 10000.
TEST_F(PitTest, LatchHoldsTheCountUntilBothBytesAreRead) {
  at_clock(100);
  pit.write_port(kControl, 0x00);
  at_clock(5000);
  pit.write_port(kControl, 0x00);  // a second latch before reading is ignored
  EXPECT_EQ(pit.read_port(kData), (65536 - 200) & 0xFF);
  at_clock(9000);
  EXPECT_EQ(pit.read_port(kData), (65536 - 200) >> 8);
  // Latch released: the live count again.
  EXPECT_EQ(read_low_high(), 65536 - 18000);
}

TEST_F(PitTest, CountsByMode) {
  struct Case {
    uint8_t mode;
    uint16_t reload;
    uint64_t elapsed;
    uint16_t count;
  };
  // Mode 2 runs from the reload value down to 1 and never shows 0, while mode 0 passes 0 and wraps
  // to FFFFh. An odd reload in mode 3 gives unequal halves: 7 counts 7, 5, 3, 1 and then 6, 4, 2.
  // A reload of 0 stands for 65536.
  const Case cases[] = {
      {2, 1000, 0, 1000}, {2, 1000, 1, 999}, {2, 1000, 999, 1},    {2, 1000, 1000, 1000},
      {6, 1000, 1, 999},  // 6 aliases 2
      {3, 1000, 0, 1000}, {3, 1000, 499, 2}, {3, 1000, 500, 1000}, {3, 1000, 1001, 998},
      {3, 7, 0, 7},       {3, 7, 3, 1},      {3, 7, 4, 6},         {3, 7, 6, 2},
      {3, 7, 7, 7},       {0, 5, 0, 5},      {0, 5, 5, 0},         {0, 5, 6, 0xFFFF},
      {0, 0, 1, 0xFFFF},  {2, 0, 1, 65535},  {2, 1, 12345, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << int{c.mode} << " reload " << c.reload << " elapsed " << c.elapsed);
    // Programming at a clock other than 0 shows that counting starts from the write of the reload
    // value.
    at_clock(1234);
    program(c.mode, c.reload);
    at_clock(1234 + c.elapsed);
    EXPECT_EQ(read_low_high(), c.count);
  }
}

TEST_F(PitTest, CountTakesEffectOnlyWhenTheHighByteIsWritten) {
  pit.write_port(kControl, 0x34);  // mode 2, low then high
  at_clock(10);
  pit.write_port(kData, 0x10);
  EXPECT_EQ(pit.period_clocks(), 65536u);
  at_clock(20);
  pit.write_port(kData, 0x00);
  EXPECT_EQ(pit.period_clocks(), 16u);
  // Three clocks after the high byte, 16 has become 13; counting from the low byte at clock 10
  // would give 3.
  at_clock(23);
  EXPECT_EQ(read_low_high(), 13);
}

TEST_F(PitTest, SingleByteAccessModes) {
  pit.write_port(kControl, 0x14);  // low byte only, mode 2
  pit.write_port(kData, 200);
  EXPECT_EQ(pit.period_clocks(), 200u);
  at_clock(50);
  EXPECT_EQ(pit.read_port(kData), 150);
  EXPECT_EQ(pit.read_port(kData), 150);  // no flip-flop: the low byte every time

  // The byte written is the high half and the low half is zero, so 2 means 0200h, or 512. After
  // 256 more clocks the count is 256, whose high byte is 1.
  pit.write_port(kControl, 0x24);  // high byte only, mode 2
  pit.write_port(kData, 2);
  EXPECT_EQ(pit.period_clocks(), 512u);
  at_clock(50 + 256);
  EXPECT_EQ(pit.read_port(kData), 1);  // count 256
}

// The single read leaves the high byte due next. If 36h did not reset that, 34h would be taken as
// a high byte, and a surviving latch would return the old count.
TEST_F(PitTest, ControlWordResetsTheByteFlipFlop) {
  at_clock(100);
  EXPECT_EQ(pit.read_port(kData), (65536 - 200) & 0xFF);  // a low byte read, no high byte
  pit.write_port(kControl, 0x00);
  pit.write_port(kControl, 0x36);  // reprogramming drops the latch and restarts at the low byte
  pit.write_port(kData, 0x34);
  pit.write_port(kData, 0x12);
  EXPECT_EQ(read_low_high(), 0x1234);
}

TEST_F(PitTest, OtherCountersAndReadBackAreIgnored) {
  // The top two bits select the counter: 40h and 76h address counter 1, B6h counter 2, and C2h and
  // D2h are read-back commands. None may disturb counter 0.
  for (uint8_t control : {0x40, 0x76, 0xB6, 0xC2, 0xD2}) pit.write_port(kControl, control);
  EXPECT_EQ(pit.mode(), 3);
  EXPECT_EQ(pit.period_clocks(), 65536u);
  for (uint16_t port : {0x41, 0x42, 0x43}) EXPECT_EQ(pit.read_port(port), 0xFF) << port;
}

TEST(PitMachine, PortsReachTheMachinesTimer) {
  pc::reset_machine();
  uint64_t now_ns = ns_for_clocks(1000);
  // The lambda refers to a local variable, so the machine is reset again before the test returns.
  pc::machine().pit.use_clock([&] { return now_ns; });
  pc::machine().out8(kControl, 0x00);
  now_ns = ns_for_clocks(3000);
  const uint8_t low = pc::machine().in8(kData);
  const uint8_t high = pc::machine().in8(kData);
  // The latch taken at clock 1000 is what counts; the live count at clock 3000 would be 65536 -
  // 6000.
  EXPECT_EQ(high << 8 | low, 65536 - 2000);
  pc::reset_machine();
}

// A host whose clock stands still: `uptime_ns` after the computer booted, `now_ns` into the run.
class StillHost : public pc::Host {
 public:
  StillHost(uint64_t uptime_ns, uint64_t now_ns) : uptime_ns_(uptime_ns), now_ns_(now_ns) {}
  uint64_t now_ns() override { return now_ns_; }
  uint64_t uptime_at_start_ns() const override { return uptime_ns_; }
  void poll(pc::Machine&, pc::PollKind) override {}
  void wait(pc::Machine&, uint64_t, pc::WaitKind) override {}
  void present(pc::Machine&) override {}
  bool has_mouse() const override { return false; }

 private:
  uint64_t uptime_ns_, now_ns_;
};

uint16_t latched_count(pc::Machine& m) {
  m.out8(kControl, 0x00);
  const uint8_t low = m.in8(kData);
  const uint8_t high = m.in8(kData);
  return static_cast<uint16_t>(high << 8 | low);
}

// Counter 0 has run since the computer booted, so its phase at a program's start changes from
// run to run; only a host with virtual time (uptime 0) starts it at the program's start.
TEST(PitMachine, CountsFromTheComputersBootNotTheProgramsStart) {
  const struct {
    uint64_t uptime_clocks, now_clocks;
    uint16_t count;
  } cases[] = {
      {0, 0, 0},                // virtual time: the program's start is the power-on
      {0, 1000, 65536 - 2000},  // square wave: two counts a clock
      {1000, 0, 65536 - 2000},  // the same moment reached through the uptime
      {16000, 1000, 65536 - 34000},
      {65536 * 5 + 40000, 0, 65536 - 2 * (40000 - 32768)},  // second half-period
  };
  for (const auto& c : cases) {
    pc::reset_machine();
    pc::machine().attach_host(
        std::make_unique<StillHost>(ns_for_clocks(c.uptime_clocks), ns_for_clocks(c.now_clocks)));
    EXPECT_EQ(latched_count(pc::machine()), c.count) << c.uptime_clocks << " + " << c.now_clocks;
  }
  // Without a host (the console programs) the computer's own uptime counts.
  pc::reset_machine();
  const uint64_t before = pc::Pit::host_uptime_ns();
  const uint64_t power_on = pc::machine().power_on_ns();
  EXPECT_GE(power_on, before);
  EXPECT_LT(power_on - before, 1'000'000'000u);
  pc::reset_machine();
}

}  // namespace
