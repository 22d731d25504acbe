// DOS EXEC (function 4B00h, load and execute) and the child's return status (function 4Dh) on
// the host's process facility.
//
// The child runs synchronously on the same terminal: the host is suspended around it (the
// terminal host gives the terminal's modes back to the shell without clearing the screen, so
// what the child leaves stays until the program draws again). The child inherits the DOS
// environment block and gets its command tail as arguments, split as a DOS C run-time splits
// it. No shell is involved and no search is made: the program is a host path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos.hpp"

namespace pc {

class Machine;

// DOS function 4Dh's termination types.
enum class Termination : uint8_t { normal = 0, break_key = 1 };

struct [[nodiscard]] ExecResult {
  DosError error = DosError::none;  // the start failed; nothing ran
  Termination termination = Termination::normal;
  uint8_t exit_code = 0;
  bool ok() const { return error == DosError::none; }
  // The return status of function 4Dh: termination type in the high byte, exit code low.
  uint16_t status() const {
    return static_cast<uint16_t>(static_cast<uint16_t>(termination) << 8 | exit_code);
  }
};

// The arguments of a command tail as a DOS C run-time hands them to main: blanks (space, tab)
// separate them, double quotes group blanks into one argument and are removed; there are no
// escapes. A pair of quotes with nothing between gives an empty argument.
std::vector<std::string> split_command_tail(std::string_view tail);

// Runs *program* with argv[0] = program and *arguments* after it, and waits for its end. A child
// ended by a signal counts as ended by the break key, with exit code 0. While it runs, the
// program ignores the terminal's interrupt and quit keys, as DOS programs do around EXEC; the
// child gets them with their default actions.
ExecResult exec_program(Machine& machine, const std::string& program,
                        const std::vector<std::string>& arguments);

}  // namespace pc
