// `paginor extract` and `paginor list`: a bound document back to sources, and its chapter table.
#pragma once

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

// The chapter table, one chapter a line with every field, after a few lines about the file.
std::string list_table(const BoundDocument& doc);

}  // namespace paginor
