// The headless host: input from an events file, a virtual clock of timer ticks, snapshots.
//
// Events file, one event a line, "#" starts a comment:
//   key NAME          one key press ("a", "Enter", "Ctrl-PgDn", "Alt-F1" ...)
//   type TEXT         the characters of TEXT as key presses, one per keyboard read or poll
//   mouse X Y [left] [right]   pointer to X, Y in driver units, the named buttons held
//   wait N            the next event is due N ticks later
//   snap FILE         a snapshot of the screen now
// Events are taken in order, only when the program reads or polls the keyboard (finding its
// buffer empty) or the mouse. No real time passes. A program that blocks for input when no
// event is left ends with status 75, after the PC_SNAPSHOT snapshot. So does a program that goes
// on waiting for ticks long after the last event (one that repeats on a mouse button still held,
// say), or that polls on and on without blocking: no run waits for input that can no longer come.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.hpp"
#include "pc/keys.hpp"

namespace pc {

constexpr int kExitNoEventLeft = 75;
// Ten minutes of virtual time after the last event: far longer than any animation or pause a
// program makes on its own, and over in a moment since no real time passes.
constexpr uint64_t kTicksAfterLastEvent = 10924;
// Far more polls than any program's own work between two keys makes (a printout, a search).
constexpr uint64_t kPollsAfterLastEvent = 1'000'000;

struct Event {
  enum class Kind { key, type, mouse, wait, snap } kind = Kind::key;
  BiosKey key;
  std::string text;  // type: code page 437 bytes; snap: the file
  int x = 0, y = 0;
  uint8_t buttons = 0;
  uint32_t ticks = 0;
  int line = 0;
};

// The events of a file's text; on a bad line, nothing and *error = "line N: ...".
std::optional<std::vector<Event>> parse_events(std::string_view text, std::string* error);

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(std::vector<Event> events, bool mouse = true);

  uint64_t now_ns() override;
  void poll(Machine& machine, PollKind kind) override;
  void wait(Machine& machine, uint64_t deadline_ns, WaitKind kind) override;
  void present(Machine&) override {}
  bool has_mouse() const override { return mouse_; }
  bool shows_graphics() const override { return true; }

  uint64_t clock_ticks() const { return clock_ticks_; }
  bool events_left() const { return next_ < events_.size(); }
  // What happens when the program blocks for input with no event left; by default the
  // end-of-program snapshot, a line on stderr and exit status 75. Tests put their own.
  std::function<void(Machine&)> on_starved;
  // How long the program may run on its own after the last event before it counts as waiting
  // for input that will not come (on_starved is called, then the count starts again).
  uint64_t ticks_after_last_event = kTicksAfterLastEvent;
  // The same for a program that polls without ever blocking (busy between its polls, a held
  // button's action repeated with a chapter loaded each time): so many polls in a row with no
  // event left count as waiting for input that will not come.
  uint64_t polls_after_last_event = kPollsAfterLastEvent;

 private:
  void take_events(Machine& machine);

  std::vector<Event> events_;
  size_t next_ = 0;
  size_t typed_ = 0;  // characters of the current "type" event already given
  uint64_t clock_ticks_ = 0;
  uint64_t due_tick_ = 0;
  uint64_t last_event_tick_ = 0;   // when the last event was taken (or the count restarted)
  uint64_t polls_since_wait_ = 0;  // polls since the last event taken or the last wait
  bool mouse_unseen_ = false;
  bool mouse_;
};

// From PC_EVENTS (empty path: no events); a file that cannot be read, a directory, a bad line,
// a line longer than kMaxEventLine or a file over kMaxEventsBytes (a device or a pipe is read
// like a file) ends the program with status 2 and a message naming the file and line.
constexpr size_t kMaxEventLine = 65536;
constexpr size_t kMaxEventsBytes = size_t{64} << 20;
std::unique_ptr<Host> make_headless_host_from_file(const std::string& path);
// From events text, for tests.
std::unique_ptr<HeadlessHost> make_headless_host(std::string_view events_text, bool mouse = true);

}  // namespace pc
