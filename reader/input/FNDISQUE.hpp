// FNDISQUE: whether a file exists, and looking a file up along the directories of an
// environment variable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace volumina {

// How a list of directories is written: the host's (":" between directories, "/" between a
// directory and a name) or DOS's (";" and "\").
enum class PathRule { host, dos };

// Opens the existing file without creating it (read-write, or read-only when that is refused,
// so read-only files count) and closes it again. Any error counts as a missing file.
bool FileExists(std::string_view name);

// The value of an environment variable from the DOS environment block (exact, case-sensitive
// name), or nothing when it is absent.
std::optional<std::string> GetEnvironmentValue(std::string_view variable);

// Looks for *name* in each non-empty directory of the environment variable *variable*, in
// order, as directory + separator (unless the directory ends with one) + name. On success
// *result* is the first candidate that exists and the result is true; otherwise *result* is
// empty. No extension is added and the current directory is not tried.
bool FindAlongPath(std::string_view name, std::string_view variable, std::string& result,
                   PathRule rule = PathRule::host);

}  // namespace volumina
