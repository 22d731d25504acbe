// Helpers shared by the paginor tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paginor/check.hpp"
#include "paginor/source.hpp"

namespace paginor::testing {

inline std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Compiles one source text named "t.pag".
inline CompileResult compile_text(std::string_view text) {
  return compile({SourceFile{"t.pag", std::string(text)}});
}

// The diagnostics of compile and check, formatted.
inline std::string all_diagnostics(std::string_view text) {
  CompileResult c = compile_text(text);
  std::vector<Diagnostic> all = c.diagnostics;
  auto more = check(c.document);
  all.insert(all.end(), more.begin(), more.end());
  return format_diagnostics(all, {"t.pag"});
}

// A minimal DOS executable of `size` bytes whose header gives exactly that image length.
inline std::vector<uint8_t> dos_executable(size_t size) {
  std::vector<uint8_t> f(size, 0x90);
  f[0] = 'M';
  f[1] = 'Z';
  const size_t last = size % 512;
  const size_t pages = (size + 511) / 512;
  f[2] = static_cast<uint8_t>(last);
  f[3] = static_cast<uint8_t>(last >> 8);
  f[4] = static_cast<uint8_t>(pages);
  f[5] = static_cast<uint8_t>(pages >> 8);
  return f;
}

}  // namespace paginor::testing
