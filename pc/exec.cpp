/*
 * Runs another program as a child process and reports its end in DOS terms. The child's arguments
 * and the strings of the DOS environment block are turned into the pointer arrays that posix_spawn
 * takes. Around the run, output is flushed, the host is suspended and the break keys are ignored,
 * then the last two are undone in reverse order. Splitting a command tail is a separate step, left
 * to the caller.
 */
#include "pc/exec.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "pc/machine.hpp"

namespace pc {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// "NAME=value" strings of the DOS environment block, up to its empty string.
std::vector<std::string> environment_strings(const Dos& dos) {
  // The empty string that ends the variables stops the loop, so the word 1 and the program's path
  // after it are not passed on.
  std::vector<std::string> strings;
  const std::vector<char>& block = dos.environment_block();
  size_t at = 0;
  while (at < block.size() && block[at] != '\0') {
    size_t end = at;
    while (end < block.size() && block[end] != '\0') ++end;
    strings.emplace_back(block.data() + at, end - at);
    at = end + 1;
  }
  return strings;
}

// The pointers borrow from the strings, which must outlive the result and stay unchanged. The
// closing null marks the end of the array for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  result.reserve(strings.size() + 1);
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// Ignores the terminal's interrupt and quit keys while it lives, as system() does.
class BreakKeysIgnored {
 public:
  // Signal actions belong to the whole process. The previous ones are saved here so that the
  // destructor puts back whatever was set before.
  BreakKeysIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~BreakKeysIgnored() {
    sigaction(SIGINT, &saved_int_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  BreakKeysIgnored(const BreakKeysIgnored&) = delete;
  BreakKeysIgnored& operator=(const BreakKeysIgnored&) = delete;

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

ExecResult spawn_and_wait(const std::string& program, std::vector<std::string> argv_strings,
                          std::vector<std::string> env_strings) {
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Ignored signals stay ignored in a started program, so without this reset the child would
  // inherit the parent's SIG_IGN and not react to the break keys.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  // The two sets above take effect only when their flags are given.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  ExecResult result;
  pid_t child = 0;
  const int err =
      posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (err != 0) {
    result.error = dos_error_from_errno(err);
    return result;
  }
  int status = 0;
  // A signal handled by this process can interrupt the wait, which is then simply repeated.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return result;  // the child is gone; nothing more to learn
  }
  if (WIFEXITED(status)) {
    result.exit_code = static_cast<uint8_t>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    result.termination = Termination::break_key;
  }
  return result;
}

}  // namespace

std::vector<std::string> split_command_tail(std::string_view tail) {
  std::vector<std::string> arguments;
  size_t at = 0;
  while (at < tail.size()) {
    while (at < tail.size() && is_blank(tail[at])) ++at;
    if (at >= tail.size()) break;
    std::string argument;
    bool quoted = false;
    // Quotes may open and close inside an argument: ab"c d"e gives the single argument abc de. A
    // quote left open runs to the end of the tail.
    for (; at < tail.size() && (quoted || !is_blank(tail[at])); ++at) {
      if (tail[at] == '"') {
        quoted = !quoted;
      } else {
        argument.push_back(tail[at]);
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

ExecResult exec_program(Machine& machine, const std::string& program,
                        const std::vector<std::string>& arguments) {
  if (program.empty()) return ExecResult{DosError::file_not_found};
  std::vector<std::string> argv;
  argv.reserve(arguments.size() + 1);
  argv.push_back(program);
  argv.insert(argv.end(), arguments.begin(), arguments.end());

  // Writes out buffered output first, so that it appears ahead of what the child prints.
  std::fflush(nullptr);
  Host* host = machine.host();
  if (host) host->suspend(machine);
  ExecResult result;
  {
    // The inner block restores the break keys before the host resumes. A failed start takes the
    // same way out, so the host is resumed then too.
    BreakKeysIgnored ignored;
    result = spawn_and_wait(program, std::move(argv), environment_strings(machine.dos));
  }
  if (host) host->resume(machine);
  return result;
}

}  // namespace pc
