// MemvMore: the screen elements the reader shares -- the cursor stack, the chapter frame and
// the bar line (the key legend on row 25), the status and title of a chapter, message boxes,
// the file-name input box and the progress box, and the running program's path.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace volumina {

// Saves the hardware cursor position on the cursor stack (10 entries); PopCursor puts the
// last one back. Every push is paired with one pop.
void PushCursor();
void PopCursor();

// The current chapter's frame (mono mode: attributes 07h, 07h, 0Fh), then the bar line; the
// cursor is kept. A frame outside the screen is not drawn (a frameless chapter).
void DrawChapterFrame();
// The key legend on row 25.
void DrawBarLine();

// A centred one-line box at rows 11-13. kind 'E'/'e': the text gets the Enter sign, is shown in
// 7Ch, and the box waits for a key or a click; 'H'/'h': 7Ch, no wait; 'I'/'i': 7Fh, no wait.
// The box stays on the screen.
void MessageBox(std::string_view text, char kind);

// The attribute a status element (line number, count, print mark, title) is written in: the
// chapter's *colour*, or 70h in mono mode.
[[nodiscard]] uint8_t StatusAttribute(uint16_t colour);
// The line-number field of the current chapter's status (nothing when the status row is 0 or
// *current* is 0).
void ShowLineNumber(uint32_t current);
// Line number, "/", line count and print mark, then the chapter's title.
void ShowStatus(uint32_t current, uint32_t total);

// A boxed one-line entry of *width* characters under *title*, centred on *centre* at *row*;
// *text* gives the initial text and receives the result; *exit_key* is 0Dh or 1Bh (or the key
// that ended the entry).
void InputBox(std::string_view title, int width, int row, int centre, std::span<char> text,
              uint16_t& exit_key);
// A box with *title* and the progress scale; ShowProgress fills the scale to done/total.
void ProgressBox(std::string_view title);
void ShowProgress(uint32_t done, uint32_t total);

// The running program's full path from the DOS environment block, cut to *path*'s size and
// NUL-terminated; empty when the block carries none.
void GetProgramPath(std::span<char> path);

}  // namespace volumina
