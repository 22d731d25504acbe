#include "pc/hosts/terminal.hpp"

#include "pc/cp437.hpp"
#include "pc/hosts/term_caps.hpp"
#include "pc/hosts/term_graphics.hpp"
#include "pc/hosts/term_input.hpp"
#include "pc/hosts/term_output.hpp"
#include "pc/machine.hpp"
#include "pc/settings.hpp"

// After the machine's headers: curses defines macros (scroll ...) that would clash with them.
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace pc {

namespace {

// Mouse reporting: buttons with motion while held (1002), in SGR form (1006).
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
// In graphics modes every movement counts (programs draw their own pointer), buttons or not.
constexpr char kAnyMotionOn[] = "\x1b[?1003h";
constexpr char kAnyMotionOff[] = "\x1b[?1003l";

termios saved_termios;
bool termios_saved = false;
volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t stop_asked = 0;  // SIGTSTP: give the terminal back, then stop
volatile sig_atomic_t continued = 0;   // SIGCONT: take the terminal again and repaint it
bool tstp_ignored = false;             // as the program was started: no job control to stop for
volatile sig_atomic_t terminal_active = 0;
bool curses_open = false;  // curses' screen exists (it starts only when curses draws)
volatile sig_atomic_t terminal_rows = 25;  // where an abnormal end leaves the cursor
// Signal handlers write a byte here so that a wait for input wakes up at once; reading it
// happens in the host, never in a handler.
int wake_pipe[2] = {-1, -1};

void write_all(const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(STDOUT_FILENO, s, n);
    if (w <= 0) {
      if (w < 0 && errno == EINTR) continue;
      // The terminal shares one open file with the input, which reads without blocking: a
      // large picture waits here until the terminal has taken the start of it.
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{STDOUT_FILENO, POLLOUT, 0};
        if (::poll(&p, 1, 1000) > 0) continue;
      }
      return;
    }
    s += w;
    n -= static_cast<size_t>(w);
  }
}

void wake_up() {
  if (wake_pipe[1] < 0) return;
  const int saved_errno = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);  // full: already awake
  errno = saved_errno;
}

void set_blocking(bool blocking) {
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags < 0) return;
  fcntl(STDIN_FILENO, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

// Async-signal-safe, for the abnormal ends: mouse reporting off, colours reset, cursor shown
// on the last row, the terminal's modes back. The shell's message then starts on a new line.
void emergency_restore() {
  if (!terminal_active) return;
  terminal_active = 0;
  static constexpr char kReset[] =
      "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[";
  write_all(kReset, sizeof kReset - 1);
  char row[16];
  int n = 0;
  for (int v = terminal_rows > 0 ? terminal_rows : 1; v > 0; v /= 10)
    row[n++] = static_cast<char>('0' + v % 10);
  for (int i = 0; i < n / 2; ++i) std::swap(row[i], row[n - 1 - i]);
  write_all(row, static_cast<size_t>(n));
  write_all(";1H\r\n", 6);
  set_blocking(true);
  if (termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

void on_fatal_signal(int sig) {
  emergency_restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

// The sanitizers end the process with _exit after their report: their death callback is the
// one chance to give the terminal back. Weak, so that a build without them links too.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

void on_winch(int) {
  window_resized = 1;
  wake_up();
}

void on_tstp(int) {
  stop_asked = 1;
  wake_up();
}

void on_cont(int) {
  continued = 1;
  wake_up();
}

// Whether a stop gives the terminal to a shell that can continue the job. Not when SIGTSTP came
// ignored, nor in an orphaned group, where the kernel drops the stop: the session leader's group
// always is one, and so is a job whose parent has left the session.
bool job_control() {
  if (tstp_ignored) return false;
  const pid_t session = getsid(0);
  return session >= 0 && getpgrp() != session && getsid(getppid()) == session;
}

// CGA colour index -> ANSI colour index (red and blue bits swap places).
constexpr int ansi_colour(int cga) {
  return (cga & 8) | ((cga & 1) << 2) | (cga & 2) | ((cga & 4) >> 2);
}

// The xterm 256-colour cube entry closest to an RGB colour.
int nearest_256(uint32_t rgb) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  int best = 16;
  long best_d = -1;
  for (int i = 0; i < 216; ++i) {
    const int r = kLevels[i / 36], g = kLevels[(i / 6) % 6], b = kLevels[i % 6];
    const long dr = r - static_cast<int>(rgb >> 16 & 255),
               dg = g - static_cast<int>(rgb >> 8 & 255), db = b - static_cast<int>(rgb & 255);
    const long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = 16 + i;
    }
  }
  for (int i = 0; i < 24; ++i) {
    const int v = 8 + 10 * i;
    const long dr = v - static_cast<int>(rgb >> 16 & 255),
               dg = v - static_cast<int>(rgb >> 8 & 255), db = v - static_cast<int>(rgb & 255);
    const long d = dr * dr + dg * dg + db * db;
    if (d < best_d) {
      best_d = d;
      best = 232 + i;
    }
  }
  return best;
}

extern const uint32_t kCga[16];
const uint32_t kCga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The cube entries of the 16 CGA colours, searched once: every frame asks for two per cell.
int cga_256(int cga) {
  static const std::array<int16_t, 16> table = [] {
    std::array<int16_t, 16> t{};
    for (int i = 0; i < 16; ++i)
      t[static_cast<size_t>(i)] = static_cast<int16_t>(nearest_256(kCga[i]));
    return t;
  }();
  return table[static_cast<size_t>(cga & 15)];
}

uint64_t steady_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

enum class Tier { mono, colours8, colours16, colours256 };

class TerminalHost : public Host {
 public:
  TerminalHost() : start_ns_(steady_ns()), uptime_at_start_ns_(Pit::host_uptime_ns()) {}

  bool open(bool* mono) {
    // Asked before curses, which puts its own handler in place of the default.
    struct sigaction tstp {};
    tstp_ignored = sigaction(SIGTSTP, nullptr, &tstp) == 0 && tstp.sa_handler == SIG_IGN;
    if (tcgetattr(STDIN_FILENO, &saved_termios) == 0) termios_saved = true;
    // What the program prints on standard output while the host draws (Tintorix's mode number
    // after its picture) waits until the host has left the terminal, then follows the last
    // screen instead of being drawn over.
    std::fflush(stdout);
    static char held_output[1 << 16];
    std::setvbuf(stdout, held_output, _IOFBF, sizeof held_output);
    if (!read_terminal_description()) return false;
    tier_ = Tier::mono;
    if (has_colour_caps()) {
      const int colours = colour_count(), pairs = colour_pair_count();
      if (colours >= 256 && pairs >= 129)
        tier_ = Tier::colours256;
      else if (colours >= 16 && pairs >= 129)
        tier_ = Tier::colours16;
      else if (colours >= 8 && pairs >= 64)
        tier_ = Tier::colours8;
    }
    *mono = tier_ == Tier::mono;
    // Text goes out through the host's own writer where the terminal takes its sequences: curses
    // resets the colours after every refresh and spends an escape on each colour. There curses'
    // screen starts only when curses has something to draw (a picture, the notice of a small
    // window), which saves its set-up at start.
    TermOutputCaps caps;
    direct_ = takes_ansi_output(&caps.back_colour_erase, &caps.erase_characters,
                                &caps.cursor_hidden, &caps.cursor_normal, &caps.cursor_tall);
    output_ = TermOutput(caps);
    if (direct_) {
      terminal_size(&rows_, &cols_);
      enter_raw_mode();
    } else if (!open_curses()) {
      return false;
    }
    terminal_active = true;
    install_signals();
    output_.resize(rows_, cols_);
    write_all(kMouseOn, sizeof kMouseOn - 1);
    const int flags = fcntl(STDIN_FILENO, F_GETFL);
    if (flags >= 0) fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
    if (!direct_) start_screen();
    terminal_rows = rows_;
    return true;
  }

  uint64_t now_ns() override { return steady_ns() - start_ns_; }
  uint64_t uptime_at_start_ns() const override { return uptime_at_start_ns_; }
  bool has_mouse() const override { return true; }
  // Half blocks need colours; every terminal with colours can show them.
  bool shows_graphics() const override { return tier_ != Tier::mono; }
  void graphics_refused() override {
    if (refusal_.empty())
      refusal_ = std::string("graphics modes cannot be shown: this terminal (TERM=") +
                 (std::getenv("TERM") ? std::getenv("TERM") : "") + ") has no colours";
  }

  bool sleeps_tickless() const override { return true; }

  void poll(Machine& m, PollKind kind) override {
    read_input(m);
    if (kind == PollKind::mouse) apply_mouse(m);
    handle_signals(m);
  }

  void wait(Machine& m, uint64_t deadline_ns, WaitKind) override {
    int timeout_ms = -1;  // tickless: only input, a signal or a half-read key sequence wake us
    if (deadline_ns != kNoDeadline || decoder_.pending()) {
      const uint64_t now = now_ns();
      uint64_t timeout_ns = deadline_ns > now ? deadline_ns - now : 0;
      if (decoder_.pending())
        timeout_ns = std::min<uint64_t>(timeout_ns, TermInputDecoder::kEscTimeoutNs);
      timeout_ms = static_cast<int>((timeout_ns + 999'999) / 1'000'000);
    }
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    ::poll(p, wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
    read_input(m);
    handle_signals(m);
  }

  void present(Machine& m) override {
    if (suspended_) return;
    if (stop_asked || continued || window_resized) return handle_signals(m);
    const Video& v = m.video;
    if (v.text_mode() != showing_text_) switch_kind(v.text_mode());
    if (!v.text_mode()) {
      present_graphics(m);
      return;
    }
    if (!too_small_ && v.generation() == presented_generation_) return;
    presented_generation_ = v.generation();
    if (rows_ < Video::kRows || cols_ < 80) {
      show_too_small();
      return;
    }
    // A terminal larger than the PC's screen shows it in the middle.
    const int origin_row = (rows_ - Video::kRows) / 2, origin_col = (cols_ - 80) / 2;
    if (too_small_ || origin_row != origin_row_ || origin_col != origin_col_) {
      too_small_ = false;
      origin_row_ = origin_row;
      origin_col_ = origin_col;
      forget_curses_screen();
      output_.invalidate();
    }
    const auto written = m.video.take_written();
    const int cols = v.columns();
    const bool mono_mode = v.mode() == 7 || tier_ == Tier::mono;
    if (direct_) return present_text(m, written, mono_mode);
    // After a child program the terminal shows what it left: only the cells the program writes
    // again are drawn, and drawn even where curses believes they already show the same.
    if (after_child_) after_child_written_ |= written;
    for (int r = 0; r < Video::kRows; ++r) {
      bool line_forced = false;
      for (int c = 0; c < 80; ++c) {
        const size_t index = static_cast<size_t>(r * 80 + c);
        if (after_child_ && !after_child_written_[index]) continue;
        if (after_child_ && written[index]) {
          forget_cell(origin_row_ + r, origin_col_ + c);
          line_forced = true;
        }
        uint8_t ch = 0x20, a = 0x07;
        if (c < cols && v.text_mode()) {
          ch = v.char_at(r, c);
          a = v.attr_at(r, c);
        }
        put_cell(origin_row_ + r, origin_col_ + c, ch, a, mono_mode);
      }
      if (line_forced) touchline(stdscr, origin_row_ + r, 1);
    }
    if (after_child_ && after_child_written_.all()) after_child_ = false;
    // A hidden cursor is left where the last write put it: moving it would cost bytes for nothing.
    const bool cursor_shown = v.cursor_visible() && v.text_mode();
    leaveok(stdscr, cursor_shown ? FALSE : TRUE);
    if (cursor_shown) {
      move(origin_row_ + v.cursor_row(), origin_col_ + v.cursor_col());
      const int height = v.cursor_end() - v.cursor_start();
      curs_set(height >= 3 ? 2 : 1);
    } else {
      curs_set(0);
    }
    refresh();
  }

  void suspend(Machine& m) override {
    present(m);
    // The child starts where the program's cursor is, as on DOS.
    int row = rows_ - 1, column = 0;
    if (m.video.text_mode()) {
      row = std::min(origin_row_ + m.video.cursor_row(), rows_ - 1);
      column = std::min(origin_col_ + m.video.cursor_col(), cols_ - 1);
    }
    park_cursor(row, column);
    write_all(kMouseOff, sizeof kMouseOff - 1);
    // Only the terminal's modes go back to the shell's: leaving curses would leave the screen.
    shell_modes();
    set_blocking(true);
    std::fflush(stdout);  // what the program printed comes before what the child draws
    suspended_ = true;
  }

  void resume(Machine& m) override {
    suspended_ = false;
    set_blocking(false);
    program_modes();
    write_all(kMouseOn, sizeof kMouseOn - 1);
    if (!showing_text_) write_all(kAnyMotionOn, sizeof kAnyMotionOn - 1);
    // What the child drew stays on the terminal until the program draws again.
    output_.forget_cells();
    output_.forget_state();
    after_child_ = true;
    after_child_written_.reset();
    m.video.take_written();
    presented_generation_ = m.video.generation();
  }

  void shutdown(Machine& m) override {
    if (!terminal_active) return;
    present(m);
    write_all(kMouseOff, sizeof kMouseOff - 1);
    // The last screen stays where it was drawn, and the shell goes on at the program's cursor,
    // as DOS went on below a program's closing screen: nothing is printed after it.
    int row = rows_ - 1, column = 0;
    if (m.video.text_mode() && !too_small_) {
      row = std::min(std::max(origin_row_, 0) + m.video.cursor_row(), rows_ - 1);
      column = std::min(std::max(origin_col_, 0) + m.video.cursor_col(), cols_ - 1);
    }
    if (curses_open) endwin();
    after_endwin(row, column);
    // What the program printed after its last screen goes where its cursor is, as on DOS.
    std::fflush(stdout);
    set_blocking(true);
    if (termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    terminal_active = 0;
    if (!refusal_.empty()) std::fprintf(stderr, "%s\n", refusal_.c_str());
  }

 private:
  static void install_signals() {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
      wake_pipe[0] = wake_pipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
      sigaction(sig, &sa, nullptr);
    const auto on = [](int sig, void (*handler)(int)) {
      struct sigaction action {};
      action.sa_handler = handler;
      sigemptyset(&action.sa_mask);
      sigaction(sig, &action, nullptr);
    };
    on(SIGWINCH, on_winch);
    if (!tstp_ignored) on(SIGTSTP, on_tstp);
    on(SIGCONT, on_cont);
    if (__sanitizer_set_death_callback != nullptr)
      __sanitizer_set_death_callback(emergency_restore);
    std::atexit([] {
      if (terminal_active) {
        if (curses_open) endwin();
        emergency_restore();
      }
    });
  }

  void handle_signals(Machine& m) {
    if (!stop_asked && !continued && !window_resized) return;
    char drain[64];
    while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
    if (stop_asked) stop();
    if (continued) take_back(m);
    if (window_resized) handle_resize(m);
  }

  // The job is stopped (Ctrl-Z in the shell's terms, or kill -TSTP): the terminal goes back to
  // the shell as for a child program, the process stops, and goes on here when continued.
  void stop() {
    stop_asked = 0;
    if (suspended_) {
      // A child program has the terminal: it is stopped with us and takes it back itself.
      stop_now();
      return;
    }
    park_cursor(rows_ - 1, 0);
    write_all(kMouseOff, sizeof kMouseOff - 1);
    if (curses_open) {
      def_prog_mode();
      endwin();
    }
    after_endwin(rows_ - 1, 0);
    set_blocking(true);
    if (termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    terminal_active = 0;
    stopped_ = true;
    stop_now();
    continued = 1;  // whoever continued us, the terminal is taken back
  }

  static void stop_now() {
    // Stopped the default way, so that the shell sees a job stopped by SIGTSTP.
    signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);
    struct sigaction action {};
    action.sa_handler = on_tstp;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, nullptr);
  }

  // Continued (after a stop of ours, or a SIGSTOP from outside): raw mode and the mouse again,
  // the size asked anew, and the whole screen drawn, whatever the shell left on the terminal.
  static void leave_alternate_screen() {
    const std::string leave = alternate_screen_leave();
    write_all(leave.data(), leave.size());
    if (curses_open) clearok(curscr, TRUE);
  }

  void take_back(Machine& m) {
    continued = 0;
    if (suspended_) return;
    program_modes();  // after a SIGSTOP too: someone may have changed the modes meanwhile
    if (stopped_) {
      stopped_ = false;
      terminal_active = 1;
      // Curses enters the alternate screen again at its first refresh after endwin: back to
      // the normal one, where the whole screen is drawn anew.
      if (screen_started_) {
        refresh();
        leave_alternate_screen();
      }
    }
    set_blocking(false);
    write_all(kMouseOn, sizeof kMouseOn - 1);
    if (!showing_text_) write_all(kAnyMotionOn, sizeof kAnyMotionOn - 1);
    after_child_ = false;
    window_resized = 1;  // the terminal may have changed size meanwhile
    handle_resize(m);
  }

  // Curses' end clears the last row and may put the cursor back where the program started: the
  // row drawn again, the cursor shown at (row, column), the colours the shell's.
  void after_endwin(int row, int column) {
    std::string out;
    if (direct_ && showing_text_ && !too_small_ &&
        want_.size() == static_cast<size_t>(rows_ * cols_)) {
      output_.forget_state();
      output_.forget_row(rows_ - 1);
      out = output_.frame(want_, nullptr, row, column, false);
      out += "\x1b[0m";
    } else {
      out = cursor_motion(row, column);
    }
    write_all(out.data(), out.size());
  }

  // The cursor shown at (row, column) before someone else has the terminal.
  void park_cursor(int row, int column) {
    if (direct_ && showing_text_) {
      const std::string out = output_.park(row, column);
      write_all(out.data(), out.size());
      return;
    }
    start_screen();
    move(row, column);
    curs_set(1);
    refresh();
  }

  int text_colour(int cga) const {
    if (tier_ == Tier::colours256) return cga_256(cga);
    if (tier_ == Tier::colours16) return ansi_colour(cga);
    return ansi_colour(cga & 7);
  }

  // A PC cell as the terminal shows it, as put_cell draws it through curses.
  TermCell text_cell(uint8_t ch, uint8_t a, bool mono_mode) const {
    TermCell cell;
    if (mono_mode) {
      const uint8_t low = a & 0x77;
      if (low == 0x70)
        cell.flags |= TermCell::kReverse;
      else if (low == 0x00)
        ch = 0x20;
      if ((a & 0x07) == 0x01) cell.flags |= TermCell::kUnderline;
      if (a & 0x08) cell.flags |= TermCell::kBold;
      if (a & 0x80) cell.flags |= TermCell::kBlink;
      if (tier_ != Tier::mono) cell.fg = 7, cell.bg = 0;  // curses' pair 0
    } else {
      const int fg = a & 15, bg = (a >> 4) & 7;
      cell.fg = static_cast<int16_t>(text_colour(fg));
      cell.bg = static_cast<int16_t>(text_colour(bg));
      if (tier_ == Tier::colours8 && (fg & 8)) cell.flags |= TermCell::kBold;
      if (a & 0x80) cell.flags |= TermCell::kBlink;
    }
    cell.ch = static_cast<char32_t>(cp437::kToUnicode[ch]);
    return cell;
  }

  void present_text(Machine& m, const std::bitset<2000>& written, bool mono_mode) {
    const Video& v = m.video;
    const size_t size = static_cast<size_t>(rows_ * cols_);
    TermCell margin;
    if (tier_ != Tier::mono) margin.fg = 7, margin.bg = 0;
    want_.assign(size, margin);
    if (after_child_) {
      after_child_written_ |= written;
      keep_.assign(size, true);
    }
    const int cols = v.columns();
    for (int r = 0; r < Video::kRows; ++r)
      for (int c = 0; c < 80; ++c) {
        const size_t at = static_cast<size_t>((origin_row_ + r) * cols_ + origin_col_ + c);
        uint8_t ch = 0x20, a = 0x07;
        if (c < cols) {
          ch = v.char_at(r, c);
          a = v.attr_at(r, c);
        }
        want_[at] = text_cell(ch, a, mono_mode);
        if (after_child_) keep_[at] = !after_child_written_[static_cast<size_t>(r * 80 + c)];
      }
    const bool keeping = after_child_;
    if (after_child_ && after_child_written_.all()) after_child_ = false;
    int row = -1, column = 0;
    if (v.cursor_visible()) {
      row = origin_row_ + v.cursor_row();
      column = origin_col_ + v.cursor_col();
    }
    const std::string out = output_.frame(want_, keeping ? &keep_ : nullptr, row, column,
                                          v.cursor_end() - v.cursor_start() >= 3);
    write_all(out.data(), out.size());
  }

  // Curses' screen, with the locale's character set, which is all curses needs from the
  // user's locale: numbers and messages keep the C rules, whatever LANG says.
  bool open_curses() {
    std::setlocale(LC_CTYPE, "");
    // Curses learns the shell's modes from the terminal: started late, it is given them back.
    if (terminal_active && termios_saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
    screen_ = open_curses_screen(stdout, stdin);
    if (screen_ == nullptr) {
      if (terminal_active) program_modes();
      return false;
    }
    set_term(screen_);
    curses_open = true;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    idlok(stdscr, TRUE);  // lets ncurses scroll with the terminal's own line operations
    idcok(stdscr, TRUE);
    if (!terminal_active) {
      rows_ = LINES;
      cols_ = COLS;
    } else if (LINES != rows_ || COLS != cols_) {
      resizeterm(rows_, cols_);  // the size the host works with until the next SIGWINCH
    }
    return true;
  }

  // Without curses' screen, the modes its raw(), noecho() and nonl() give.
  void enter_raw_mode() {
    if (!termios_saved) return;
    prog_termios_ = saved_termios;
    prog_termios_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    prog_termios_.c_lflag |= NOFLSH;  // intrflush(FALSE)
    prog_termios_.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
    prog_termios_.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    prog_termios_.c_cc[VMIN] = 1;
    prog_termios_.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &prog_termios_);
  }

  // The terminal's modes for whoever has it next (a child program, the shell), and back.
  void shell_modes() {
    if (curses_open) {
      def_prog_mode();
      reset_shell_mode();
    } else if (termios_saved) {
      tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
    }
  }
  void program_modes() {
    if (curses_open)
      reset_prog_mode();
    else if (termios_saved)
      tcsetattr(STDIN_FILENO, TCSADRAIN, &prog_termios_);
  }

  // Curses' screen, before curses draws for the first time. The PC has one screen: what the
  // program leaves on it stays after the end, and what a child program draws stays until the
  // program draws again. Curses switches to the alternate screen as it starts; the host goes
  // back to the normal one at once and draws there.
  void start_screen() {
    if (screen_started_) return;
    screen_started_ = true;
    if (!curses_open && !open_curses()) return;
    if (tier_ != Tier::mono && start_color() == OK) init_pairs();
    erase();
    refresh();
    leave_alternate_screen();
  }

  void init_pairs() {
    // Pair 1 + fg + 16 * bg for fg 0-15, bg 0-7 (blink is an attribute of its own).
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        int f, b;
        if (tier_ == Tier::colours256) {
          f = cga_256(fg);
          b = cga_256(bg);
        } else if (tier_ == Tier::colours16) {
          f = ansi_colour(fg);
          b = ansi_colour(bg);
        } else {
          f = ansi_colour(fg & 7);
          b = ansi_colour(bg);
        }
        init_pair(static_cast<short>(1 + fg + 16 * bg), static_cast<short>(f),
                  static_cast<short>(b));
      }
    }
  }

  void put_cell(int r, int c, uint8_t ch, uint8_t a, bool mono_mode) {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (mono_mode) {
      // The monochrome adapter: underline for foreground 1, reverse for 70h, bright for bit 3.
      const uint8_t low = a & 0x77;
      if (low == 0x70)
        attrs |= A_REVERSE;
      else if (low == 0x00)
        ch = 0x20;
      if ((a & 0x07) == 0x01) attrs |= A_UNDERLINE;
      if (a & 0x08) attrs |= A_BOLD;
      if (a & 0x80) attrs |= A_BLINK;
    } else {
      const int fg = a & 15, bg = (a >> 4) & 7;
      pair = static_cast<short>(1 + fg + 16 * bg);
      if (tier_ == Tier::colours8 && (fg & 8)) attrs |= A_BOLD;
      if (a & 0x80) attrs |= A_BLINK;
    }
    wchar_t wide[2] = {static_cast<wchar_t>(cp437::kToUnicode[ch]), 0};
    cchar_t cell;
    setcchar(&cell, wide, attrs, pair, nullptr);
    mvadd_wch(r, c, &cell);
  }

  // Makes curses believe the terminal shows something else at (r, c), so that the next refresh
  // sends the cell whatever it holds; the physical cursor curses keeps is left where it was.
  void forget_cell(int r, int c) {
    int y, x;
    getyx(curscr, y, x);
    static const wchar_t kNothing[2] = {0x2400, 0};
    cchar_t unlikely;
    setcchar(&unlikely, kNothing, A_DIM, 0, nullptr);
    mvwadd_wch(curscr, r, c, &unlikely);
    wmove(curscr, y, x);
  }

  // Curses draws its screen anew at its next refresh: the host's own writer has drawn over it.
  static void forget_curses_screen() {
    if (!curses_open) return;
    erase();
    clearok(curscr, TRUE);
  }

  void show_too_small() {
    start_screen();
    too_small_ = true;
    erase();
    clearok(curscr, TRUE);  // curses does not know what the host's own writer left
    output_.invalidate();
    curs_set(0);
    mvaddstr(0, 0, "Agrandissez la fenêtre : 80 x 25 caractères au moins.");
    refresh();
  }

  void handle_resize(Machine& m) {
    window_resized = 0;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows_ = ws.ws_row;
      cols_ = ws.ws_col;
      if (curses_open) resizeterm(rows_, cols_);
    }
    output_.resize(rows_, cols_);
    terminal_rows = rows_;
    presented_generation_ = ~uint64_t{0};
    presented_vga_generation_ = ~uint64_t{0};
    // The terminal redraws from scratch: what a child program left there is gone.
    after_child_ = false;
    sixel_shown_ = false;
    half_fit_ = {};
    if (curses_open) clearok(curscr, TRUE);
    present(m);
  }

  void read_input(Machine& m) {
    char buffer[512];
    for (;;) {
      // Asked first, as the shell may have made the terminal blocking while we were stopped.
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) break;
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        decoder_.feed(buffer, static_cast<size_t>(n), now_ns());
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    while (auto in = decoder_.next(now_ns())) {
      if (in->suspend && job_control()) {
        // As the terminal's own suspend character would in cooked mode: the whole job stops,
        // by way of the handler that gives the terminal back. What was typed after waits.
        kill(0, SIGTSTP);
        break;
      }
      if (in->kind == TermInput::Kind::key) {
        pending_keys_.push_back(in->key);
      } else if (!mouse_queue_.empty() && mouse_queue_.back().buttons == in->buttons) {
        mouse_queue_.back() = *in;  // a move with the same buttons: only the latest counts
      } else {
        mouse_queue_.push_back(*in);
      }
    }
    // Keys wait here while the BIOS buffer is full: pasted text is not lost, as it would be
    // on a PC, whose keyboard could not type faster than a program reads.
    while (!pending_keys_.empty() && m.keyboard.press(pending_keys_.front())) {
      pending_keys_.pop_front();
      m.input_arrived();
    }
  }

  // One change of the buttons per mouse poll: a press and its release that come in one read
  // are both seen by a program that polls the driver, as a DOS program polling a real mouse did.
  void apply_mouse(Machine& m) {
    if (mouse_queue_.empty()) return;
    const TermInput in = mouse_queue_.front();
    mouse_queue_.pop_front();
    if (!m.video.text_mode()) {
      const PicturePoint p =
          sixel_shown_ ? sixel_pointer(in.column, in.row, sixel_layout_, picture_w_, picture_h_)
                       : half_block_pointer(in.column, in.row, half_fit_, picture_w_, picture_h_);
      m.mouse.host_update(p.x, p.y, in.buttons, m.video);
    } else {
      const int units = 640 / m.video.columns();
      m.mouse.host_update(std::max(0, in.column - origin_col_) * units,
                          std::max(0, in.row - origin_row_) * 8, in.buttons, m.video);
    }
    m.input_arrived();
  }

  // Between text and graphics the terminal starts blank; back in text the text colours return
  // (pictures take colour pairs of their own).
  void switch_kind(bool text) {
    showing_text_ = text;
    forget_curses_screen();
    output_.invalidate();
    presented_generation_ = ~uint64_t{0};
    presented_vga_generation_ = ~uint64_t{0};
    origin_row_ = origin_col_ = -1;
    sent_frame_ = {};
    if (text && screen_started_ && tier_ != Tier::mono) init_pairs();
    if (text)
      write_all(kAnyMotionOff, sizeof kAnyMotionOff - 1);
    else
      write_all(kAnyMotionOn, sizeof kAnyMotionOn - 1);
  }

  // The terminal's graphics, asked once, at the first picture: sixel images when it has them and
  // tells its cell size, else half blocks. Input typed meanwhile is kept.
  void probe_graphics(Machine& m) {
    probed_ = true;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 &&
        ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      answers_.cell_w = ws.ws_xpixel / ws.ws_col;
      answers_.cell_h = ws.ws_ypixel / ws.ws_row;
    }
    const std::string query = graphics_query();
    write_all(query.data(), query.size());
    std::string bytes;
    const uint64_t deadline = now_ns() + kProbeTimeoutNs;
    while (!answers_.attributes) {
      const uint64_t now = now_ns();
      if (now >= deadline) break;
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>((deadline - now + 999'999) / 1'000'000)) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
      take_graphics_answers(bytes, answers_);
    }
    if (!bytes.empty()) decoder_.feed(bytes.data(), bytes.size(), now_ns());
    read_input(m);
    use_sixel_ = answers_.sixel && answers_.cell_w > 0 && answers_.cell_h > 0;
  }

  void present_graphics(Machine& m) {
    if (!probed_) probe_graphics(m);
    if (m.vga.generation() == presented_vga_generation_) return;
    presented_vga_generation_ = m.vga.generation();
    TermPicture picture;
    m.vga.render(picture.pixels, picture.width, picture.height);
    if (picture.width <= 0 || picture.height <= 0) return;
    picture_w_ = picture.width;
    picture_h_ = picture.height;
    start_screen();
    curs_set(0);
    if (use_sixel_ && rows_ > 1) {
      present_sixel(picture);
      return;
    }
    sixel_shown_ = false;
    const MonitorFit fit =
        half_block_fit(cols_, rows_, picture.width, picture.height, cell_aspect());
    if (!(fit.left == half_fit_.left && fit.top == half_fit_.top && fit.width == half_fit_.width &&
          fit.height == half_fit_.height)) {
      half_fit_ = fit;
      erase();
    }
    const HalfBlocks blocks = half_blocks(picture, fit);
    for (int r = 0; r < blocks.rows; ++r)
      for (int c = 0; c < blocks.columns; ++c) {
        const HalfBlockCell& cell = blocks.at(c, r);
        const int fg = terminal_colour(cell.top), bg = terminal_colour(cell.bottom);
        int pair = alloc_pair(fg, bg);
        if (pair < 0) pair = 0;
        // Where both halves take one colour a blank in the background colour says it.
        static const wchar_t kUpperHalf[2] = {0x2580, 0}, kBlank[2] = {0x20, 0};
        cchar_t out;
        setcchar(&out, fg == bg ? kBlank : kUpperHalf, A_NORMAL, 0, &pair);
        mvadd_wch(blocks.top + r, blocks.left + c, &out);
      }
    refresh();
  }

  // Sixel images leave the last row alone: an image that reached it would scroll the terminal.
  void present_sixel(const TermPicture& picture) {
    const SixelLayout layout = sixel_layout(cols_, rows_ - 1, answers_.cell_w, answers_.cell_h,
                                            picture.width, picture.height);
    if (layout.columns <= 0 || layout.rows <= 0) return;
    const bool moved = !sixel_shown_ || layout.left != sixel_layout_.left ||
                       layout.top != sixel_layout_.top || layout.columns != sixel_layout_.columns ||
                       layout.rows != sixel_layout_.rows;
    sixel_shown_ = true;
    sixel_layout_ = layout;
    TermPicture frame = sixel_frame(picture, layout);
    if (moved || sent_frame_.pixels.size() != frame.pixels.size()) {
      erase();
      refresh();
      sent_frame_ = {};
    }
    // Only the cells whose pixels changed go out again: in each row of cells, one image for each
    // stretch of changed cells (stretches a few cells apart are sent as one).
    constexpr int kJoin = 4;
    const auto cell_changed = [&](int c, int r) {
      for (int y = r * layout.cell_h; y < (r + 1) * layout.cell_h; ++y) {
        const auto at =
            static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * static_cast<size_t>(frame.width) +
                                        static_cast<size_t>(c * layout.cell_w));
        if (!std::equal(frame.pixels.begin() + at, frame.pixels.begin() + at + layout.cell_w,
                        sent_frame_.pixels.begin() + at))
          return true;
      }
      return false;
    };
    std::string out;
    const bool whole = sent_frame_.pixels.empty();
    if (whole) {  // the whole picture: one image
      out =
          "\x1b"
          "7\x1b[" +
          std::to_string(layout.top + 1) + ";" + std::to_string(layout.left + 1) + "H" +
          sixel_encode(frame, layout.cell_w, layout.cell_h, 0, 0, layout.columns - 1,
                       layout.rows - 1) +
          "\x1b"
          "8";
    }
    for (int r = 0; r < layout.rows && !whole; ++r) {
      int first = -1, last = -1;
      const auto flush = [&] {
        if (first < 0) return;
        // The image starts at the cursor: curses' idea of the cursor is kept around it.
        out +=
            "\x1b"
            "7\x1b[" +
            std::to_string(layout.top + r + 1) + ";" + std::to_string(layout.left + first + 1) +
            "H";
        out += sixel_encode(frame, layout.cell_w, layout.cell_h, first, r, last, r);
        out +=
            "\x1b"
            "8";
        first = last = -1;
      };
      for (int c = 0; c < layout.columns; ++c) {
        if (!cell_changed(c, r)) continue;
        if (first >= 0 && c - last > kJoin) flush();
        if (first < 0) first = c;
        last = c;
      }
      flush();
    }
    if (out.empty()) return;
    write_all(out.data(), out.size());
    sent_frame_ = std::move(frame);
  }

  double cell_aspect() const {
    return answers_.cell_w > 0 && answers_.cell_h > 0
               ? static_cast<double>(answers_.cell_h) / answers_.cell_w
               : 2.0;
  }

  // A picture's colour in the terminal's colours of the tier chosen at start-up.
  int terminal_colour(uint32_t rgb) {
    const auto known = colour_cache_.find(rgb);
    if (known != colour_cache_.end()) return known->second;
    int colour = 0;
    if (tier_ == Tier::colours256) {
      colour = nearest_256(rgb);
    } else {
      const int count = tier_ == Tier::colours16 ? 16 : 8;
      long best = -1;
      for (int i = 0; i < count; ++i) {
        const long dr = static_cast<long>(kCga[i] >> 16 & 255) - static_cast<long>(rgb >> 16 & 255);
        const long dg = static_cast<long>(kCga[i] >> 8 & 255) - static_cast<long>(rgb >> 8 & 255);
        const long db = static_cast<long>(kCga[i] & 255) - static_cast<long>(rgb & 255);
        const long d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < best) {
          best = d;
          colour = ansi_colour(i);
        }
      }
    }
    colour_cache_.emplace(rgb, colour);
    return colour;
  }

  static constexpr uint64_t kProbeTimeoutNs = 300'000'000;

  SCREEN* screen_ = nullptr;
  int rows_ = 25, cols_ = 80;  // the terminal's size
  termios prog_termios_{};     // the program's modes without curses' screen
  Tier tier_ = Tier::mono;
  uint64_t start_ns_;
  uint64_t uptime_at_start_ns_;
  uint64_t presented_generation_ = ~uint64_t{0};
  bool too_small_ = false;
  bool after_child_ = false;               // a child program drew on the terminal
  std::bitset<2000> after_child_written_;  // the cells the program has drawn since
  bool suspended_ = false;
  bool stopped_ = false;         // stopped by SIGTSTP, the terminal given back
  bool direct_ = false;          // text through output_, not curses
  bool screen_started_ = false;  // curses has drawn (start_screen)
  TermOutput output_;
  std::vector<TermCell> want_;
  std::vector<bool> keep_;                 // after a child program: the cells left as it drew them
  int origin_row_ = -1, origin_col_ = -1;  // where the PC's text screen starts
  bool showing_text_ = true;
  uint64_t presented_vga_generation_ = ~uint64_t{0};
  bool probed_ = false, use_sixel_ = false, sixel_shown_ = false;
  GraphicsAnswers answers_;
  int picture_w_ = 0, picture_h_ = 0;
  MonitorFit half_fit_;
  SixelLayout sixel_layout_;
  TermPicture sent_frame_;
  std::unordered_map<uint32_t, int> colour_cache_;
  std::string refusal_;  // why a graphics mode was refused, said at the end
  TermInputDecoder decoder_{TermInputDecoder::esc_prefix_is_alt_for(std::getenv("TERM"))};
  std::deque<TermInput> mouse_queue_;
  std::deque<BiosKey> pending_keys_;
};

}  // namespace

std::unique_ptr<Host> make_terminal_host(Machine&, bool* mono) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "PC_DISPLAY=terminal: standard input and output must be a terminal "
                 "(PC_DISPLAY=headless runs without one)\n");
    std::exit(kExitBadSetting);
  }
  auto host = std::make_unique<TerminalHost>();
  if (!host->open(mono)) {
    std::fprintf(stderr, "PC_DISPLAY=terminal: this terminal (TERM=%s) cannot be used\n",
                 std::getenv("TERM") ? std::getenv("TERM") : "");
    std::exit(kExitBadSetting);
  }
  return host;
}

}  // namespace pc
