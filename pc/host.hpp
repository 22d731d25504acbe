// What shows the emulated PC and feeds it input: the terminal, a window, or a headless script.
// A host drives the machine only through its input side (keyboard buffer, mouse driver state)
// and reads only display memory, the cursor and the DAC.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

class Machine;

// Why a program is about to block: waiting for input, or only for the next timer tick.
enum class WaitKind { input, tick };

// A wait's deadline when nothing the program does needs the next tick (hosts that sleep tickless).
constexpr uint64_t kNoDeadline = ~uint64_t{0};

// What a poll is after; the headless host takes events only when the program asks for input.
enum class PollKind { keyboard, mouse };

class Host {
 public:
  virtual ~Host() = default;

  // Monotonic time since the host started, in nanoseconds (virtual in the headless host).
  virtual uint64_t now_ns() = 0;
  // How long the computer had been running when the host started: the PC's timer has counted
  // since its power-on. 0 where time is virtual, so that runs stay reproducible.
  virtual uint64_t uptime_at_start_ns() const { return 0; }
  // Takes the input that has arrived into the machine; never blocks.
  virtual void poll(Machine& machine, PollKind kind) = 0;
  // Blocks until input arrives or the clock reaches deadline_ns (kNoDeadline: only input, or
  // what the host itself must wake for, ends the wait).
  virtual void wait(Machine& machine, uint64_t deadline_ns, WaitKind kind) = 0;
  // Whether the host may be given kNoDeadline: it sleeps until input while the program waits
  // for nothing but input, and the machine delivers the ticks that passed on waking.
  virtual bool sleeps_tickless() const { return false; }
  // Shows the machine's screen if it changed since the last time.
  virtual void present(Machine& machine) = 0;
  // Whether this host can report a mouse.
  virtual bool has_mouse() const = 0;
  // Whether this host can show graphics modes; the BIOS refuses to set them otherwise.
  virtual bool shows_graphics() const { return false; }
  // The BIOS refused a graphics mode because of that: the host tells the user why, once.
  virtual void graphics_refused() {}

  // A child program is about to use the same terminal, and has ended.
  virtual void suspend(Machine&) {}
  virtual void resume(Machine&) {}
  // The program ends: give the display back, leaving the last screen on it.
  virtual void shutdown(Machine&) {}
};

}  // namespace pc
