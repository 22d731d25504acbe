#include "pc/printer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "pc/cp437.hpp"
#include "pc/machine.hpp"
#include "pc/settings.hpp"

extern char** environ;

namespace pc {

namespace {

// Call this straight after the failing call, before anything else can change errno.
DosResult from_errno() { return DosResult{dos_error_from_errno(errno), 0}; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A write to a command that has stopped reading raises SIGPIPE, which would end the program.
// For the length of one write the signal is blocked in this thread, and one raised by the
// write is taken out of the pending set before it is unblocked.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    // Checked before blocking, so that a SIGPIPE which was already pending is left for its owner
    // and not swallowed by the destructor.
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeGuard() {
    if (broke_ && !was_pending_) {
      // The zero timeout makes this a poll: it takes the signal if it is there and never waits for
      // one. It must run before the old mask returns, or the signal would be delivered.
      const timespec no_wait = {0, 0};
      while (sigtimedwait(&pipe_, nullptr, &no_wait) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void pipe_broke() { broke_ = true; }

 private:
  sigset_t pipe_, old_;
  bool was_pending_ = false;
  bool broke_ = false;
};

}  // namespace

bool is_printer_device(std::string_view dos_name) {
  if (dos_name.ends_with(':')) dos_name.remove_suffix(1);
  if (dos_name.size() != 3) return false;
  constexpr std::string_view kName = "PRN";
  for (size_t i = 0; i < 3; ++i) {
    char c = dos_name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kName[i]) return false;
  }
  return true;
}

PrinterTarget printer_target(const std::optional<std::string>& value) {
  const bool by_default = !value || value->empty();
  const std::string_view text = by_default ? kDefaultPrinter : std::string_view(*value);
  PrinterTarget target;
  target.as_text = by_default;
  if (!text.starts_with('|')) {
    target.kind = PrinterTarget::Kind::file;
    target.path = std::string(text);
    return target;
  }
  size_t i = 1;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) target.argv.emplace_back(text.substr(start, i - start));
  }
  if (!target.argv.empty()) target.kind = PrinterTarget::Kind::command;
  return target;
}

std::string printer_text(std::string_view bytes, bool& pending_cr) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (pending_cr && byte != 0x0A) text += '\r';
    pending_cr = byte == 0x0D;
    if (pending_cr) continue;
    if (byte == 0x0A || byte == 0x0C || byte == 0x09) {
      text += c;
    } else if (byte >= 0x20) {
      text += cp437::utf8(byte);
    }
    // Other control codes drive a DOS printer (escape sequences, ...): no text to print.
  }
  return text;
}

// A destructor has no one to tell of a failed close; callers who care close first.
Printer::~Printer() { static_cast<void>(close()); }

DosResult Printer::open() { return open(printer_target(setting("PC_PRINTER"))); }

DosResult Printer::open(const PrinterTarget& target) {
  if (is_open()) static_cast<void>(close());  // the new target replaces the old one anyway
  given_up_ = false;
  as_text_ = target.as_text;
  pending_cr_ = false;
  switch (target.kind) {
    case PrinterTarget::Kind::not_ready:
      return DosResult{DosError::file_not_found, 0};
    case PrinterTarget::Kind::file: {
      // Without a wait: a FIFO nobody reads is not ready, and a device that is busy takes its
      // bytes as write() finds room.
      const int fd =
          ::open(target.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
      if (fd < 0) return from_errno();
      fd_ = fd;
      return DosResult{};
    }
    case PrinterTarget::Kind::command:
      break;
  }

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return from_errno();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Messages of the command would land in the middle of the screen drawn on the terminal.
  if (::isatty(STDERR_FILENO)) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipe_only;
  sigemptyset(&none);
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe_only);
  // A process group of its own, so that ending a stuck command ends what it started too.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  for (const auto& a : target.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (err != 0) {
    ::close(ends[1]);
    return DosResult{dos_error_from_errno(err), 0};
  }
  // The program's end of the pipe never blocks: write() waits for room in poll() steps, where a
  // key or a stalled command can end it.
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  fd_ = ends[1];
  child_ = pid;
  return DosResult{};
}

bool Printer::wait_step(int fd, short events) {
  if (interrupt && interrupt()) {
    give_up();
    return false;
  }
  if (std::chrono::steady_clock::now() - last_progress_ > stall_limit) {
    give_up();
    return false;
  }
  pollfd p{fd, events, 0};
  if (fd >= 0) {
    ::poll(&p, 1, kStepMs);
  } else {
    const timespec step = {0, kStepMs * 1000000L};
    ::nanosleep(&step, nullptr);
  }
  return true;
}

void Printer::give_up() {
  given_up_ = true;
  given_up_at_ = std::chrono::steady_clock::now();
  if (child_ > 0) ::kill(-child_, SIGTERM);
}

DosResult Printer::write(const void* buffer, uint32_t count) {
  if (!as_text_ || !is_open()) return write_bytes(buffer, count);
  const std::string text =
      printer_text(std::string_view(static_cast<const char*>(buffer), count), pending_cr_);
  const DosResult written = write_bytes(text.data(), static_cast<uint32_t>(text.size()));
  if (!written.ok()) return written;
  // What a short write stored is not told in DOS bytes: a job cut short reports nothing stored.
  return DosResult{DosError::none, written.value == text.size() ? count : 0};
}

DosResult Printer::write_bytes(const void* buffer, uint32_t count) {
  note_work();
  if (!is_open()) return DosResult{DosError::invalid_handle, 0};
  if (given_up_) return DosResult{DosError::write_fault, 0};
  SigpipeGuard guard;
  uint32_t done = 0;
  last_progress_ = std::chrono::steady_clock::now();
  while (done < count) {
    const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        if (wait_step(fd_, POLLOUT)) continue;
        break;
      }
      if (errno == EPIPE) guard.pipe_broke();
      if (done > 0) break;
      return from_errno();
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
    last_progress_ = std::chrono::steady_clock::now();
  }
  if (done == 0 && count > 0) return DosResult{DosError::write_fault, 0};
  return DosResult{DosError::none, done};
}

DosResult Printer::close() {
  if (!is_open()) return DosResult{DosError::invalid_handle, 0};
  // The CR held back goes out if it can; the caller is told of the close itself.
  if (as_text_ && pending_cr_) static_cast<void>(write_bytes("\r", 1));
  pending_cr_ = false;
  ::close(fd_);
  fd_ = -1;
  if (child_ < 0) return DosResult{};
  // The command has its time to finish (lp hands the job on); a key or the stall limit ends
  // it: asked to end first, then killed if it does not, and reaped either way.
  last_progress_ = std::chrono::steady_clock::now();
  int status = 0;
  bool ended = false, killed = false;
  for (;;) {
    const pid_t waited = ::waitpid(child_, &status, WNOHANG);
    if (waited == child_) {
      ended = true;
      break;
    }
    if (waited < 0 && errno == EINTR) continue;
    if (waited < 0) break;
    if (!given_up_) {
      wait_step(-1, 0);
      continue;
    }
    if (!killed && std::chrono::steady_clock::now() - given_up_at_ > kKillGrace) {
      ::kill(-child_, SIGKILL);
      killed = true;
    }
    const timespec step = {0, kStepMs * 1000000L};
    ::nanosleep(&step, nullptr);
  }
  child_ = -1;
  const bool failed = given_up_ || !ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  given_up_ = false;
  if (failed) return DosResult{DosError::access_denied, 0};
  return DosResult{};
}

}  // namespace pc
