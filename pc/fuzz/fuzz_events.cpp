// Events files are outside input: any text gives events or a named bad line, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/hosts/headless.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto events =
      pc::parse_events(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!events && error.rfind("line ", 0) != 0) __builtin_trap();
  return 0;
}
