// Virtual: the page buffer, an off-screen image of the page area 132 cells wide, into which
// page-text lines are rendered with their markup, scrolled by whole lines, and copied to the
// screen through the page window shifted by the horizontal offset.
//
// Markup of a page line (tested in this order):
//   `ddd        d1 in "012": the attribute becomes ddd modulo 256 (mono mode: 07h); no cell
//   `c          any other c is shown as itself
//   TAB         four blanks
//   03h n c     c shown n times; n = FFh means 13, n = 0 fills the rest of the line
//   open/close  the chapter's button delimiters: shown in the outside attribute (hidden, i.e.
//               background on background, unless the chapter shows them); the text between
//               them takes the button attribute (mono mode: 0Fh)
// A code cut by the end of the line stops there.
#pragma once

#include <array>
#include <cstdint>

#include "reader/core/MemvVars.hpp"

namespace volumina {

// The page's own display settings, taken from the current chapter (or given by tests).
struct RenderStyle {
  uint8_t text_attribute;
  uint8_t button_attribute;
  uint8_t button_open;
  uint8_t button_close;
  bool show_delimiters;
  bool mono;
};
RenderStyle CurrentRenderStyle();

// Background copied into the foreground: the character cannot be seen.
constexpr uint8_t HiddenAttribute(uint8_t a) { return static_cast<uint8_t>((a & 0xF0) | (a >> 4)); }

// Every cell becomes a blank with *attribute*.
void ClearPage(uint8_t attribute);
// With up: lines n+1..25 move to 1..25-n; else lines 1..25-n move to n+1..25. The lines left
// behind keep their cells. n = 0 or n > 50 clears the buffer instead.
void ScrollPage(int n, uint8_t attribute, bool up);
// Fills buffer line *line* (1-25) from Page.cursor_line, or with blanks when *blank* (or there
// is no cursor line), in the current chapter's style.
void RenderLine(int line, bool blank);
// The same from any NUL-terminated text (nullptr: blanks) in *style*, into *cells* (132 cells).
void RenderText(uint8_t* cells, const char* text, const RenderStyle& style);
// Copies the window's part of the buffer to the screen.
void ShowPage();
// Copies *count* cells from *source* to display memory at byte offset *screen_offset*
// (row x 160 + column x 2, 0-based), waiting for the retrace in retrace mode on colour modes.
void CopyToScreen(const uint8_t* source, uint32_t screen_offset, int count);

}  // namespace volumina
