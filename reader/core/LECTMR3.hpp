// LECTMR3: reads a chapter's stored text into the page, and empties or releases the page.
//
// Stored text: bytes XOR kTextKey; lines end with CR (0Dh), and a run of kMaxLineLength bytes
// without CR ends a line too. The chapter ends with its end line (first plain byte
// kEndLineMark) or with the end of the file; end lines before the first ordinary line are
// skipped (a text position may point at the previous chapter's end line).
//
// The page keeps where every line starts (four bytes a line), not the text: a line's text is
// read from the document when it is shown, printed or run, through one block of the chapter
// kept in memory. So a long chapter costs little memory and loads at the speed of a scan for
// line ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "reader/core/MemvVars.hpp"

namespace volumina {

// What a load of a long chapter shows before its end is read: *draw* is called once, as soon
// as the page holds *lines* lines (the first window's), with the page's list as far as read.
struct FirstWindow {
  uint32_t lines = 0;
  void (*draw)() = nullptr;
};

// Reads the text from the file's current position to the chapter's end, numbering its lines
// in Page (head 1, tail the last line or the end line). The count of lines read, in hundreds,
// is shown with ShowLineNumber as the text is read. The line whose number is Page.top_number
// becomes the top line and the cursor line (else both stay at the first line). A complete load ends
// with the empty end line as Page.tail; a last piece without CR at the end of the file is dropped.
// When the line index would pass the memory the page may take: "Pas assez de mémoire !" is shown
// and the page is left empty. The file stays the page's: its lines are read from it later.
void ReadPageText(uint16_t file, FirstWindow first_window = {});
// The same from stored (scrambled) bytes in memory; the page keeps a copy of them.
void ReadPageText(std::span<const uint8_t> stored);

// A line's text: its characters and two NULs (a run code's count of 0 just before the end is
// then not read past the line).
struct LineText {
  std::array<char, kMaxLineLength + 2> chars{};
  uint8_t length = 0;
  const char* c_str() const { return chars.data(); }
  std::string_view view() const { return {chars.data(), length}; }
};
// The text of a line of the page; empty for kNoLine, the end line, or a line the file no
// longer holds.
LineText ReadLine(PageLine line);
// The line after *line* (kNoLine after the tail) and before it (kNoLine before the head).
PageLine NextLine(PageLine line);
PageLine PreviousLine(PageLine line);

// Releases the page's line index and its copy of the text (Page is not reset: call InitPage
// before using it again).
void FreePage();

// Empties the page state: no lines, cursor at the window's top left, no link target,
// horizontal offset 0. The top number and the selected button are left alone.
void InitPage();

// The memory the page's line index may take, in bytes (four bytes a line); a chapter that
// needs more is refused with "Pas assez de mémoire !".
inline constexpr size_t kPageMemoryLimit = size_t{256} << 20;
void SetPageMemoryLimit(size_t bytes);

}  // namespace volumina
