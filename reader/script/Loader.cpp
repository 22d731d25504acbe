/*
 * Turns a program name and a DOS command tail into an argument list and passes it to the starter
 * in place. ExecuteProgram cuts the tail, recognises a call to the command processor, and
 * otherwise splits the tail into words. HostProgramStarter folds the outcome into one 16-bit code,
 * and SetProgramStarter swaps the starter for all later calls.
 */
#include "reader/script/Loader.hpp"

#include "pc/exec.hpp"
#include "pc/machine.hpp"
#include "reader/input/FNDISQUE.hpp"

namespace volumina {
namespace {

ProgramStarter starter = HostProgramStarter;

constexpr std::string_view kDefaultShell = "/bin/sh";

// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// "/C " (either case) before a command line given to the command processor.
bool IsCommandSwitch(std::string_view tail) {
  return tail.size() >= 3 && tail[0] == '/' && (tail[1] == 'C' || tail[1] == 'c') && tail[2] == ' ';
}

}  // namespace

std::string CommandProcessor() {
  for (const std::string_view variable : {"COMSPEC", "SHELL"}) {
    const auto value = GetEnvironmentValue(variable);
    if (value && !value->empty()) return *value;
  }
  return std::string(kDefaultShell);
}

void ExecuteProgram(std::string_view program_name, std::string_view argument_text,
                    uint16_t& result_code) {
  const std::string program(UpToNul(program_name));
  const std::string_view tail = UpToNul(argument_text).substr(0, kMaxCommandTail);
  std::vector<std::string> arguments;
  // The name must equal CommandProcessor() exactly; then "/C ls -l" becomes the two arguments "-c"
  // and "ls -l", unsplit.
  if (IsCommandSwitch(tail) && !program.empty() && program == CommandProcessor()) {
    arguments = {"-c", std::string(tail.substr(3))};
  } else {
    arguments = pc::split_command_tail(tail);
  }
  result_code = starter(program, arguments);
}

void SetProgramStarter(ProgramStarter new_starter) {
  starter = new_starter ? new_starter : HostProgramStarter;
}

uint16_t HostProgramStarter(const std::string& program, const std::vector<std::string>& arguments) {
  const pc::ExecResult result = pc::exec_program(pc::machine(), program, arguments);
  if (!result.ok()) return static_cast<uint16_t>(result.error);
  // A child that returns 3 gives 8003h; a failed start with DOS error 2 gives 0002h.
  return static_cast<uint16_t>(kChildRan | result.status());
}

}  // namespace volumina
