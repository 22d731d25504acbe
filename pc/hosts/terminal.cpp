#include "pc/hosts/terminal.hpp"

#include "pc/cp437.hpp"
#include "pc/hosts/term_caps.hpp"
#include "pc/hosts/term_graphics.hpp"
#include "pc/hosts/term_input.hpp"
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
bool terminal_active = false;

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

// Async-signal-safe: the terminal's modes back, mouse reporting off, cursor shown, colours reset.
void emergency_restore() {
  if (!terminal_active) return;
  static constexpr char kReset[] =
      "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\r\n";
  write_all(kReset, sizeof kReset - 1);
  if (termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

void on_fatal_signal(int sig) {
  emergency_restore();
  terminal_active = false;
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_winch(int) { window_resized = 1; }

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
    std::setlocale(LC_ALL, "");
    if (tcgetattr(STDIN_FILENO, &saved_termios) == 0) termios_saved = true;
    // What the program prints on standard output while the host draws (Tintorix's mode number
    // after its picture) waits until the host has left the terminal, then follows the last
    // screen instead of being drawn over.
    std::fflush(stdout);
    static char held_output[1 << 16];
    std::setvbuf(stdout, held_output, _IOFBF, sizeof held_output);
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) return false;
    set_term(screen_);
    terminal_active = true;
    install_signals();
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    idlok(stdscr, TRUE);  // lets ncurses scroll with the terminal's own line operations
    idcok(stdscr, TRUE);
    tier_ = Tier::mono;
    if (has_colors() && start_color() == OK) {
      if (COLORS >= 256 && COLOR_PAIRS >= 129)
        tier_ = Tier::colours256;
      else if (COLORS >= 16 && COLOR_PAIRS >= 129)
        tier_ = Tier::colours16;
      else if (COLORS >= 8 && COLOR_PAIRS >= 64)
        tier_ = Tier::colours8;
    }
    if (tier_ != Tier::mono) init_pairs();
    *mono = tier_ == Tier::mono;
    write_all(kMouseOn, sizeof kMouseOn - 1);
    const int flags = fcntl(STDIN_FILENO, F_GETFL);
    if (flags >= 0) fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
    // The PC has one screen: what the program leaves on it stays after the end, and what a child
    // program draws stays until the program draws again. Curses enters the alternate screen at
    // its first refresh; the host goes back to the normal one at once and draws there.
    erase();
    refresh();
    const std::string leave = alternate_screen_leave();
    write_all(leave.data(), leave.size());
    clearok(curscr, TRUE);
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

  void poll(Machine& m, PollKind kind) override {
    read_input(m);
    if (kind == PollKind::mouse) apply_mouse(m);
    if (window_resized) handle_resize(m);
  }

  void wait(Machine& m, uint64_t deadline_ns, WaitKind) override {
    const uint64_t now = now_ns();
    uint64_t timeout_ns = deadline_ns > now ? deadline_ns - now : 0;
    if (decoder_.pending())
      timeout_ns = std::min<uint64_t>(timeout_ns, TermInputDecoder::kEscTimeoutNs);
    pollfd p{STDIN_FILENO, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>((timeout_ns + 999'999) / 1'000'000));
    read_input(m);
    if (window_resized) handle_resize(m);
  }

  void present(Machine& m) override {
    if (suspended_) return;
    const Video& v = m.video;
    if (v.text_mode() != showing_text_) switch_kind(v.text_mode());
    if (!v.text_mode()) {
      present_graphics(m);
      return;
    }
    if (!too_small_ && v.generation() == presented_generation_) return;
    presented_generation_ = v.generation();
    if (LINES < Video::kRows || COLS < 80) {
      show_too_small();
      return;
    }
    // A terminal larger than the PC's screen shows it in the middle.
    const int origin_row = (LINES - Video::kRows) / 2, origin_col = (COLS - 80) / 2;
    if (too_small_ || origin_row != origin_row_ || origin_col != origin_col_) {
      too_small_ = false;
      origin_row_ = origin_row;
      origin_col_ = origin_col;
      erase();
      clearok(curscr, TRUE);
    }
    const auto written = m.video.take_written();
    const int cols = v.columns();
    const bool mono_mode = v.mode() == 7 || tier_ == Tier::mono;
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
    if (v.cursor_visible() && v.text_mode()) {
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
    if (m.video.text_mode())
      move(std::min(origin_row_ + m.video.cursor_row(), LINES - 1),
           std::min(origin_col_ + m.video.cursor_col(), COLS - 1));
    curs_set(1);
    refresh();
    write_all(kMouseOff, sizeof kMouseOff - 1);
    // Only the terminal's modes go back to the shell's: leaving curses would leave the screen.
    def_prog_mode();
    reset_shell_mode();
    set_blocking(true);
    std::fflush(stdout);  // what the program printed comes before what the child draws
    suspended_ = true;
  }

  void resume(Machine& m) override {
    suspended_ = false;
    set_blocking(false);
    reset_prog_mode();
    write_all(kMouseOn, sizeof kMouseOn - 1);
    if (!showing_text_) write_all(kAnyMotionOn, sizeof kAnyMotionOn - 1);
    // What the child drew stays on the terminal until the program draws again.
    after_child_ = true;
    after_child_written_.reset();
    m.video.take_written();
    presented_generation_ = m.video.generation();
  }

  void shutdown(Machine& m) override {
    if (!terminal_active) return;
    present(m);
    write_all(kMouseOff, sizeof kMouseOff - 1);
    // The last screen stays: curses leaves the alternate screen at its end, so enter it first;
    // leaving it then brings back the normal screen with the cursor on its last row.
    move(LINES - 1, 0);
    curs_set(1);
    refresh();
    const std::string enter = alternate_screen_enter();
    write_all(enter.data(), enter.size());
    endwin();
    set_blocking(true);
    if (termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
    terminal_active = false;
    if (!refusal_.empty()) std::fprintf(stderr, "%s\n", refusal_.c_str());
  }

 private:
  static void set_blocking(bool blocking) {
    const int flags = fcntl(STDIN_FILENO, F_GETFL);
    if (flags < 0) return;
    fcntl(STDIN_FILENO, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
  }

  static void install_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
      sigaction(sig, &sa, nullptr);
    struct sigaction winch {};
    winch.sa_handler = on_winch;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, nullptr);
    std::atexit([] {
      if (terminal_active) {
        endwin();
        emergency_restore();
        terminal_active = false;
      }
    });
  }

  void init_pairs() {
    // Pair 1 + fg + 16 * bg for fg 0-15, bg 0-7 (blink is an attribute of its own).
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        int f, b;
        if (tier_ == Tier::colours256) {
          f = nearest_256(kCga[fg]);
          b = nearest_256(kCga[bg]);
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

  void show_too_small() {
    too_small_ = true;
    erase();
    curs_set(0);
    mvaddstr(0, 0, "Agrandissez la fenêtre : 80 x 25 caractères au moins.");
    refresh();
  }

  void handle_resize(Machine& m) {
    window_resized = 0;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resizeterm(ws.ws_row, ws.ws_col);
    presented_generation_ = 0;
    presented_vga_generation_ = ~uint64_t{0};
    // The terminal redraws from scratch: what a child program left there is gone.
    after_child_ = false;
    sixel_shown_ = false;
    half_fit_ = {};
    clearok(curscr, TRUE);
    present(m);
  }

  void read_input(Machine& m) {
    char buffer[512];
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        decoder_.feed(buffer, static_cast<size_t>(n), now_ns());
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    while (auto in = decoder_.next(now_ns())) {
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
    erase();
    clearok(curscr, TRUE);
    presented_generation_ = ~uint64_t{0};
    presented_vga_generation_ = ~uint64_t{0};
    origin_row_ = origin_col_ = -1;
    sent_frame_ = {};
    if (text && tier_ != Tier::mono) init_pairs();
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
    curs_set(0);
    if (use_sixel_ && LINES > 1) {
      present_sixel(picture);
      return;
    }
    sixel_shown_ = false;
    const MonitorFit fit =
        half_block_fit(COLS, LINES, picture.width, picture.height, cell_aspect());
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
    const SixelLayout layout = sixel_layout(COLS, LINES - 1, answers_.cell_w, answers_.cell_h,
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
  Tier tier_ = Tier::mono;
  uint64_t start_ns_;
  uint64_t uptime_at_start_ns_;
  uint64_t presented_generation_ = ~uint64_t{0};
  bool too_small_ = false;
  bool after_child_ = false;               // a child program drew on the terminal
  std::bitset<2000> after_child_written_;  // the cells the program has drawn since
  bool suspended_ = false;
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
  TermInputDecoder decoder_;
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
