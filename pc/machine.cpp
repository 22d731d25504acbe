/*
 * Routes the program's interrupts, port accesses and timer ticks to the chip and service objects,
 * and lets the process sleep when the program does nothing but poll. The video, keyboard, DOS and
 * mouse interrupts first pass service_point, which delivers elapsed ticks and repaints at a
 * limited rate. Keyboard and mouse polls then reach poll_point, which compares the input and work
 * counters with those of the previous poll and calls block on the second idle poll within one
 * tick. The free functions at the end act on a single process-wide machine that is built on first
 * use.
 */
#include "pc/machine.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "pc/settings.hpp"
#include "pc/snapshot.hpp"

extern char** environ;

namespace pc {
namespace {

std::unique_ptr<Machine> the_machine;

uint64_t steady_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

std::string own_executable_path() {
  char buffer[4096];
  // readlink adds no terminating zero, so the string is built from the returned length. A failed
  // read gives an empty path.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

constexpr uint64_t kPresentIntervalNs = 16'000'000;  // about 60 pictures a second at most

}  // namespace

Machine::Machine() : start_ns_(steady_ns()) {
  vga.attach_memory(&memory);
  std::vector<std::string> variables;
  // environ ends with a null entry and can itself be null, hence both tests.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) variables.emplace_back(*e);
  dos.set_environment(variables, own_executable_path());
}

Machine::~Machine() = default;

void Machine::attach_host(std::unique_ptr<Host> host) {
  host_ = std::move(host);
  // No host counts as no mouse. This overwrites the installed state, so boot applies PC_MOUSE=off
  // after attaching.
  mouse.set_installed(host_ && host_->has_mouse());
}

namespace {

// The settings that shape the machine at boot, read and checked in one place.
struct BootSettings {
  std::optional<std::pair<uint8_t, uint8_t>> dos_version;
  Display display = Display::terminal;
  bool display_named = false;  // PC_DISPLAY says which
  bool mouse_wanted = true;
  std::optional<unsigned long> start_mode;
  std::optional<std::string> snapshot;
};

// The graphics argument matters only for the default display, when PC_DISPLAY is not set.
BootSettings read_boot_settings(bool graphics) {
  BootSettings b;
  if (const auto version = setting("PC_DOS_VERSION")) {
    unsigned major = 0, minor = 0;
    char extra = 0;
    // Exactly two conversions must succeed; a character after the minor number would make it
    // three. The length test wants the point and two more characters: "3.30" has 4 characters with
    // the point at 1, and 4 - 1 = 3, while "3.3" gives 2 and is refused.
    if (std::sscanf(version->c_str(), "%u.%2u%c", &major, &minor, &extra) != 2 || major > 255 ||
        version->find('.') == std::string::npos || version->size() - version->find('.') != 3)
      bad_setting("PC_DOS_VERSION", *version, "M.mm, e.g. 3.30");
    b.dos_version = {static_cast<uint8_t>(major), static_cast<uint8_t>(minor)};
  }
  const auto display = setting("PC_DISPLAY");
  b.display_named = display.has_value();
  if (!display) {
    b.display = Display::terminal;
    // A window is the default only when the environment names an X11 or Wayland display to open it
    // on.
    if (graphics && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")))
      b.display = Display::window;
  } else if (*display == "terminal") {
    b.display = Display::terminal;
  } else if (*display == "window") {
    b.display = Display::window;
  } else if (*display == "headless") {
    b.display = Display::headless;
  } else {
    bad_setting("PC_DISPLAY", *display, "terminal, window or headless");
  }
  if (const auto m = setting("PC_MOUSE")) {
    if (*m != "on" && *m != "off") bad_setting("PC_MOUSE", *m, "on or off");
    b.mouse_wanted = *m == "on";
  }
  if (setting("PC_VIDEO_MODE")) {
    const unsigned long mode = setting_number("PC_VIDEO_MODE", 3, 0, 0x13);
    if (!(mode <= 3 || mode == 7 || mode == 0x13)) {
      bad_setting("PC_VIDEO_MODE", *setting("PC_VIDEO_MODE"),
                  "a BIOS text mode 0-3 or 7, or 13h as 19");
    }
    b.start_mode = mode;
  }
  if (auto snapshot = setting("PC_SNAPSHOT")) {
    // An unknown format is refused at the start, not when the program ends and the picture is due.
    if (!snapshot_format_known(*snapshot))
      bad_setting("PC_SNAPSHOT", *snapshot, "a path ending in .bin, .txt or .png");
    b.snapshot = *snapshot;
  }
  return b;
}

}  // namespace

// The result is dropped: the call is made for the checks alone. Passing false changes only the
// default display, which has no check to fail.
void Machine::check_settings() { read_boot_settings(false); }

void Machine::boot(HostOpener open_host, bool graphics) {
  const BootSettings b = read_boot_settings(graphics);
  if (b.dos_version) dos.set_version(b.dos_version->first, b.dos_version->second);
  display_ = b.display;
  graphics_program_ = graphics;
  display_named_ = b.display_named;
  const bool mouse_wanted = b.mouse_wanted;
  std::optional<unsigned long> start_mode = b.start_mode;
  if (b.snapshot) snapshot_path_ = *b.snapshot;

  bool mono = false;
  // The display fields are set before this call because the host opener receives the machine. The
  // start mode is settled after it, since only the opener can report mono, and a mode from
  // PC_VIDEO_MODE wins over that.
  std::unique_ptr<Host> host = open_host(*this, display_, &mono);
  if (!start_mode && mono) start_mode = 7;
  attach_host(std::move(host));
  if (!mouse_wanted) mouse.set_installed(false);
  if (start_mode) video.set_mode(static_cast<uint8_t>(*start_mode), &vga);
}

void Machine::int86(uint8_t n, Regs& regs) {
  switch (n) {
    case 0x10:
      service_point();
      // Bit 7 of AL asks the BIOS to keep the screen contents and is not part of the mode, so 93h
      // is tested as mode 13h. Having no host counts as being unable to show graphics.
      if (regs.ah() == 0x00 && !Video::is_text_mode(regs.al() & 0x7F) &&
          (!host_ || !host_->shows_graphics())) {
        if (host_) host_->graphics_refused();
        break;  // a display that cannot show the mode: the mode stays as it was
      }
      video.bios(regs, vga);
      if (regs.ah() == 0x00) mouse.forget_saved_cell();
      break;
    case 0x16:
      keyboard_bios(regs);
      break;
    case 0x21:
      dos_services(regs);
      break;
    case 0x2F:
      xms.multiplex(regs);
      break;
    case 0x33: {
      service_point();
      if (host_ && regs.ax == 0x03) {
        host_->poll(*this, PollKind::mouse);
        // Polling the host may have raised the input generation. The driver fills the registers
        // before poll_point can sleep, so a call that blocks returns the state from before the
        // sleep and the next poll sees the new one.
        const bool news = input_generation_ != last_poll_generation_;
        mouse.driver(regs, video);
        poll_point(news, WaitKind::input);
      } else {
        mouse.driver(regs, video);
      }
      break;
    }
    default:
      raise(n, regs);
      break;
  }
}

void Machine::raise(uint8_t n, Regs& regs) {
  // An installed handler runs in place of the default, so the switch below, with its BIOS tick
  // count, is skipped.
  if (vectors_[n].handler != nullptr) {
    vectors_[n].handler(regs);
    return;
  }
  switch (n) {
    case 0x08:
      ++bios_ticks_;  // the BIOS's own tick count, read by DOS for the time of day
      break;
    case 0x24:
      regs.set_al(3);  // DOS's default without a handler of the program's: fail the call
      break;
    default:
      break;  // 1Bh, 23h: nothing by default here (a terminal's Ctrl-C is only a key)
  }
}

void Machine::keyboard_bios(Regs& r) {
  service_point();
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      // A key delivered by the host is taken on the next pass without an idle poll. Otherwise
      // poll_point returns at once the first time and sleeps the second time within a tick, so the
      // wait does not spin.
      for (;;) {
        if (auto key = keyboard.take()) {
          // The enhanced function keeps the E0h of the grey keys; the plain one folds it to 0.
          if (r.ah() == 0x00 && key->ch == 0xE0 && key->scan != 0) key->ch = 0;
          r.ax = key->word();
          return;
        }
        if (host_) host_->poll(*this, PollKind::keyboard);
        if (!keyboard.empty()) continue;
        poll_point(false, WaitKind::input);
      }
    case 0x01:
    case 0x11: {
      if (keyboard.empty() && host_) host_->poll(*this, PollKind::keyboard);
      const auto key = keyboard.peek();
      // The zero flag set means no key, and AX then stays unchanged. A key that is found remains
      // in the buffer for function 00h or 10h to take.
      r.zero = !key.has_value();
      if (key) r.ax = key->word();
      poll_point(key.has_value(), WaitKind::input);
      break;
    }
    case 0x02:
    case 0x12:
      r.set_al(keyboard.shift_flags());
      break;
    default:
      break;
  }
}

void Machine::dos_services(Regs& r) {
  service_point();
  r.carry = false;
  switch (r.ah()) {
    case 0x0B:
      // This status check does not go through poll_point, so it is not counted as an idle poll.
      if (keyboard.empty() && host_) host_->poll(*this, PollKind::keyboard);
      r.set_al(keyboard.empty() ? 0x00 : 0xFF);
      break;
    case 0x0C:
      // Flushing takes no new input from the host, not even for the status asked after it.
      keyboard.flush();
      if (r.al() == 0x0B) r.set_al(0x00);
      break;
    case 0x25:
      // The new vector comes in Machine::Vector form through set_vector; DS:DX cannot hold it.
      break;
    case 0x30:
      // Major goes in AL and minor in AH: version 3.30 gives AX = 1E03h.
      r.set_al(dos.major());
      r.set_ah(dos.minor());
      r.bx = 0;
      r.cx = 0;
      break;
    case 0x33:
      if (r.al() == 0x00) r.set_dl(dos.break_checking() ? 1 : 0);
      if (r.al() == 0x01) dos.set_break_checking(r.dl() != 0);
      break;
    case 0x4C:
      // terminate does not return, so control cannot fall into the error case.
      terminate(r.al());
    default:
      r.carry = true;
      r.ax = static_cast<uint16_t>(DosError::invalid_function);
      break;
  }
}

void Machine::far_call(uint16_t segment, uint16_t offset, Regs& regs) {
  xms.far_call(segment, offset, regs);
}

uint8_t Machine::in8(uint16_t port) {
  if (port >= 0x40 && port <= 0x43) return pit.read_port(port);
  if (port == Video::kColourStatusPort || port == Video::kMonoStatusPort) {
    // Only the status port of the current display type answers; the other one reads as FFh, like a
    // port with nothing on it.
    if (port != video.status_port()) return 0xFF;
    if (!video.text_mode()) return vga.read_port(port);
    return video.read_status();
  }
  if ((port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5)
    return vga.read_port(port);
  return 0xFF;
}

void Machine::out8(uint16_t port, uint8_t value) {
  if (port >= 0x40 && port <= 0x43) return pit.write_port(port, value);
  if ((port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5)
    return vga.write_port(port, value);
}

// Unlike now_ns, this does not note a clock read, so the machine's own timekeeping is not mistaken
// for activity of the program.
uint64_t Machine::clock_ns() {
  if (host_) return host_->now_ns();
  return steady_ns() - start_ns_;
}

uint64_t Machine::power_on_ns() {
  note_clock_read();
  if (host_) return host_->uptime_at_start_ns() + host_->now_ns();
  return Pit::host_uptime_ns();
}

void Machine::deliver_ticks() { deliver_ticks_at(clock_ns()); }

void Machine::deliver_ticks_at(uint64_t now_ns) {
  // A handler on vector 08h may ask for BIOS services, which come back here through service_point.
  // The flag keeps such a call from delivering ticks inside a tick.
  if (in_tick_) return;
  in_tick_ = true;
  // The count due comes from the absolute time, so rounding does not build up from call to call.
  // At 200,000,000 ns three ticks are due; with one delivered, the loop raises 08h twice.
  const uint64_t due = now_ns / kTickNs;
  while (ticks_delivered_ < due) {
    ++ticks_delivered_;
    Regs regs;
    raise(0x08, regs);
  }
  in_tick_ = false;
}

void Machine::service_point() {
  // One clock read serves both: the program calls here for every BIOS service it asks.
  const uint64_t now = clock_ns();
  deliver_ticks_at(now);
  if (host_ && display_ != Display::headless) {
    // Ticks have been delivered by now, so the picture includes what their handlers drew.
    if (now - last_present_ns_ >= kPresentIntervalNs) {
      last_present_ns_ = now;
      host_->present(*this);
    }
  }
}

void Machine::poll_point(bool found, WaitKind kind) {
  deliver_ticks();
  if (kind == WaitKind::tick) ++tick_waits_;
  // The counters are compared before they are updated below. Input or work since the last poll
  // therefore makes this poll count as busy even when it found nothing itself.
  const bool nothing_new =
      !found && input_generation_ == last_poll_generation_ && work_count_ == last_poll_work_;
  last_poll_generation_ = input_generation_;
  last_poll_work_ = work_count_;
  if (!nothing_new) {
    empty_poll_tick_ = -1;
    return;
  }
  const auto tick = static_cast<int64_t>(ticks_delivered_);
  // The first idle poll in tick 7 stores 7 and returns; the second finds 7 and blocks. The reset
  // to -1 means that two idle polls are needed again before the next block.
  if (empty_poll_tick_ == tick) {
    block(kind);
    empty_poll_tick_ = -1;
  } else {
    empty_poll_tick_ = tick;
  }
}

void Machine::idle(WaitKind kind) { poll_point(false, kind); }

void Machine::block(WaitKind kind) {
  // Tickless only when the program did nothing between two blocks but poll: a loop that draws,
  // works or reads a clock between its polls goes on at the next tick, as it always has.
  const Activity activity{clock_reads_, tick_waits_, work_count_, input_generation_,
                          video.generation()};
  const bool tick_needed =
      kind == WaitKind::tick || activity != activity_at_block_ || !vectors_[0x08].counts_only();
  // Stored before the wait, so input that arrives during it makes the next block differ and keep
  // its tick deadline.
  activity_at_block_ = activity;
  // The end of the current tick: with 3 delivered, 4 x 54,925,493 = 219,701,972 ns.
  const uint64_t deadline = (ticks_delivered_ + 1) * kTickNs;
  if (host_) {
    host_->present(*this);
    last_present_ns_ = clock_ns();
    host_->wait(*this, !tick_needed && host_->sleeps_tickless() ? kNoDeadline : deadline, kind);
  } else {
    const uint64_t now = clock_ns();
    if (deadline > now) std::this_thread::sleep_for(std::chrono::nanoseconds(deadline - now));
  }
  // All ticks that passed during the sleep are raised here in a row, which is why a tickless wait
  // requires a handler that only counts.
  deliver_ticks();
}

void Machine::present() {
  if (host_) host_->present(*this);
}

bool Machine::add_exit_procedure(std::function<void()> procedure) {
  if (exit_procedures_.size() >= 20) return false;
  exit_procedures_.push_back(std::move(procedure));
  return true;
}

void Machine::run_exit_procedures() {
  while (!exit_procedures_.empty()) {
    // Each procedure is removed before it runs, so one that calls terminate is not run twice, and
    // one that registers another has it run next.
    auto procedure = std::move(exit_procedures_.back());
    exit_procedures_.pop_back();
    procedure();
  }
}

void Machine::write_final_snapshot() {
  if (final_snapshot_written_ || snapshot_path_.empty()) return;
  // Set before writing, so a failed write is reported once and not tried again.
  final_snapshot_written_ = true;
  if (!write_snapshot(*this, snapshot_path_))
    std::fprintf(stderr, "PC_SNAPSHOT=%s: cannot write the snapshot\n", snapshot_path_.c_str());
}

// The order matters: exit procedures may still draw or use files, the snapshot must show what they
// left, and the host and the DOS files are closed only after that.
void Machine::terminate(int exit_code) {
  run_exit_procedures();
  write_final_snapshot();
  if (host_) host_->shutdown(*this);
  dos.close_all();
  std::fflush(stdout);
  std::exit(exit_code);
}

Machine& machine() {
  if (!the_machine) the_machine = std::make_unique<Machine>();
  return *the_machine;
}

// References obtained earlier from machine() are invalid after this.
void reset_machine() { the_machine.reset(); }

// Does not build a machine: without one there is no polling loop whose work needs counting.
void note_work() {
  if (the_machine) the_machine->note_work();
}

void note_clock_read() {
  if (the_machine) the_machine->note_clock_read();
}

TickCount::operator uint16_t() const {
  note_clock_read();
  return value_;
}

}  // namespace pc
