/*
 * Talks to the video BIOS through interrupt 10h for cursor, attribute and scroll work, and copies
 * whole screens by moving display memory directly. BIOS video calls go through one helper that
 * sets AH and returns the registers, so queries read their answer from its result. Public
 * positions are 1-based with the column first, and one is subtracted only when registers are
 * loaded. Keys are read through a function pointer that is kept non-null, so ReadKey can call it
 * without a test.
 */
#include "reader/screen/Qvideo.hpp"

#include <algorithm>

#include "pc/machine.hpp"
#include "reader/input/SOURIS.hpp"

namespace volumina {
namespace {

KeyReader key_reader = BiosKeyReader;

pc::Regs Video(uint8_t function, pc::Regs r = {}) {
  r.set_ah(function);
  pc::machine().int86(0x10, r);
  return r;
}

uint8_t BiosMode() { return Video(0x0F).al(); }

// Function 02h takes 0-based row and column of page 0.
void PlaceCursor(int row0, int col0) {
  pc::Regs r;
  r.set_bh(0);
  r.set_dh(static_cast<uint8_t>(row0));
  r.set_dl(static_cast<uint8_t>(col0));
  Video(0x02, r);
}

// The fill attribute is read from the cell under the cursor, so the cursor has to reach (x, y)
// before function 08h runs. Corners are 0-based and inclusive: x = 1 with width = 80 gives columns
// 0 to 79.
void Scroll(uint8_t function, int lines, int width, int height, int x, int y) {
  SetCursor(x, y);
  HideForOutput();
  const uint8_t fill = Video(0x08).ah();
  pc::Regs r;
  r.set_al(static_cast<uint8_t>(std::clamp(lines, 0, 255)));
  r.set_bh(fill);
  r.set_ch(static_cast<uint8_t>(y - 1));
  r.set_cl(static_cast<uint8_t>(x - 1));
  r.set_dh(static_cast<uint8_t>(std::clamp(y + height - 2, 0, 255)));
  r.set_dl(static_cast<uint8_t>(std::clamp(x + width - 2, 0, 255)));
  Video(function, r);
  RestoreAfterOutput();
}

// Bit 0 of the CRT status port; the wait gives up after a bound so that an adapter whose status
// never changes cannot hang the copy.
void WaitRetraceBit(uint16_t port, bool set) {
  for (int reads = 0; reads < 100000; ++reads) {
    if (((pc::machine().in8(port) & 1) != 0) == set) return;
  }
}

}  // namespace

void StartQvideo() { key_reader = BiosKeyReader; }

void ClearScreen(uint8_t attribute) {
  // ScrollUp fills with the attribute it finds at (1, 1), so this cell must be coloured first.
  SetCellAttribute(attribute, 1, 1);
  ScrollUp(0, kScreenColumns, kScreenRows, 1, 1);
  SetCursor(1, 1);
}

void SetCellAttribute(uint8_t attribute, int x, int y) {
  if (x < 1 || x > kScreenColumns || y < 1 || y > kScreenRows) return;  // off the screen
  HideForOutput();
  // Functions 08h and 09h act at the cursor, so its place is kept here and restored after the
  // write.
  const pc::Regs where = Video(0x03);
  PlaceCursor(y - 1, x - 1);
  const uint8_t ch = Video(0x08).al();
  pc::Regs w;
  w.set_al(ch);
  w.set_bh(0);
  w.set_bl(attribute);
  w.cx = 1;
  Video(0x09, w);
  PlaceCursor(where.dh(), where.dl());
  RestoreAfterOutput();
}

void SetCursor(int x, int y) { PlaceCursor(y - 1, x - 1); }

void GetCursor(int& x, int& y) {
  const pc::Regs r = Video(0x03);
  x = r.dl() + 1;
  y = r.dh() + 1;
}

void SetCursorShape(uint8_t start_line, uint8_t end_line) {
  if (start_line == 0 && end_line == 0) {
    if (BiosMode() == 7) {
      start_line = 11;
      end_line = 12;
    } else {
      start_line = 6;
      end_line = 7;
    }
  }
  pc::Regs r;
  r.set_ch(start_line);
  r.set_cl(end_line);
  Video(0x01, r);
}

void HideCursor() {
  pc::Regs r;
  r.cx = 0x2000;  // bit 5 of the start line switches the cursor off
  Video(0x01, r);
}

void ScrollUp(int lines, int width, int height, int x, int y) {
  Scroll(0x06, lines, width, height, x, y);
}

void ScrollDown(int lines, int width, int height, int x, int y) {
  Scroll(0x07, lines, width, height, x, y);
}

void CopyScreen(ScreenImage& image, int direction) {
  HideForOutput();
  const bool mono = BiosMode() == 7;
  const uint16_t segment = mono ? 0xB000 : 0xB800;
  const uint16_t status_port = mono ? 0x3BA : 0x3DA;
  if (uint8_t* screen = pc::machine().video.memory_at(segment)) {
    uint8_t* from = direction == 1 ? image.data() : screen;
    uint8_t* to = direction == 1 ? screen : image.data();
    for (size_t word = 0; word < image.size(); word += 2) {
      // Moving each word at the very start of a retrace keeps CGA adapters free of snow.
      WaitRetraceBit(status_port, false);
      // Waiting for the bit to clear and then to set catches the start of a retrace; waiting for
      // set alone could begin in the middle of one.
      WaitRetraceBit(status_port, true);
      to[word] = from[word];
      to[word + 1] = from[word + 1];
    }
    if (direction == 1) pc::machine().video.touch();
  }
  RestoreAfterOutput();
}

bool ReadKey(uint16_t& code) { return key_reader(code); }

void SetKeyReader(KeyReader reader) { key_reader = reader != nullptr ? reader : BiosKeyReader; }

bool BiosKeyReader(uint16_t& code) {
  for (;;) {
    pc::Regs status;
    status.set_ah(0x01);
    pc::machine().int86(0x16, status);
    // Function 01h only looks at the key, which stays queued until function 00h takes it below.
    if (!status.zero) break;
  }
  pc::Regs r;
  r.set_ah(0x00);
  pc::machine().int86(0x16, r);
  if (r.al() == 0) {
    code = r.ah();
    return true;
  }
  code = r.al();
  return false;
}

}  // namespace volumina
