// The header lines of the source format ("@key values"): reading them into chapter settings, and
// writing settings back as header lines (extract). One table serves both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "paginor/notation.hpp"
#include "paginor/source.hpp"

namespace paginor::header {

// The canonical chapter keys in the order extract writes them.
const std::vector<std::string_view>& chapter_keys();

// The canonical spelling of a key ("délimiteurs" for "delimiteurs"), or nothing for an unknown key.
std::optional<std::string_view> canonical(std::string_view key);
bool is_chapter_key(std::string_view canonical_key);

// Applies a chapter key with its value text (after the key and its blanks) to settings.
// value_column: the source column of value[0].
bool apply(std::string_view key, std::string_view value, uint32_t value_column,
           ChapterSettings& settings, std::vector<notation::TextError>& errors);

// The value text of a chapter key for these settings.
std::string value_of(std::string_view key, const ChapterSettings& settings);

// Numbers of header values: 31, 1Fh, 0x1F. Nothing for another text.
std::optional<uint32_t> parse_number(std::string_view token);
std::string hex(uint32_t value);  // "1Fh", "0FEh" style: at least two digits

// Splits a value into blank-separated tokens with their columns.
struct Token {
  std::string_view text;
  uint32_t column = 0;
};
std::vector<Token> tokens(std::string_view value, uint32_t value_column);

}  // namespace paginor::header
