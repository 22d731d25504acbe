// The source notation of stored bytes: UTF-8 text, converted to code page 437, with a few
// brace notations for what cannot be typed or would not survive an editor (paginor/FORMAT.md):
//   {{        a brace                  {}        nothing (keeps an empty or blank line)
//   {XX}      the byte XXh             {N*C}     run code: 03h, count N (13 is stored FFh), C
// A TAB stays the TAB byte (four blanks on the page); any character of code page 437 can be typed
// as itself, its graphics for 01h-1Fh included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The quick form of decode() for a page line, for the common case: *text* starts with the line and
// may go on past its end (LF, CR LF, or a CR or the end of the text). When the line needs none of
// decode's errors and only common characters, its stored bytes (exactly what decode() appends)
// go to *out*, which has room for *capacity* bytes (at least 16; some may be written past the
// line's bytes), and the result gives the line's size (without its CR or LF) and the number of
// bytes stored; otherwise nothing, and decode() must be called on the line.
struct QuickLine {
  size_t line_size = 0;
  size_t stored = 0;
};
std::optional<QuickLine> decode_line_quick(std::string_view text, char* out, size_t capacity);

// A stored page line as source text that decodes back to the same bytes. keep_if_blank: the line
// must not read as empty or blank (it stands among the trailing lines of a body).
std::string encode_line(std::string_view bytes, bool keep_if_blank);
// The same, appended to *out*.
void append_encoded_line(std::string& out, std::string_view bytes, bool keep_if_blank);

// The same text as append_encoded_line() written at *out*, which has room for
// encoded_line_room(bytes.size()) bytes (some past the text may be overwritten); returns the end
// of the text.
constexpr size_t encoded_line_room(size_t bytes) { return 4 * bytes + 32; }
char* encode_line_to(char* out, std::string_view bytes, bool keep_if_blank);

// A name or header value: leading and trailing blanks protected, "{}" for an empty text.
std::string encode_value(std::string_view bytes);

// Column count (characters) of a UTF-8 text; invalid bytes count one each.
uint32_t columns_of(std::string_view utf8);

}  // namespace paginor::notation
