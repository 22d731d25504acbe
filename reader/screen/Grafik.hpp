// Grafik: the video mode, text output through the video BIOS, and framed windows.
//
// Positions are 1-based, row first and column second; a row or column of 0 counts as 1.
// Every output hides the mouse pointer for the write (HideForOutput / RestoreAfterOutput)
// and leaves the hardware cursor switched off, placed on the last cell written.
// Text is in code page 437. Text runs on past column 80 onto the next row (whatever the
// mode); cells that would fall below row 25 are not drawn.
#pragma once

#include <cstdint>
#include <string_view>

namespace volumina {

// The current BIOS video mode (function 0Fh); mode 7 is the monochrome display.
uint16_t GetVideoMode();
// Sets a BIOS video mode (function 00h); the BIOS clears the screen.
void SetVideoMode(uint16_t mode);

// Writes the characters of *text* from (row, column) with *attribute*, one BIOS write per
// character. The text ends at its first NUL or at its length, whichever comes first, so a
// fixed character array can be passed whole: WriteString({name, sizeof name}, ...).
void WriteString(std::string_view text, int row, int column, uint8_t attribute);

// Writes *count* copies of *ch* from (row, column) on, in one BIOS write; the run continues
// onto the following rows. A count of 0 writes nothing.
void WriteRepeated(uint8_t ch, int row, int column, uint8_t attribute, int count);

// The eight frame styles (1-8), each as top-left, top-right, bottom-left, bottom-right,
// top edge, bottom edge, left side, right side; any other style draws the border in blanks.
struct FrameChars {
  uint8_t top_left, top_right, bottom_left, bottom_right, top, bottom, left, right;
};
FrameChars FrameStyle(int style);

// Attribute of a shadow cell: the character under it stays, light grey on black.
constexpr uint8_t kShadowAttribute = 0x07;

// A framed window: *height* rows and *width* columns (both counting the border, at least 2)
// with its top-left corner at (top, left). The top row and the left side take
// *upper_attribute*, the inside *interior_attribute*, the right side and the bottom row
// *lower_attribute*. A shadow lies one column right and one row below (attribute 07h, side
// shadow only up to column 79, corner and bottom shadow up to column 80). The defaults are the
// reader's message and dialog box: 7Fh above, 70h inside and below, style 1, a shadow.
struct FrameBox {
  int top = 1;
  int left = 1;
  int height = 2;
  int width = 2;
  uint8_t upper_attribute = 0x7F;
  uint8_t interior_attribute = 0x70;
  uint8_t lower_attribute = 0x70;
  int style = 1;
  bool shadow = true;
};

// Draws the box and blanks its inside: the sides from the middle row outward, then the top
// and bottom rows. A box that does not lie within rows 1-25 and columns 1-80 is not drawn.
void DrawFrame(const FrameBox& box);

}  // namespace volumina
