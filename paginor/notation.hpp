// The source notation of stored bytes: UTF-8 text, converted to code page 437, with a few
// brace notations for what cannot be typed or would not survive an editor (paginor/FORMAT.md):
//   {{        a brace                  {}        nothing (keeps an empty or blank line)
//   {XX}      the byte XXh             {N*C}     run code: 03h, count N (13 is stored FFh), C
// A TAB stays the TAB byte (four blanks on the page); any character of code page 437 can be typed
// as itself, its graphics for 01h-1Fh included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paginor::notation {

struct TextError {
  uint32_t column = 0;  // 1-based, in characters of the source line
  std::string message;
};

// Appends the stored bytes of text to out. first_column is the source column of text[0]. With
// columns, the source column of every appended byte is appended there too. Errors are appended to
// errors; a bad character is stored as "?" so that later checks still see the line.
// A page line cannot hold 0Dh (it ends stored lines); a name or header value (in_line false) can.
// Returns false when there were errors.
bool decode(std::string_view text, uint32_t first_column, std::string& out,
            std::vector<TextError>* errors, std::vector<uint32_t>* columns = nullptr,
            bool in_line = true);

// A stored page line as source text that decodes back to the same bytes. keep_if_blank: the line
// must not read as empty or blank (it stands among the trailing lines of a body).
std::string encode_line(std::string_view bytes, bool keep_if_blank);
// The same, appended to *out*.
void append_encoded_line(std::string& out, std::string_view bytes, bool keep_if_blank);

// A name or header value: leading and trailing blanks protected, "{}" for an empty text.
std::string encode_value(std::string_view bytes);

// Column count (characters) of a UTF-8 text; invalid bytes count one each.
uint32_t columns_of(std::string_view utf8);

}  // namespace paginor::notation
