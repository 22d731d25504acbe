// The emulated machine's settings: optional environment variables (PC_DISPLAY, PC_XMS, ...).
// A bad value stops the program at start with a message naming the variable, exit status 2.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pc {

constexpr int kExitBadSetting = 2;

// The variable's value, or nothing when it is unset or empty.
std::optional<std::string> setting(const char* name);

// Reports "NAME=value: expected ..." on stderr and ends the program with status 2.
[[noreturn]] void bad_setting(const char* name, std::string_view value, std::string_view expected);

// An unsigned decimal setting within [min, max]; bad_setting on anything else.
unsigned long setting_number(const char* name, unsigned long fallback, unsigned long min,
                             unsigned long max);

}  // namespace pc
