// Loader: starts an external program for a page script and waits for its end (DOS EXEC).
//
// On this platform the command processor is the program named by COMSPEC, or when COMSPEC is
// not set (or empty) the user's SHELL, or /bin/sh; it reads a command tail that starts with
// "/C " as its -c and the rest of the tail as the one command line to run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace volumina {

// Result codes from this value on tell that the child ran: 8000h + its DOS return status.
// Below it, the DOS error code of a start that failed.
constexpr uint16_t kChildRan = 0x8000;

// The longest command tail DOS hands to a child.
constexpr size_t kMaxCommandTail = 128;

// The command processor's program file.
std::string CommandProcessor();

// Runs *program_name* (a host path) with *argument_text* as its command tail (cut to 128
// characters, up to its first NUL), split into arguments as a DOS C run-time splits it.
void ExecuteProgram(std::string_view program_name, std::string_view argument_text,
                    uint16_t& result_code);

// What actually starts a program: given the program and its arguments (argv[0] not included),
// returns the result code as ExecuteProgram gives it. Tests and the fuzz target put a recorder
// here; a null starter puts the host's EXEC back.
using ProgramStarter = uint16_t (*)(const std::string& program,
                                    const std::vector<std::string>& arguments);
void SetProgramStarter(ProgramStarter starter);
// The host's EXEC, the starter in place at start.
uint16_t HostProgramStarter(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace volumina
