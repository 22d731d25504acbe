/*
 * Renders marked-up page text into an off-screen buffer of character and attribute pairs and
 * copies the visible part to display memory. RenderLine takes the line at Page.cursor_line and
 * lets RenderText turn it into exactly one buffer line; ClearPage and ScrollPage change the buffer
 * alone, so nothing reaches the screen until ShowPage runs. ShowPage clips the page window and
 * hands each row to CopyToScreen, which writes the cells between HideForOutput and
 * RestoreAfterOutput. The buffer, window, chapter style and mode flags are shared through vars().
 */
#include "reader/screen/Virtual.hpp"

#include <cstring>

#include "pc/machine.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/screen/Grafik.hpp"

namespace volumina {

namespace {

constexpr size_t kLineBytes = kPageColumns * 2;

uint8_t* BufferLine(int line) { return vars().PageBuffer.data() + (line - 1) * kLineBytes; }

// Bit 0 of the CRT status port; bounded so that a status that never changes cannot hang.
void WaitRetraceBit(uint16_t port, bool set) {
  for (int reads = 0; reads < 100000; ++reads) {
    if (((pc::machine().in8(port) & 1) != 0) == set) return;
  }
}

}  // namespace

// Built again for each rendered line, so a change of chapter colours or mono mode shows only in
// lines rendered afterwards.
RenderStyle CurrentRenderStyle() {
  return RenderStyle{static_cast<uint8_t>(vars().CurrentChapter.text_attribute),
                     static_cast<uint8_t>(vars().CurrentChapter.button_attribute),
                     static_cast<uint8_t>(vars().CurrentChapter.button_open),
                     static_cast<uint8_t>(vars().CurrentChapter.button_close),
                     vars().CurrentChapter.show_delimiters != 0,
                     vars().MonoMode};
}

void ClearPage(uint8_t attribute) {
  for (size_t i = 0; i < vars().PageBuffer.size(); i += 2) {
    vars().PageBuffer[i] = ' ';
    vars().PageBuffer[i + 1] = attribute;
  }
}

void ScrollPage(int n, uint8_t attribute, bool up) {
  if (n == 0 || n > 50) {
    ClearPage(attribute);
    return;
  }
  if (n >= kPageLines) return;  // nothing stays inside the band: the lines keep their cells
  // With n = 3, 22 lines of 264 bytes move; source and target overlap, so memmove is needed.
  const size_t moved = (kPageLines - n) * kLineBytes;
  if (up) {
    std::memmove(BufferLine(1), BufferLine(1 + n), moved);
  } else {
    std::memmove(BufferLine(1 + n), BufferLine(1), moved);
  }
}

void RenderText(uint8_t* cells, const char* text, const RenderStyle& style) {
  const uint8_t normal = style.mono ? 0x07 : style.text_attribute;
  const uint8_t button = style.mono ? 0x0F : style.button_attribute;
  uint8_t current = normal;
  // The attribute to go back to when a button closes; current is the one the next cell takes.
  uint8_t outside = normal;
  int written = 0;
  auto put = [&](uint8_t ch, uint8_t attribute) {
    cells[written * 2] = ch;
    cells[written * 2 + 1] = attribute;
    ++written;
  };
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  while (p != nullptr && *p != 0 && written < kPageColumns) {
    const uint8_t c = *p++;
    if (c == '`') {
      if (*p == 0) break;
      if (*p >= '0' && *p <= '2') {
        // The three characters read as decimal digits, whatever they are.
        if (p[1] == 0 || p[2] == 0) break;
        // Three digits can exceed a byte: 299 becomes 299 - 256 = 43 (2Bh).
        const int value = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
        current = style.mono ? 0x07 : static_cast<uint8_t>(value & 0xFF);
        p += 3;
      } else {
        put(*p++, current);
      }
    } else if (c == 0x09) {
      // Four blanks wherever the tab stands, not a move to a tab stop; they are cut at the last
      // cell.
      for (int k = 0; k < 4 && written < kPageColumns; ++k) put(' ', current);
    } else if (c == 0x03) {
      // A count of 0 is a count, not the line's end: page lines end with two NULs.
      if (p[1] == 0) break;
      const int count = p[0] == 0xFF ? 13 : p[0] == 0 ? kPageColumns : p[0];
      const uint8_t ch = p[1];
      p += 2;
      for (int k = 0; k < count && written < kPageColumns; ++k) put(ch, current);
    } else if (c == style.button_open) {
      // Saved before the switch, so the text after the button takes up the attribute that was in
      // force before it.
      outside = current;
      // Hidden, 1Fh becomes 11h. The delimiter still fills a cell, so columns are the same whether
      // it is shown or not.
      put(c, style.show_delimiters ? outside : HiddenAttribute(outside));
      current = button;
    } else if (c == style.button_close) {
      put(c, style.show_delimiters ? outside : HiddenAttribute(outside));
      current = outside;
    } else {
      put(c, current);
    }
  }
  while (written < kPageColumns) put(' ', current);
}

void RenderLine(int line, bool blank) {
  if (line < 1 || line > kPageLines) return;
  if (blank || vars().Page.cursor_line == kNoLine) {
    RenderText(BufferLine(line), nullptr, CurrentRenderStyle());
    return;
  }
  const LineText text = ReadLine(vars().Page.cursor_line);
  RenderText(BufferLine(line), text.c_str(), CurrentRenderStyle());
}

void ShowPage() {
  // The window always lies on the screen; the width never runs past the 132 cells of a line.
  const int left = vars().Window.left < 1 ? 1 : vars().Window.left;
  const int right = vars().Window.right > 80 ? 80 : vars().Window.right;
  const int offset =
      vars().Page.horizontal_offset < kPageColumns ? vars().Page.horizontal_offset : 0;
  int width = right - left + 1;
  // Window columns 1 to 80 at offset 100 leave 132 - 100 = 32 cells to copy.
  if (width > kPageColumns - offset) width = kPageColumns - offset;
  if (width <= 0) return;
  for (int i = 1; i <= vars().Window.bottom - vars().Window.top + 1 && i <= kPageLines; ++i) {
    const int row = vars().Window.top + i - 1;
    if (row < 1 || row > 25) continue;
    // Row 3 and left column 5 give byte 2 x 160 + 4 x 2 = 328.
    CopyToScreen(BufferLine(i) + offset * 2,
                 static_cast<uint32_t>((row - 1) * 160 + (left - 1) * 2), width);
  }
}

// The hide and restore calls form a pair: a return added between them would skip
// RestoreAfterOutput.
void CopyToScreen(const uint8_t* source, uint32_t screen_offset, int count) {
  HideForOutput();
  auto& m = pc::machine();
  const bool mono = GetVideoMode() == 7;
  const uint16_t segment = mono ? 0xB000 : 0xB800;
  uint8_t* screen = m.video.memory_at(segment);
  if (screen != nullptr && count > 0) {
    uint8_t* to = screen + screen_offset;
    const size_t bytes = static_cast<size_t>(count) * 2;
    if (vars().RetraceMode && !mono) {
      for (size_t word = 0; word < bytes; word += 2) {
        // Moving each word at the start of a retrace keeps CGA adapters free of snow.
        WaitRetraceBit(0x3DA, false);
        // The wait for a clear bit comes first; without it a word could start late in a retrace
        // already under way.
        WaitRetraceBit(0x3DA, true);
        to[word] = source[word];
        to[word + 1] = source[word + 1];
      }
      m.video.touch();
    } else if (std::memcmp(to, source, bytes) != 0) {
      std::memcpy(to, source, bytes);
      m.video.touch();
    }
  }
  RestoreAfterOutput();
}

}  // namespace volumina
