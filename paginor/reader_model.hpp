// What the reader makes of a stored chapter text, for the checks: the lines ReadPageText keeps,
// the cells RenderLine draws, the buttons FindButton finds in them, and what RunScript does with a
// script line. Written independently of the reader's own code, so that paginor tells an author
// what the reader will do.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "paginor/format.hpp"

namespace paginor::model {

// One line as ReadPageText keeps it: bytes [offset, offset + size) of the plain text area.
struct PageLine {
  uint32_t offset = 0;
  uint32_t size = 0;
};
// The lines of the chapter whose text starts at `start` (relative to the area): CR or 220
// characters end a line, end lines before the first ordinary line are skipped, the next end line
// or the end of the area ends the chapter (an unterminated last piece is dropped).
std::vector<PageLine> page_lines(std::span<const uint8_t> area, uint32_t start);

inline constexpr size_t kPageWidth = 132;
inline constexpr size_t kLabelMax = 78;

struct RenderedLine {
  std::array<uint8_t, kPageWidth> chars{};
  std::array<uint8_t, kPageWidth> attributes{};
  std::array<int32_t, kPageWidth> source{};  // byte of the line that made the cell; -1: filling
  uint32_t width = 0;                        // cells the text asks for before the cut at 132
  int32_t cut_at = -1;       // byte index of the first cell past 132 (when width > 132)
  int32_t cut_code_at = -1;  // an attribute or run code that the end of the line cuts short
  int32_t nul_at = -1;       // a 00h byte met as a character: the line's text ends there
};
// RenderLine in colour mode. The text ends at its end, or at a 00h byte met where a
// character is expected (the bytes of a code are taken whatever they are: a run count may be 0).
// A code cut short by the end of the line stops the line there.
RenderedLine render_line(std::span<const uint8_t> line, const ChapterRecord& chapter);

struct Button {
  uint32_t cell = 0;    // of the opening character, 0-based
  int32_t source = -1;  // byte of the line that made the opening character
  bool closed = false;  // a closing character follows on the same line
  std::string label;    // as read from the cells (at most 78 characters)
  Name target{};        // the first 20 characters of the label, blank-padded: the lookup
};
// Every opening character in the cells starts a button, as FindButton meets them.
std::vector<Button> buttons(const RenderedLine& line, const ChapterRecord& chapter);

// --- Page scripts --------------------------------------------------------------------------

// The outcome of one script line as RunScript would run it.
enum class ScriptAction {
  kNothing,     // empty or blank line
  kComment,     // REM
  kCommand,     // a command that runs
  kIgnoredCls,  // CLS with an attribute of 256 or more: does nothing, says nothing
  kLink,        // BOUTON with a name: target holds the looked-up name
  kProgram,     // not a command word: an external program
  kError,       // the script error box
};
struct ScriptLine {
  ScriptAction action = ScriptAction::kNothing;
  std::string_view word;  // the command word matched
  int error_code = 0;     // 1-5, the codes of the script error box, for kError
  Name target{};          // kLink
  std::string program;    // kProgram: the program name as RunExternal takes it
  std::string arguments;  // kProgram
};
ScriptLine script_line(std::string_view stored);
std::string_view script_error_text(int code);  // the French message of the error box

// The script lexer, exposed for tests.
struct Params {
  std::array<uint16_t, 36> value{};  // entries 1-35
};
uint16_t skip_blanks(std::string& text);
bool read_number(std::string& text, uint16_t& value, uint16_t& rest);
uint16_t read_parameters(std::string& text, uint16_t count, Params& params);
void expand_runs(std::string& text, size_t capacity = 256);

}  // namespace paginor::model
