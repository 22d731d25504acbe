// `paginor extract` and `paginor list`: a bound document back to sources, and its chapter table.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "paginor/format.hpp"

namespace paginor {

struct [[nodiscard]] ExtractResult {
  std::string source;                 // one source file holding every chapter, in text order
  std::vector<std::string> warnings;  // what a new bind of the source would not give back
};
// file: the whole bound file; doc: read_document() of it, without errors.
ExtractResult extract_source(std::span<const uint8_t> file, const BoundDocument& doc);
// The same source handed to *write* piece by piece (about a megabyte at a time), reading the
// chapters' texts one at a time in file order, twice (their end settings, then their lines);
// after each chapter, *done* (when given) learns the file offset below which this pass reads
// nothing more. Returns the warnings.
std::vector<std::string> extract_source_to(std::span<const uint8_t> file, const BoundDocument& doc,
                                           const std::function<void(std::string_view)>& write,
                                           const std::function<void(uint64_t)>& done = {});

// The chapter table, one chapter a line with every field, after a few lines about the file.
std::string list_table(const BoundDocument& doc);

}  // namespace paginor
