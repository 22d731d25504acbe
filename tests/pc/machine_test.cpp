// The emulated PC's own services: key codes, the events file, virtual time and idle polling,
// the video BIOS, the mouse driver, snapshots.
#include "pc/machine.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "pc/hosts/headless.hpp"
#include "pc/snapshot.hpp"

namespace pc {
namespace {

// Thrown by the on_starved hook that boot_headless installs, so a read past the end of the script
// ends in an exception a test can expect.
struct NoEventLeft : std::runtime_error {
  NoEventLeft() : std::runtime_error("no event left") {}
};

// Starts from a fresh machine, so nothing carries over from an earlier test. The raw pointer is
// taken before the move, because std::move leaves the local pointer empty; the result does not own
// the host and must not be deleted.
HeadlessHost* boot_headless(std::string_view events) {
  reset_machine();
  auto host = make_headless_host(events);
  EXPECT_NE(host, nullptr);
  host->on_starved = [](Machine&) { throw NoEventLeft(); };
  HeadlessHost* raw = host.get();
  machine().attach_host(std::move(host));
  return raw;
}

// INT 16h function 00h waits for a key and returns its scan code in the high byte of AX and its
// character in the low byte: 1E61h is scan code 1Eh with 'a' (61h).
uint16_t read_key() {
  Regs r;
  r.set_ah(0x00);
  machine().int86(0x16, r);
  return r.ax;
}

TEST(Keys, NamesGiveTheBiosCodes) {
  const struct {
    const char* name;
    uint16_t word;
  } cases[] = {
      {"F1", 0x3B00},     {"a", 0x1E61},         {"A", 0x1E41},         {"Alt-A", 0x1E00},
      {"Alt-a", 0x1E00},  {"Ctrl-PgDn", 0x7600}, {"Ctrl-PgUp", 0x8400}, {"Ctrl-Home", 0x7700},
      {"Alt-F1", 0x6800}, {"Shift-F1", 0x5400},  {"Ctrl-F10", 0x6700},  {"F11", 0x8500},
      {"F12", 0x8600},    {"Alt-F12", 0x8C00},   {"Enter", 0x1C0D},     {"Esc", 0x011B},
      {"Tab", 0x0F09},    {"BackTab", 0x0F00},   {"Shift-Tab", 0x0F00}, {"Backspace", 0x0E08},
      {"Space", 0x3920},  {"Alt-x", 0x2D00},     {"Alt-P", 0x1900},     {"Ctrl-c", 0x2E03},
      {"Del", 0x5300},    {"Alt-1", 0x7800},     {"O", 0x184F},         {"PgDn", 0x5100},
  };
  for (const auto& c : cases) {
    const auto key = parse_key_name(c.name);
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(key->word(), c.word) << c.name;
  }
  EXPECT_FALSE(parse_key_name("Hyper-A"));
  EXPECT_FALSE(parse_key_name("F13"));
}

TEST(Events, BadLinesAreNamed) {
  std::string error;
  EXPECT_TRUE(parse_events(
      "# comment\n\nkey a\ntype Été\nmouse 8 16 left right\nwait 3\nsnap x.txt\n", &error));
  const char* bad[] = {"key",     "key Nope",   "mouse 1", "mouse 1 2 middle",
                       "wait -1", "snap x.gif", "jump 3",  "type €"};
  for (const char* line : bad) {
    EXPECT_FALSE(parse_events(std::string("key a\n") + line + "\n", &error)) << line;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

// An events file that is no file of events is a bad setting (status 2) naming PC_EVENTS, and a
// device or a pipe is read within bounds.
TEST(EventsFile, DirectoriesDevicesAndEndlessLinesAreBadSettings) {
  char pattern[] = "/tmp/events-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string long_line = dir + "/long";
  {
    std::FILE* f = std::fopen(long_line.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("key a\n# ", f);
    for (int i = 0; i < 70000; ++i) std::fputc('x', f);
    std::fputs("\nkey b\n", f);
    std::fclose(f);
  }
  struct Case {
    std::string path, message;
  };
  const Case cases[] = {
      {dir, "PC_EVENTS=" + dir + ": bad setting, expected a readable events file, not a directory"},
      {"/dev/zero", "PC_EVENTS=/dev/zero: line 1: longer than 65536 bytes"},
      {long_line, "PC_EVENTS=" + long_line + ": line 2: longer than 65536 bytes"},
      {dir + "/absent", "PC_EVENTS=" + dir + "/absent: bad setting"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(make_headless_host_from_file(c.path), ::testing::ExitedWithCode(2), c.message)
        << c.path;
  }
  EXPECT_NE(make_headless_host_from_file("/dev/null"), nullptr);
  std::remove(long_line.c_str());
  rmdir(dir.c_str());
}

// Virtual time moves when a read has to pass a wait: 'a' arrives at tick 0, and reading 'H'
// carries the clock over the wait to tick 100. The script holds four keys, so the fifth read finds
// nothing and throws.
TEST(Headless, KeysComeInOrderAndTimeIsVirtual) {
  HeadlessHost* host = boot_headless("key a\nwait 100\ntype Hé\nkey F1\n");
  EXPECT_EQ(read_key(), 0x1E61);
  EXPECT_EQ(host->clock_ticks(), 0u);
  EXPECT_EQ(read_key(), 0x2348);
  EXPECT_EQ(host->clock_ticks(), 100u);
  EXPECT_EQ(read_key() & 0xFF, 0x82);  // é in the code page
  EXPECT_EQ(read_key(), 0x3B00);
  EXPECT_GE(machine().ticks_delivered(), 100u);
  EXPECT_THROW(read_key(), NoEventLeft);
}

// Function 01h only looks for a key and sets the zero flag when there is none. Polling itself has
// to let time pass, or this loop would never reach the key behind the ten-tick wait.
TEST(Headless, PollingBlocksOnlyOnTheSecondEmptyPollOfATick) {
  HeadlessHost* host = boot_headless("wait 10\nkey a\n");
  Regs r;
  int polls = 0;
  do {
    r = Regs{};
    r.set_ah(0x01);
    machine().int86(0x16, r);
    ++polls;
  } while (r.zero);
  EXPECT_EQ(r.ax, 0x1E61);
  EXPECT_EQ(host->clock_ticks(), 10u);
  EXPECT_LE(polls, 2 * 10 + 2);  // two polls a tick, no spinning
}

TEST(Headless, WaitingTicksLongAfterTheLastEventEnds) {
  HeadlessHost* host = boot_headless("key a\n");
  EXPECT_EQ(read_key(), 0x1E61);
  uint64_t waits = 0;
  EXPECT_THROW(
      {
        while (waits < 4 * kTicksAfterLastEvent) {  // two idle polls a tick
          machine().idle(WaitKind::tick);
          ++waits;
        }
      },
      NoEventLeft);
  EXPECT_GE(host->clock_ticks(), kTicksAfterLastEvent);
}

TEST(Headless, PollingOnWithoutBlockingAfterTheLastEventEnds) {
  HeadlessHost* host = boot_headless("key a\n");
  host->polls_after_last_event = 100;
  EXPECT_EQ(read_key(), 0x1E61);
  int polls = 0;
  EXPECT_THROW(
      {
        while (polls < 1000) {
          machine().note_work();  // busy between polls: none of them blocks
          Regs r;
          r.set_ah(0x01);
          machine().int86(0x16, r);
          ++polls;
        }
      },
      NoEventLeft);
  EXPECT_LE(polls, 101);
}

// Kept outside the test because the handler receives nothing but the registers.
int tick_count = 0;
void count_tick(Regs&) { ++tick_count; }

// Waiting for the key passes five ticks, each of which must call the handler now in vector 08h.
// count_tick does not chain to the old handler, so the old vector is put back before the idle
// loop.
TEST(Timer, TicksReachTheInstalledHandler) {
  boot_headless("wait 5\nkey a\n");
  tick_count = 0;
  const Vector old = machine().get_vector(0x08);
  machine().set_vector(0x08, Vector{count_tick});
  read_key();
  EXPECT_EQ(tick_count, 5);
  machine().set_vector(0x08, old);
  // An idle loop waiting for ticks only never starves for input.
  const uint64_t start = machine().ticks_delivered();
  while (machine().ticks_delivered() < start + 3) machine().idle(WaitKind::tick);
}

// From row 24, column 78, only two cells remain on the 80 by 25 screen, though five copies are
// requested. The checks cover both cells and the unmoved cursor.
TEST(Video, WriteWithRepeatWrapsAndStopsAtTheLastRow) {
  boot_headless("");
  Regs r;
  r.set_ah(0x02);
  r.set_dh(24);
  r.set_dl(78);
  machine().int86(0x10, r);
  r = Regs{};
  r.set_ah(0x09);
  r.set_al('x');
  r.set_bl(0x1F);
  r.cx = 5;
  machine().int86(0x10, r);
  EXPECT_EQ(machine().video.char_at(24, 78), 'x');
  EXPECT_EQ(machine().video.attr_at(24, 79), 0x1F);
  EXPECT_EQ(machine().video.cursor_col(), 78);  // function 09h leaves the cursor
}

TEST(Video, ScrollFillsWithTheGivenAttribute) {
  boot_headless("");
  auto& v = machine().video;
  // A cell takes two bytes, character then attribute, so row 1, column 0 starts at byte 160.
  v.text_memory()[(1 * 80 + 0) * 2] = 'B';
  Regs r;
  r.set_ah(0x06);
  r.set_al(1);
  r.set_bh(0x1E);
  // CX and DX hold the window's corners, row in the high byte: 0000h to 184Fh runs from row 0,
  // column 0 to row 24, column 79, the whole screen.
  r.cx = 0x0000;
  r.dx = 0x184F;
  machine().int86(0x10, r);
  EXPECT_EQ(v.char_at(0, 0), 'B');
  EXPECT_EQ(v.attr_at(24, 5), 0x1E);
  EXPECT_EQ(v.char_at(24, 5), ' ');
}

TEST(Video, ModeSevenMovesDisplayMemoryAndTheCursor) {
  boot_headless("");
  Regs r;
  r.ax = 0x0007;
  machine().int86(0x10, r);
  EXPECT_NE(machine().video.memory_at(0xB000), nullptr);
  EXPECT_EQ(machine().video.memory_at(0xB800), nullptr);
  EXPECT_EQ(machine().video.cursor_start(), 11);
  r = Regs{};
  r.set_ah(0x0F);
  machine().int86(0x10, r);
  EXPECT_EQ(r.al(), 7);
  // Graphics modes need a host that shows them; the headless one does, but no VGA mode here
  // is known yet unless the VGA answers.
}

TEST(Mouse, HideCounterAndSoftwarePointer) {
  boot_headless("mouse 16 8\n");
  auto& v = machine().video;
  v.text_memory()[(1 * 80 + 2) * 2 + 1] = 0x1F;
  Regs r;
  r.ax = 0x00;
  machine().int86(0x33, r);
  EXPECT_EQ(r.ax, 0xFFFF);
  r = Regs{};
  r.ax = 0x0A;
  // BX 0 selects the software pointer. CX is the AND mask, which keeps every bit here, and DX the
  // XOR mask, whose high byte 70h acts on the attribute: 1Fh XOR 70h is 6Fh.
  r.bx = 0;
  r.cx = 0xFFFF;
  r.dx = 0x7000;
  machine().int86(0x33, r);
  r = Regs{};
  r.ax = 0x03;
  machine().int86(0x33, r);  // takes the mouse event: pointer at column 2, row 1
  EXPECT_EQ(r.cx, 16);
  EXPECT_EQ(r.dx, 8);
  // Reset leaves the show counter at -1, and the pointer is drawn only at 0. These calls take it
  // to 0, -1, -2 and back to -1, so one more show is needed below.
  for (uint16_t f : {0x01, 0x02, 0x02, 0x01}) {  // shown, hidden twice, shown once: still hidden
    r = Regs{};
    r.ax = f;
    machine().int86(0x33, r);
  }
  EXPECT_EQ(v.attr_at(1, 2), 0x1F);
  r = Regs{};
  r.ax = 0x01;
  machine().int86(0x33, r);
  EXPECT_EQ(v.attr_at(1, 2), 0x6F);  // background XOR 7: blue shows brown
  r = Regs{};
  r.ax = 0x02;
  // Hiding must put back the attribute that was under the pointer.
  machine().int86(0x33, r);
  EXPECT_EQ(v.attr_at(1, 2), 0x1F);
}

TEST(Mouse, RangesClipAndNoDriverAnswersZero) {
  boot_headless("mouse 700 300\n");
  Regs r;
  r.ax = 0x00;
  machine().int86(0x33, r);
  r = Regs{};
  r.ax = 0x07;
  r.cx = 0;
  r.dx = 639;
  machine().int86(0x33, r);
  r = Regs{};
  r.ax = 0x03;
  machine().int86(0x33, r);
  EXPECT_EQ(r.cx, 632);  // clipped to 639, reported as a multiple of 8
  // No vertical range was set, so the default limit of 199 applies to 300, and rounding down to a
  // multiple of 8 gives 192.
  EXPECT_EQ(r.dx, 192);

  reset_machine();
  machine().attach_host(make_headless_host("", /*mouse=*/false));
  // Cleared registers request function 00h, the reset, which answers FFFFh in AX only when a
  // driver is present.
  r = Regs{};
  machine().int86(0x33, r);
  EXPECT_EQ(r.ax, 0);
}

TEST(Snapshot, TextFormHasCharactersAttributesCursorAndMode) {
  boot_headless("");
  auto* mem = machine().video.text_memory();
  mem[0] = 0xC9;  // ╔
  mem[1] = 0x1F;
  const std::string t = text_snapshot(machine());
  // The character becomes UTF-8 in the snapshot, where this one takes three bytes.
  EXPECT_EQ(t.substr(0, 3), "╔");
  const size_t sep = t.find("\n--\n");
  ASSERT_NE(sep, std::string::npos);
  // Skips the four-byte separator. Attributes follow as two hex digits a cell: 1F as written
  // above, then 07 from the untouched second cell.
  EXPECT_EQ(t.substr(sep + 4, 4), "1F07");
  EXPECT_NE(t.find("cursor 1 1 on\nmode 3\n"), std::string::npos);
}

TEST(Dos, VersionAndEnvironmentBlock) {
  boot_headless("");
  Regs r;
  r.set_ah(0x30);
  machine().int86(0x21, r);
  EXPECT_EQ(r.al(), 6);
  EXPECT_EQ(r.ah(), 22);
  const auto& env = machine().dos.environment_block();
  // After the variables: an empty string, the word 1, and the program's path.
  size_t i = 0;
  while (!(env[i] == 0 && env[i + 1] == 0)) ++i;
  // The loop stops with i on the last variable's terminator and i + 1 on the empty string. The
  // word is therefore at i + 2, low byte first, and the path begins at i + 4.
  EXPECT_EQ(env[i + 2], 1);
  EXPECT_EQ(env[i + 3], 0);
  const std::string path(&env[i + 4]);
  EXPECT_NE(path.find("pc_tests"), std::string::npos);
}

// A host that sleeps tickless: each wait moves its clock to the deadline, or, with no deadline,
// 7 ticks on and a key arrives. It notes how many waits had no deadline.
class TicklessHost : public Host {
 public:
  uint64_t now_ns() override { return now_; }
  void poll(Machine&, PollKind) override {}
  void wait(Machine& m, uint64_t deadline_ns, WaitKind) override {
    if (deadline_ns == kNoDeadline) {
      ++tickless_waits;
      now_ += 7 * kTickNs;
      m.keyboard.press(BiosKey{0x1E, 'a'});
      m.input_arrived();
      return;
    }
    now_ = std::max(now_, deadline_ns);
    if (++timed_waits == 50) {  // a loop that never sleeps tickless ends too
      m.keyboard.press(BiosKey{0x30, 'b'});
      m.input_arrived();
    }
  }
  void present(Machine&) override {}
  bool has_mouse() const override { return false; }
  bool sleeps_tickless() const override { return true; }
  int tickless_waits = 0, timed_waits = 0;

 private:
  uint64_t now_ = 0;
};

int counted_ticks = 0;
void only_count(Regs&) { ++counted_ticks; }

// A loop that only polls for a key sleeps until the key; one that reads a clock, draws, waits
// for a tick, or has a timer handler that does more than count wakes at every tick. Either way
// every tick reaches the timer handler.
TEST(Tickless, OnlyAPureInputWaitSleepsThroughTicks) {
  enum class Between { nothing, clock_read, tick_count_read, drawing, tick_wait, busy_handler };
  const struct {
    Between between;
    bool tickless;
  } cases[] = {
      {Between::nothing, true},  {Between::clock_read, false}, {Between::tick_count_read, false},
      {Between::drawing, false}, {Between::tick_wait, false},  {Between::busy_handler, false},
  };
  for (const auto& c : cases) {
    reset_machine();
    auto owned = std::make_unique<TicklessHost>();
    TicklessHost* host = owned.get();
    Machine& m = machine();
    m.attach_host(std::move(owned));
    counted_ticks = 0;
    m.set_vector(0x08, Vector{only_count, c.between != Between::busy_handler});
    TickCount count;
    Regs r;
    do {
      switch (c.between) {
        case Between::clock_read:
          (void)m.bios_tick_count();
          break;
        case Between::tick_count_read:
          (void)static_cast<uint16_t>(count);
          break;
        case Between::drawing:
          m.video.touch();
          break;
        case Between::tick_wait:
          m.idle(WaitKind::tick);
          break;
        default:
          break;
      }
      r = Regs{};
      r.set_ah(0x01);
      m.int86(0x16, r);
    } while (r.zero);
    const int index = static_cast<int>(c.between);
    EXPECT_EQ(host->tickless_waits > 0, c.tickless) << index;
    if (c.tickless) {
      EXPECT_LE(host->timed_waits, 1) << index;  // the first block only
    }
    EXPECT_EQ(static_cast<uint64_t>(counted_ticks), m.ticks_delivered()) << index;
    EXPECT_EQ(m.ticks_delivered(), host->now_ns() / kTickNs) << index;
  }
  reset_machine();
}

}  // namespace
}  // namespace pc
