/*
 * Turns collected problems into sorted text and tells whether there is an error among them.
 */
#include "paginor/diagnostics.hpp"

#include <algorithm>

namespace paginor {

// Warnings and notes do not count, and an empty list gives false.
bool has_errors(const std::vector<Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& d) { return d.severity == Severity::kError; });
}

std::string format_diagnostics(std::vector<Diagnostic> diagnostics,
                               const std::vector<std::string>& paths) {
  // Sorts the function's own copy; problems at the same place keep the order in which they were
  // found.
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) {
                     if (a.where.file != b.where.file) return a.where.file < b.where.file;
                     if (a.where.line != b.where.line) return a.where.line < b.where.line;
                     return a.where.column < b.where.column;
                   });
  std::string out;
  for (const Diagnostic& d : diagnostics) {
    // An index beyond the path list prints "<sources>" instead of reading past its end.
    out += d.where.file < paths.size() ? paths[d.where.file] : std::string("<sources>");
    if (d.where.line > 0) {
      out +=
          ':' + std::to_string(d.where.line) + ':' + std::to_string(std::max(1u, d.where.column));
    }
    switch (d.severity) {
      case Severity::kError:
        out += ": error: ";
        break;
      case Severity::kWarning:
        out += ": warning: ";
        break;
      case Severity::kNote:
        out += ": note: ";
        break;
    }
    out += d.message;
    out += '\n';
  }
  return out;
}

}  // namespace paginor
