// Qvideo: the hardware cursor, cell attributes, clearing and scrolling rectangles, whole-screen
// copies, and the replaceable key reader behind ReadKey.
//
// Positions are 1-based, column first (x) and row second (y). Output goes through the video
// BIOS, except CopyScreen, which moves display memory itself in step with the retrace. Every
// screen change hides the mouse pointer for the write.
#pragma once

#include <array>
#include <cstdint>

namespace volumina {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// The whole screen in display-memory layout: 2000 cells, character byte before attribute.
using ScreenImage = std::array<uint8_t, kScreenColumns * kScreenRows * 2>;

// Resets the module's state: the key reader becomes BiosKeyReader. Safe to call again.
void StartQvideo();

// All 2000 cells become blanks with *attribute*; the cursor goes to (1, 1).
void ClearScreen(uint8_t attribute);
// The cell at column x, row y keeps its character and takes *attribute*; the cursor stays.
void SetCellAttribute(uint8_t attribute, int x, int y);

// Hardware cursor position of page 0.
void SetCursor(int x, int y);
void GetCursor(int& x, int& y);
// Cursor scan lines; (0, 0) is the adapter's normal underline (11-12 in mode 7, else 6-7).
void SetCursorShape(uint8_t start_line, uint8_t end_line);
// Switches the hardware cursor off.
void HideCursor();

// Scroll the rectangle of *width* x *height* cells whose top-left cell is (x, y) by *lines*
// rows; lines = 0 blanks it. The new rows take the attribute of the cell at (x, y). The cursor
// is left at (x, y).
void ScrollUp(int lines, int width, int height, int x, int y);
void ScrollDown(int lines, int width, int height, int x, int y);

// direction = 1: the image goes to the screen; any other value: the screen goes into the image.
// Display memory of the current mode (B000h in mode 7, B800h otherwise), one word per retrace.
void CopyScreen(ScreenImage& image, int direction);

// BIOS scan codes of the extended keys the reader acts on (character code 0).
constexpr uint16_t kScanShiftTab = 0x0F;
constexpr uint16_t kScanAltP = 0x19;
constexpr uint16_t kScanAltX = 0x2D;
constexpr uint16_t kScanF1 = 0x3B;  // F1 .. F10: 3Bh .. 44h
constexpr uint16_t kScanF10 = 0x44;
constexpr uint16_t kScanHome = 0x47;
constexpr uint16_t kScanUp = 0x48;
constexpr uint16_t kScanPgUp = 0x49;
constexpr uint16_t kScanLeft = 0x4B;
constexpr uint16_t kScanRight = 0x4D;
constexpr uint16_t kScanEnd = 0x4F;
constexpr uint16_t kScanDown = 0x50;
constexpr uint16_t kScanPgDn = 0x51;
constexpr uint16_t kScanIns = 0x52;
constexpr uint16_t kScanDel = 0x53;
constexpr uint16_t kScanAltF1 = 0x68;
constexpr uint16_t kScanCtrlLeft = 0x73;
constexpr uint16_t kScanCtrlRight = 0x74;
constexpr uint16_t kScanCtrlPgDn = 0x76;
constexpr uint16_t kScanCtrlHome = 0x77;
constexpr uint16_t kScanCtrlPgUp = 0x84;
// Character codes of the control keys the reader acts on.
constexpr uint16_t kCharBackspace = 0x08;
constexpr uint16_t kCharTab = 0x09;
constexpr uint16_t kCharEnter = 0x0D;
constexpr uint16_t kCharEsc = 0x1B;

// A key reader waits for one key: *code* gets the character code, or the scan code for an
// extended key (character code 0), and the result tells whether the key was extended.
using KeyReader = bool (*)(uint16_t& code);

// Waits for one key through the installed key reader and returns what it returns.
bool ReadKey(uint16_t& code);
// Installs another key reader (a null one puts BiosKeyReader back).
void SetKeyReader(KeyReader reader);
// The BIOS one: polls keyboard function 01h until a key waits, then takes it (function 00h).
// A character code of E0h counts as an ordinary character.
bool BiosKeyReader(uint16_t& code);

}  // namespace volumina
