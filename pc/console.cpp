#include "pc/console.hpp"

#include <poll.h>
#include <stdio_ext.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc::console {
namespace {

bool stdin_is_terminal() { return isatty(STDIN_FILENO) == 1; }

// Puts the terminal in non-canonical, no-echo mode for the life of the object.
class RawTerminal {
 public:
  RawTerminal() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~RawTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

// Bytes already in stdin's buffer (glibc): they count as typed ahead.
long buffered_input() { return static_cast<long>(stdin->_IO_read_end - stdin->_IO_read_ptr); }

bool byte_ready(int timeout_ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0;
}

const auto start_time = std::chrono::steady_clock::now();

}  // namespace

int read_key() {
  std::fflush(stdout);
  if (!stdin_is_terminal()) return std::getchar();
  // A key press comes from the keyboard, not from the line that formatted input has buffered:
  // the line end of a number typed before stays for the next formatted read, as on DOS.
  RawTerminal raw;
  unsigned char byte;
  ssize_t n;
  do {
    n = read(STDIN_FILENO, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return -1;
  const int c = byte;
  if (c == 0x1B && byte_ready(30)) {
    // An escape sequence: the whole sequence is one key, reported as an extended key (0).
    while (byte_ready(5)) {
      unsigned char drop;
      if (read(STDIN_FILENO, &drop, 1) != 1) break;
    }
    return 0;
  }
  return c;
}

int read_key_after_number() {
  std::fflush(stdout);
  if (stdin_is_terminal()) {
    __fpurge(stdin);
  } else {
    const int c = std::getchar();
    if (c != '\n' && c != EOF) std::ungetc(c, stdin);
  }
  return read_key();
}

bool key_waiting() {
  std::fflush(stdout);
  if (!stdin_is_terminal()) return buffered_input() > 0 || byte_ready(0);
  RawTerminal raw;
  return byte_ready(0);
}

void flush_input() {
  if (stdin_is_terminal()) {
    __fpurge(stdin);
    tcflush(STDIN_FILENO, TCIFLUSH);
    return;
  }
  int c;
  do {
    c = std::getchar();
  } while (c != '\n' && c != EOF);
}

bool read_int(int& value) {
  std::fflush(stdout);
  return std::scanf("%d", &value) == 1;
}

bool read_long(long& value) {
  std::fflush(stdout);
  return std::scanf("%ld", &value) == 1;
}

long clock_ticks() {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_time;
  return static_cast<long>(elapsed.count() * kClockTicksPerSecond);
}

namespace {

const char* output_owner = "";

// Runs last of the exit handlers (it is registered first), when the program's own output is
// all written: the flush is the last chance to see it lost.
void check_output() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout)) return;
  const int error = errno;
  if (error != 0) {
    std::fprintf(stderr, "%s: write error on standard output: %s\n", output_owner,
                 std::strerror(error));
  } else {
    std::fprintf(stderr, "%s: write error on standard output\n", output_owner);
  }
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

void check_output_at_exit(const char* program) {
  output_owner = program;
  static const bool registered = std::atexit(check_output) == 0;
  (void)registered;
}

}  // namespace pc::console
