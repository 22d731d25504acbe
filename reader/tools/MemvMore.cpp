/*
 * Draws the reader's shared screen elements straight onto the text screen and finds the running
 * program's path. Most of the drawing functions wrap their work in PushCursor and PopCursor, so
 * they can call one another and still leave the cursor where it was; the input and progress boxes
 * do not. Frame, status and title take position and colours from vars().CurrentChapter, so that
 * record must be filled in first. The boxes do not save what they cover, which leaves restoring
 * the screen to the caller.
 */
#include "reader/tools/MemvMore.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/machine.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/Fonction.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/input/Saisie.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"

namespace volumina {

namespace {

// Row 25: the key legend; columns 19 and 21 get their arrows separately.
constexpr char kBarLine[] =
    " Home\xB3"
    "Fin\xB3"
    "\x1E\xB3\x1F\xB3\x18\xB3\x19\xB3 \xB3 "
    "\xDB Boutons\xB3Tab+\xB3Tab-\xB3<\xC4\xD9\xB3"
    "Esc\xB3^PgDn"
    "\xDB Sommaire\xB3^Home\xDB Aide F1 ";
// DrawBarLine writes exactly 80 characters and its highlighted words sit at fixed columns, so a
// changed legend must keep both. The literal is split after some codes because a hex escape takes
// in every hex digit that follows: B3h directly before "Fin" would swallow the F.
static_assert(sizeof kBarLine - 1 == 80);

// The 55 characters of the progress scale.
std::string ProgressScale() {
  const std::string dots(10, '\xFA');
  return "0%" + dots + "25%" + dots + "50%" + dots + "75%" + dots + "100%";
}

// Texts may come from fixed-size fields, so the length ends at the first NUL, or at the end of the
// view when there is none.
size_t TextLength(std::string_view text) {
  const size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text.size() : nul;
}

}  // namespace

void PushCursor() {
  if (vars().CursorDepth >= kMaxCursorDepth) return;
  // The depth is raised before storing, so entries occupy slots 1 to CursorDepth and slot 0 stays
  // unused; PopCursor reads the slot first and lowers the depth afterwards.
  ++vars().CursorDepth;
  int x = 1, y = 1;
  GetCursor(x, y);
  vars().CursorColumns[vars().CursorDepth] = static_cast<uint16_t>(x);
  vars().CursorRows[vars().CursorDepth] = static_cast<uint16_t>(y);
}

void PopCursor() {
  if (vars().CursorDepth == 0) return;
  SetCursor(vars().CursorColumns[vars().CursorDepth], vars().CursorRows[vars().CursorDepth]);
  --vars().CursorDepth;
}

void DrawChapterFrame() {
  PushCursor();
  const ChapterRecord& c = vars().CurrentChapter;
  // Both edges belong to the frame: top 2 and bottom 22 give 21 rows.
  const int height = c.frame_bottom - c.frame_top + 1;
  const int width = c.frame_right - c.frame_left + 1;
  // Below two rows or columns there is no room for opposite edges, so the frame is left out; the
  // bar line is still drawn.
  if (height >= 2 && width >= 2) {
    if (vars().MonoMode) {
      DrawFrame({.top = c.frame_top,
                 .left = c.frame_left,
                 .height = height,
                 .width = width,
                 .upper_attribute = 0x07,
                 .interior_attribute = 0x07,
                 .lower_attribute = 0x0F,
                 .style = c.frame_style,
                 .shadow = c.frame_shadow == 1});
    } else {
      DrawFrame({.top = c.frame_top,
                 .left = c.frame_left,
                 .height = height,
                 .width = width,
                 .upper_attribute = static_cast<uint8_t>(c.upper_attribute),
                 .interior_attribute = static_cast<uint8_t>(c.text_attribute),
                 .lower_attribute = static_cast<uint8_t>(c.lower_attribute),
                 .style = c.frame_style,
                 .shadow = c.frame_shadow == 1});
    }
  }
  DrawBarLine();
  PopCursor();
}

void DrawBarLine() {
  // The whole legend goes first, since the arrows and the brighter words are written over it.
  WriteString({kBarLine, 80}, 25, 1, 0x70);
  WriteString("\x1B", 25, 19, 0x70);
  WriteString("\x1A", 25, 21, 0x70);
  WriteString("Boutons", 25, 24, 0x7F);
  WriteString("Sommaire", 25, 57, 0x7F);
  WriteString("Aide", 25, 73, 0x7F);
}

void MessageBox(std::string_view text, char kind) {
  PushCursor();
  std::string shown(text.substr(0, TextLength(text)));
  const bool waits = kind == 'E' || kind == 'e';
  // Added before the length is taken, so that the box is wide enough for the sign. "Erreur"
  // becomes 8 characters: the box is 12 wide from column 34 and the text starts at column 36.
  if (waits) shown += "<\xD9";
  const int length = static_cast<int>(shown.size());
  DrawFrame({.top = 11, .left = 40 - (length + 4) / 2, .height = 3, .width = length + 4});
  const uint8_t attribute = (kind == 'I' || kind == 'i') ? 0x7F : 0x7C;
  const int column = 40 - length / 2;
  // From 80 characters on, the centred column would be 0 or less, so the text starts at column 1.
  WriteString(shown, 12, column < 1 ? 1 : column, attribute);
  if (waits) WaitKeyOrClick();
  PopCursor();
}

uint8_t StatusAttribute(uint16_t colour) {
  // The chapter's colours may be unreadable in mono (green on green): the bar line's inverse.
  return vars().MonoMode ? 0x70 : static_cast<uint8_t>(colour);
}

void ShowLineNumber(uint32_t current) {
  PushCursor();
  if (vars().CurrentChapter.status_row != 0 && current > 0) {
    char number[16];
    // Padding to six places lets a shorter number cover a longer one written before, and keeps
    // clear of the "/" that ShowStatus puts six columns on.
    std::snprintf(number, sizeof number, "%6u", static_cast<unsigned>(current));
    WriteString(number, vars().CurrentChapter.status_row, vars().CurrentChapter.status_column,
                StatusAttribute(vars().CurrentChapter.status_attribute));
  }
  PopCursor();
}

void ShowStatus(uint32_t current, uint32_t total) {
  PushCursor();
  ShowLineNumber(current);
  const ChapterRecord& c = vars().CurrentChapter;
  const uint8_t attribute = StatusAttribute(c.status_attribute);
  if (c.status_row != 0 && total > 0) {
    // With status column 60, the "/" is at 66, the total at 67 to 72 and the print mark at 73 and
    // 74.
    WriteString("/", c.status_row, c.status_column + 6, attribute);
    char number[16];
    std::snprintf(number, sizeof number, "%6u", static_cast<unsigned>(total));
    WriteString(number, c.status_row, c.status_column + 7, attribute);
    // Two blanks are written when printing is not allowed, so the mark of a previous chapter
    // disappears.
    WriteString(c.print_allowed ? " \x9E" : "  ", c.status_row, c.status_column + 13, attribute);
  }
  if (c.title_row != 0) {
    WriteString({c.name, kChapterNameLength}, c.title_row, c.title_column,
                StatusAttribute(c.title_attribute));
  }
  PopCursor();
}

// The title is on row, the field two rows below. With width 40 and centre 40 the frame covers
// columns 18 to 61 and the field 20 to 59. The pointer is switched on at the end, whatever its
// state was before.
void InputBox(std::string_view title, int width, int row, int centre, std::span<char> text,
              uint16_t& exit_key) {
  SetPointerVisible(false);
  SaveKeyStates();
  const int left = centre - (width / 2 + 2);
  DrawFrame({.top = row - 1, .left = left, .height = 5, .width = width + 4});
  WriteRepeated(' ', row, left + 1, 0x00, width + 2);
  const int title_length = static_cast<int>(TextLength(title));
  WriteString(title, row, centre - title_length / 2, 0x0F);
  WriteRepeated(' ', row + 2, centre - width / 2, 0x0E, width);
  DisableAllKeys();
  for (const char* key : {"HOME", "FIN", "GAUCHE", "DROIT", "DEL", "BKS"}) EnableKey(key);
  // EditField also writes its result into text, so the initial value is passed as a separate copy.
  // strnlen stops at the end of the span when it holds no NUL.
  const std::string initial(text.data(), strnlen(text.data(), text.size()));
  int field_index = 1;
  EditField(1, 1, width, row + 2, centre - width / 2, 0x0F, initial, "A", text, field_index,
            exit_key);
  RestoreKeyStates();
  SetPointerVisible(true);
}

void ProgressBox(std::string_view title) {
  DrawFrame({.top = 14, .left = 8, .height = 5, .width = 64});
  WriteRepeated(' ', 15, 9, 0x0F, 62);
  WriteString(title, 15, 40 - static_cast<int>(TextLength(title)) / 2, 0x0F);
  WriteRepeated(' ', 17, 11, 0x0F, 58);
  // The scale starts at column 12, so its first dot is at column 14, where ShowProgress begins its
  // bar.
  WriteString(ProgressScale(), 17, 12, 0x0F);
}

void ShowProgress(uint32_t done, uint32_t total) {
  if (total == 0) return;
  // One cell stands for two percent: 300 of 400 gives 75, then 37 cells, columns 14 to 50. The
  // product is taken in 64 bits because it outgrows 32 once done passes 42,949,672. The bar only
  // grows and done must not exceed total, as nothing here erases or limits it.
  const uint32_t n = static_cast<uint32_t>(static_cast<uint64_t>(done) * 100 / total) / 2;
  if (n > 0) WriteRepeated(0xB0, 17, 14, 0x0F, static_cast<int>(n));
}

void GetProgramPath(std::span<char> path) {
  if (path.empty()) return;
  // Set first, so that every early return leaves an empty string.
  path[0] = 0;
  const std::vector<char>& block = pc::machine().dos.environment_block();
  // The first pair of NULs ends the variables; a 16-bit count and the program's path follow.
  for (size_t i = 0; i + 1 < block.size(); ++i) {
    if (block[i] != 0 || block[i + 1] != 0) continue;
    // Skips the two NULs and the two bytes of the count. In a block that holds only "A=1", the
    // pair begins at offset 3 and the path at 7.
    const size_t from = i + 4;
    if (from >= block.size()) return;
    size_t length = 0;
    while (from + length < block.size() && block[from + length] != 0) ++length;
    if (length == 0) return;
    // Keeps one place for the closing NUL; a longer path loses its end.
    if (length > path.size() - 1) length = path.size() - 1;
    std::memcpy(path.data(), block.data() + from, length);
    path[length] = 0;
    return;
  }
}

}  // namespace volumina
