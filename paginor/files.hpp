// Host files for the paginor commands: whole-file reads, the source list, atomic writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "paginor/source.hpp"

namespace paginor::files {

// The whole file, or an error text. A file that is not a regular one (a pipe, a device) is read
// up to 256 MiB: more is an error.
struct Contents {
  std::vector<uint8_t> bytes;
  std::string error;
  bool ok() const { return error.empty(); }
};
Contents read(const std::string& path);

// The source files named on the command line: a directory stands for its "*.pag" files in byte
// order of their names. Errors (a missing file, a line longer than kMaxSourceLine, with its
// number) are returned as texts.
constexpr size_t kMaxSourceLine = 65536;
struct Sources {
  std::vector<SourceFile> files;
  std::vector<std::string> errors;
};
Sources read_sources(const std::vector<std::string>& paths);

// Writes the pieces one after the other to path, through a temporary file renamed into place,
// with the given permission bits. An error text, empty on success.
std::string write(const std::string& path, std::span<const std::span<const uint8_t>> pieces,
                  unsigned mode);

// The same, the last piece scrambled with the text key on the way (the document's text area).
std::string write_scrambled_tail(const std::string& path,
                                 std::span<const std::span<const uint8_t>> pieces,
                                 std::span<const uint8_t> plain_tail, unsigned mode);

// Why *output* may not be written over: it exists and is not a regular file (a device, a FIFO,
// a symbolic link, a directory), or it is the reader or one of the sources. Empty when it may.
std::string check_output(const std::string& output, const std::vector<std::string>& sources,
                         const std::string& reader);

// The permission bits of a file (0644 when it cannot be read).
unsigned mode_of(const std::string& path);

// Creates a directory and its parents; an error text, empty on success.
std::string make_directories(const std::string& path);

}  // namespace paginor::files
