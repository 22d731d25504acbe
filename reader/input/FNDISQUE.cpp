/*
 * Answers file questions through the emulated DOS: existence is tested by opening, and a path
 * search splits an environment variable's value into directories and tests one candidate after
 * another. Names are cut at their first NUL before use.
 */
#include "reader/input/FNDISQUE.hpp"

#include <algorithm>
#include <vector>

#include "pc/machine.hpp"

namespace volumina {
namespace {

// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

bool FileExists(std::string_view name) {
  name = UpToNul(name);
  if (name.empty()) return false;
  pc::Dos& dos = pc::machine().dos;
  const std::string path(name);
  pc::DosResult opened = dos.open(path, pc::OpenMode::read_write);
  if (!opened.ok()) opened = dos.open(path, pc::OpenMode::read);  // read-only files count
  if (!opened.ok()) return false;
  static_cast<void>(dos.close(static_cast<uint16_t>(opened.value)));  // it opened: it exists
  return true;
}

std::optional<std::string> GetEnvironmentValue(std::string_view variable) {
  variable = UpToNul(variable);
  const std::vector<char>& block = pc::machine().dos.environment_block();
  size_t at = 0;
  // "NAME=value" strings, each NUL-terminated, up to an empty one.
  while (at < block.size() && block[at] != '\0') {
    const size_t end =
        std::find(block.begin() + static_cast<std::ptrdiff_t>(at), block.end(), '\0') -
        block.begin();
    const std::string_view entry(block.data() + at, end - at);
    // The size test comes first, so indexing the '=' stays inside the entry. That '=' must follow
    // directly: looking up "PATH" skips "PATHEXT=x".
    if (entry.size() > variable.size() && entry.substr(0, variable.size()) == variable &&
        entry[variable.size()] == '=') {
      return std::string(entry.substr(variable.size() + 1));
    }
    at = end + 1;
  }
  return std::nullopt;
}

bool FindAlongPath(std::string_view name, std::string_view variable, std::string& result,
                   PathRule rule) {
  const char list_separator = rule == PathRule::dos ? ';' : ':';
  const char directory_separator = rule == PathRule::dos ? '\\' : '/';
  name = UpToNul(name);
  // An absent variable is treated like an empty one: the loop never runs and the search fails.
  const std::string value = GetEnvironmentValue(variable).value_or("");
  size_t start = 0;
  while (start < value.size()) {
    size_t end = value.find(list_separator, start);
    if (end == std::string::npos) end = value.size();
    // Empty items are skipped: with the host rule, "a::b/" and name "x" try "a/x", then "b/x".
    if (end > start) {
      std::string candidate = value.substr(start, end - start);
      if (candidate.back() != directory_separator) candidate.push_back(directory_separator);
      candidate.append(name);
      if (FileExists(candidate)) {
        result = std::move(candidate);
        return true;
      }
    }
    // After the last directory this is size + 1, which ends the loop.
    start = end + 1;
  }
  result.clear();
  return false;
}

}  // namespace volumina
