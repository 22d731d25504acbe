#include "reader/screen/Grafik.hpp"

#include <algorithm>

#include "pc/machine.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/screen/Qvideo.hpp"

namespace volumina {
namespace {

constexpr FrameChars kFrameStyles[8] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3},  // single line
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA},  // double line
    {0xDA, 0xB7, 0xD4, 0xBC, 0xC4, 0xCD, 0xB3, 0xBA},  // single top/left, double bottom/right
    {0xC9, 0xB8, 0xD3, 0xD9, 0xCD, 0xC4, 0xBA, 0xB3},  // double top/left, single bottom/right
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA},  // double sides, single top and bottom
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3},  // single sides, double top and bottom
    {0xDB, 0xDB, 0xDF, 0xDF, 0xDB, 0xDF, 0xDB, 0xDB},  // full blocks
    {0xDC, 0xDC, 0xDF, 0xDF, 0xC4, 0xDF, 0xDB, 0xDB},  // half blocks, thin top edge
};
constexpr FrameChars kBlankFrame = {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};

// 1-based position to 0-based; 0 (and below) counts as the first row or column.
int ZeroBased(int position) { return position > 0 ? position - 1 : 0; }

void Video(pc::Regs& r) { pc::machine().int86(0x10, r); }

// Function 02h, then 09h: *count* cells of (ch, attribute) from (row0, col0) on.
void WriteCells(uint8_t ch, int row0, int col0, uint8_t attribute, int count) {
  pc::Regs place;
  place.set_ah(0x02);
  place.set_bh(0);
  place.set_dh(static_cast<uint8_t>(row0));
  place.set_dl(static_cast<uint8_t>(col0));
  Video(place);
  pc::Regs write;
  write.set_ah(0x09);
  write.set_al(ch);
  write.set_bh(0);
  write.set_bl(attribute);
  write.cx = static_cast<uint16_t>(count);
  Video(write);
}

}  // namespace

uint16_t GetVideoMode() {
  pc::Regs r;
  r.set_ah(0x0F);
  Video(r);
  return r.al();
}

void SetVideoMode(uint16_t mode) {
  HideForOutput();
  pc::Regs r;
  r.set_ah(0x00);
  r.set_al(static_cast<uint8_t>(mode));
  Video(r);
  RestoreAfterOutput();
}

void WriteString(std::string_view text, int row, int column, uint8_t attribute) {
  HideCursor();
  HideForOutput();
  int row0 = ZeroBased(row);
  int col0 = ZeroBased(column);
  // A start beyond column 80 lands where display memory puts it: on a following row.
  row0 += col0 / kScreenColumns;
  col0 %= kScreenColumns;
  for (const char c : text) {
    if (c == '\0' || row0 >= kScreenRows) break;
    WriteCells(static_cast<uint8_t>(c), row0, col0, attribute, 1);
    if (++col0 == kScreenColumns) {
      col0 = 0;
      ++row0;
    }
  }
  RestoreAfterOutput();
}

void WriteRepeated(uint8_t ch, int row, int column, uint8_t attribute, int count) {
  HideCursor();
  HideForOutput();
  int row0 = ZeroBased(row);
  int col0 = ZeroBased(column);
  row0 += col0 / kScreenColumns;
  col0 %= kScreenColumns;
  if (count > 0 && row0 < kScreenRows) {
    // The BIOS stops at the end of display page 0; cells beyond row 25 are not drawn.
    const int room = (kScreenRows - row0) * kScreenColumns - col0;
    WriteCells(ch, row0, col0, attribute, std::min(count, room));
  }
  RestoreAfterOutput();
}

FrameChars FrameStyle(int style) {
  if (style < 1 || style > 8) return kBlankFrame;
  return kFrameStyles[style - 1];
}

void DrawFrame(const FrameBox& box) {
  HideCursor();
  const int top = box.top;
  const int left = box.left;
  const int height = std::max(box.height, 2);
  const int width = std::max(box.width, 2);
  const uint8_t upper_attribute = box.upper_attribute;
  const uint8_t interior_attribute = box.interior_attribute;
  const uint8_t lower_attribute = box.lower_attribute;
  if (left + width >= 82 || top + height >= 27) return;  // the frame must fit on the screen
  const int bottom = top + height - 1;
  const int right = left + width - 1;
  const FrameChars f = FrameStyle(box.style);

  // The sides grow from the middle row outward, as the window opens on screen.
  const int middle = top + (height - 1) / 2;
  int up = middle;
  int down = middle;
  do {
    for (const int r : {down, up}) {
      WriteRepeated(f.left, r, left, upper_attribute, 1);
      WriteRepeated(' ', r, left + 1, interior_attribute, width - 2);
      WriteRepeated(f.right, r, right, lower_attribute, 1);
    }
    if (box.shadow && right + 1 <= 79) {
      SetCellAttribute(kShadowAttribute, right + 1, down);
      SetCellAttribute(kShadowAttribute, right + 1, up);
    }
    if (up != top + 1) --up;
    ++down;
  } while (down != bottom);

  WriteRepeated(f.top_left, top, left, upper_attribute, 1);
  WriteRepeated(f.top, top, left + 1, upper_attribute, width - 2);
  WriteRepeated(f.top_right, top, right, upper_attribute, 1);
  WriteRepeated(f.bottom_left, bottom, left, lower_attribute, 1);
  WriteRepeated(f.bottom, bottom, left + 1, lower_attribute, width - 2);
  WriteRepeated(f.bottom_right, bottom, right, lower_attribute, 1);

  if (box.shadow) {
    SetCellAttribute(kShadowAttribute, right + 1, bottom);  // beyond column 80: not drawn
    if (bottom + 1 <= kScreenRows) {
      for (int c = left + 1; c <= right + 1; ++c) SetCellAttribute(kShadowAttribute, c, bottom + 1);
    }
  }
}

}  // namespace volumina
