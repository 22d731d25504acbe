/*
 * Reads settings from environment variables. setting() treats unset and empty alike, and
 * setting_number() builds on it, so its caller gets the fallback, which is not range-checked, or a
 * number within the limits; anything else ends the program in bad_setting().
 */
#include "pc/settings.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace pc {

std::optional<std::string> setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

void bad_setting(const char* name, std::string_view value, std::string_view expected) {
  std::fprintf(stderr, "%s=%.*s: bad setting, expected %.*s\n", name,
               static_cast<int>(value.size()), value.data(), static_cast<int>(expected.size()),
               expected.data());
  std::exit(kExitBadSetting);
}

unsigned long setting_number(const char* name, unsigned long fallback, unsigned long min,
                             unsigned long max) {
  const auto text = setting(name);
  if (!text) return fallback;
  unsigned long value = 0;
  const char* end = text->data() + text->size();
  auto [ptr, ec] = std::from_chars(text->data(), end, value);
  // The whole text must be digits: "12k" stops the parse at the k, short of end, and is refused,
  // as is a number too large for the type.
  if (ec != std::errc() || ptr != end || value < min || value > max) {
    const std::string expected =
        "a number from " + std::to_string(min) + " to " + std::to_string(max);
    bad_setting(name, *text, expected);
  }
  return value;
}

}  // namespace pc
