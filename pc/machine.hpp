// The emulated PC: one Machine per process, reached through pc::machine().
// Chips hold the state; the BIOS, DOS and driver services change the chips' state.
//
// Interrupts: 08h (timer), 10h (video BIOS), 16h (keyboard BIOS), 1Bh (Ctrl-Break),
//   21h (DOS), 23h (Ctrl-C), 24h (critical error), 2Fh (multiplex), 33h (mouse).
//   Vectors 08h, 1Bh, 23h and 24h can be taken over and chained; the timer's ticks are
//   delivered to vector 08h at every service call, as many as have elapsed.
// Polling: a keyboard or mouse poll that finds nothing new returns at once the first time in
//   a tick; a second one within the same tick lets the host block until the next tick or input,
//   so DOS-style polling loops use no CPU. When the program waits for input and nothing it does
//   needs the next tick (no tick wait, a timer handler that only counts, nothing done since the
//   last block but polling: no clock read, no tick waited for, no work, no input taken, no
//   drawing), a host that sleeps tickless blocks until input; the ticks are delivered after.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/dos.hpp"
#include "pc/fpu.hpp"
#include "pc/host.hpp"
#include "pc/keyboard.hpp"
#include "pc/memory.hpp"
#include "pc/mouse.hpp"
#include "pc/pit.hpp"
#include "pc/regs.hpp"
#include "pc/vga.hpp"
#include "pc/video.hpp"
#include "pc/xms.hpp"

namespace pc {

// An interrupt vector: the handler installed on it, or the BIOS/DOS default (nullptr).
// only_counts: a timer handler that does nothing but add to TickCounts and chain a vector that
// does no more, so its ticks may be delivered late, all at once, when nothing read them between.
using InterruptHandler = void (*)(Regs&);
struct Vector {
  InterruptHandler handler = nullptr;
  bool only_counts = false;
  bool operator==(const Vector&) const = default;
  bool counts_only() const { return handler == nullptr || only_counts; }
};

// A count kept by a timer handler. Reading it reads the clock: a polling loop that reads it is
// woken at every tick; the handler's increment is no read.
class TickCount {
 public:
  operator uint16_t() const;
  TickCount& operator=(uint16_t value) {
    value_ = value;
    return *this;
  }
  TickCount& operator++() {
    ++value_;
    return *this;
  }

 private:
  uint16_t value_ = 0;
};

// The timer's rate: 1193182 Hz / 65536.
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
constexpr uint64_t kTickNs = 54925493;  // ns per tick, rounded

enum class Display { terminal, window, headless };

class Machine;
// Opens the host of a display (pc/hosts/hosts.hpp has the program's one). A host that shows no
// colours sets *mono: the machine then starts in mode 7.
using HostOpener = std::unique_ptr<Host> (*)(Machine& machine, Display display, bool* mono);

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Video video;
  Keyboard keyboard;
  Mouse mouse;
  Dos dos;
  Memory memory;
  Pit pit;
  Fpu fpu;
  Xms xms;
  Vga vga;

  // Reads the settings (PC_DISPLAY, PC_SNAPSHOT, PC_DOS_VERSION, PC_VIDEO_MODE, PC_MOUSE) and
  // attaches the host open_host gives for the display. `graphics` tells a program that draws in
  // graphics modes, for which the default display is a window. A bad setting ends the program
  // with status 2.
  void boot(HostOpener open_host, bool graphics = false);
  // Checks the settings boot reads (display, DOS version, mouse, video mode, snapshot) without
  // booting, as a bad one would stop boot: for the console programs, which never boot but run
  // on the same machine. The machine's own (XMS, FPU) are checked as it is made.
  void check_settings();
  // Tests and tools: use this host (the machine takes it).
  void attach_host(std::unique_ptr<Host> host);
  Host* host() { return host_.get(); }
  Display display() const { return display_; }
  // What boot was told: a program that draws in graphics modes, a display named by PC_DISPLAY.
  bool graphics_program() const { return graphics_program_; }
  bool display_named() const { return display_named_; }

  // Software interrupt INT n with the registers in and out.
  void int86(uint8_t n, Regs& regs);
  // A far call to segment:offset (the XMS driver's entry point is the only target).
  void far_call(uint16_t segment, uint16_t offset, Regs& regs);
  uint8_t in8(uint16_t port);
  void out8(uint16_t port, uint8_t value);

  Vector get_vector(uint8_t n) const { return vectors_[n]; }
  void set_vector(uint8_t n, Vector v) { vectors_[n] = v; }
  // Raises interrupt n through its vector (the handler, or the default service).
  void raise(uint8_t n, Regs& regs);

  // Host clock, in nanoseconds since the machine started. The program's reads of a clock (this,
  // the BIOS tick count, the timer's counter, a TickCount) are noted: see Polling above.
  uint64_t now_ns() {
    note_clock_read();
    return clock_ns();
  }
  void note_clock_read() { ++clock_reads_; }
  // Time since the PC was switched on, which the timer chip counts: the host's uptime at its
  // start plus its clock; without a host, the computer's uptime.
  uint64_t power_on_ns();
  // Timer ticks delivered so far; the BIOS's own tick count (0040:006Ch).
  uint64_t ticks_delivered() const { return ticks_delivered_; }
  uint32_t bios_tick_count() {
    note_clock_read();
    return bios_ticks_;
  }
  void deliver_ticks();

  // A polling loop's idle point: counts as a poll that found nothing; may block until the next
  // tick (WaitKind::tick) or the next tick or input (WaitKind::input).
  void idle(WaitKind kind);
  // The program did work between two polls (file or printer transfers): such a poll is not
  // idle, so a loop that works and polls for a key between its steps runs at full speed.
  void note_work() { ++work_count_; }
  // The host tells that input arrived (a key pressed, the mouse moved or clicked).
  void input_arrived() { ++input_generation_; }
  uint64_t input_generation() const { return input_generation_; }

  // Shows the screen now (hosts that show it).
  void present();

  // The program ends with this exit code: termination procedures (last registered first),
  // snapshot, host shut-down, exit.
  [[noreturn]] void terminate(int exit_code);
  // The run-time's list of termination procedures (at most 20, as the DOS run-time had).
  bool add_exit_procedure(std::function<void()> procedure);
  void run_exit_procedures();

  // Where the last screen goes at the end (PC_SNAPSHOT); empty for none.
  const std::string& snapshot_path() const { return snapshot_path_; }
  void set_snapshot_path(std::string path) { snapshot_path_ = std::move(path); }
  // Writes the end-of-program snapshot when one is asked for.
  void write_final_snapshot();

 private:
  void keyboard_bios(Regs& regs);
  void dos_services(Regs& regs);
  uint64_t clock_ns();
  void deliver_ticks_at(uint64_t now_ns);
  void poll_point(bool found, WaitKind kind);
  void block(WaitKind kind);
  void service_point();

  std::unique_ptr<Host> host_;
  Display display_ = Display::headless;
  bool graphics_program_ = false, display_named_ = false;
  Vector vectors_[256] = {};
  uint64_t start_ns_;
  uint64_t ticks_delivered_ = 0;
  uint32_t bios_ticks_ = 0;
  bool in_tick_ = false;
  uint64_t input_generation_ = 0;
  uint64_t last_poll_generation_ = 0;
  uint64_t work_count_ = 0;
  uint64_t last_poll_work_ = 0;
  int64_t empty_poll_tick_ = -1;
  uint64_t clock_reads_ = 0;
  uint64_t tick_waits_ = 0;
  // What the program did, as of the last block.
  struct Activity {
    uint64_t clock_reads = 0, tick_waits = 0, work = 0, input = 0, video = 0;
    bool operator==(const Activity&) const = default;
  };
  Activity activity_at_block_;
  uint64_t last_present_ns_ = 0;
  std::vector<std::function<void()>> exit_procedures_;
  std::string snapshot_path_;
  bool final_snapshot_written_ = false;
};

// The process's machine, built on first use.
Machine& machine();
// Tests: throws the machine away so that the next pc::machine() builds a fresh one.
void reset_machine();
// Machine::note_work and note_clock_read on the process's machine, when there is one.
void note_work();
void note_clock_read();

}  // namespace pc
