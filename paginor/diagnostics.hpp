// Problems found in the sources, reported compiler style: file:line:column: severity: message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace paginor {

struct Location {
  uint32_t file = 0;    // index into the source file list
  uint32_t line = 0;    // 1-based; 0 for the file as a whole
  uint32_t column = 0;  // 1-based, in characters
};

enum class Severity { kError, kWarning, kNote };

struct Diagnostic {
  Location where;
  Severity severity = Severity::kError;
  std::string message;
};

bool has_errors(const std::vector<Diagnostic>& diagnostics);
// Sorted by file, line and column (stable), one a line.
std::string format_diagnostics(std::vector<Diagnostic> diagnostics,
                               const std::vector<std::string>& paths);

}  // namespace paginor
