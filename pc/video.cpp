/*
 * Carries out the interrupt 10h calls on an array of character and attribute cells and a cursor.
 * bios decodes the registers and hands the work to set_mode, scroll, write_cells or teletype,
 * while graphics modes and fonts go to the Vga passed in. Changes to cells are reported through
 * touch or touch_cells, which raise generation_ and mark the cells in written_ for a host to
 * collect.
 */
#include "pc/video.hpp"

#include <algorithm>

#include "pc/vga.hpp"

namespace pc {

// Mode 3 is a text mode, so set_mode does not reach for the null Vga.
Video::Video() { set_mode(3, nullptr); }

// A text mode is set up here; any other number needs a Vga that accepts it, or the old mode stays.
// Mode 0x83 selects mode 3 and leaves the cells as they were.
void Video::set_mode(uint8_t mode, Vga* vga) {
  const uint8_t number = mode & 0x7F;  // bit 7 asks to keep display memory
  const bool text = number <= 3 || number == 7;
  if (!text) {
    if (vga == nullptr || !vga->set_bios_mode(number)) return;
    mode_ = number;
    touch();
    return;
  }
  mode_ = number;
  if ((mode & 0x80) == 0) {
    for (size_t i = 0; i < memory_.size(); i += 2) {
      memory_[i] = 0x20;
      memory_[i + 1] = 0x07;
    }
  }
  cursor_row_ = cursor_col_ = 0;
  if (mode_ == 7) {
    cursor_start_ = 11;
    cursor_end_ = 12;
  } else {
    cursor_start_ = 6;
    cursor_end_ = 7;
  }
  touch();
}

// Marks the change when the pointer is handed out, because later writes through it cannot be seen.
// A caller that keeps the pointer gets no further marks until it asks again.
uint8_t* Video::memory_at(uint16_t segment) {
  if (!text_mode() || segment != text_segment()) return nullptr;
  touch();  // the program writes through the pointer: any cell may change
  return memory_.data();
}

uint8_t Video::read_status() {
  ++status_reads_;
  return (status_reads_ & 1) ? 0x09 : 0x00;
}

void Video::scroll(bool up, int lines, int top, int left, int bottom, int right, uint8_t fill) {
  const int cols = columns();
  right = std::min(right, cols - 1);
  bottom = std::min(bottom, kRows - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // Zero lines, or more than the window holds, blanks the whole window: the copy loops below then
  // find no row to move.
  if (lines == 0 || lines > height) lines = height;
  const auto copy_row = [&](int from, int to) {
    std::copy_n(&memory_[cell_offset(from, left)], (right - left + 1) * 2,
                &memory_[cell_offset(to, left)]);
  };
  const auto blank_row = [&](int row) {
    for (int c = left; c <= right; ++c) {
      memory_[cell_offset(row, c)] = 0x20;
      memory_[cell_offset(row, c) + 1] = fill;
    }
  };
  if (up) {
    // Copying starts at the edge the text moves towards, so a row is read before it is
    // overwritten. Scrolling down therefore runs from the bottom.
    for (int r = top; r + lines <= bottom; ++r) copy_row(r + lines, r);
    for (int r = bottom - lines + 1; r <= bottom; ++r) blank_row(r);
  } else {
    for (int r = bottom; r - lines >= top; --r) copy_row(r - lines, r);
    for (int r = top; r < top + lines; ++r) blank_row(r);
  }
  for (int r = top; r <= bottom; ++r)
    touch_cells(static_cast<size_t>(r * cols + left), static_cast<size_t>(right - left + 1));
}

// A null attr leaves the attributes alone, as function 0Ah needs. From row 24, column 78 of 80, a
// count of 5 draws two cells, at offsets 3996 and 3998.
void Video::write_cells(uint8_t ch, const uint8_t* attr, int count) {
  // Function 09h/0Ah: from the cursor on, over the end of the row onto the next ones; the cursor
  // does not move. Cells beyond the last row are not drawn.
  const size_t first = cell_offset(cursor_row_, cursor_col_);
  size_t offset = first;
  const size_t end = static_cast<size_t>(kRows * columns() * 2);
  for (int i = 0; i < count && offset < end; ++i, offset += 2) {
    memory_[offset] = ch;
    if (attr) memory_[offset + 1] = *attr;
  }
  if (offset > first) touch_cells(first / 2, (offset - first) / 2);
}

// Writes characters without changing their attributes. Backspace moves the cursor but erases
// nothing, and line feed keeps the column.
void Video::teletype(uint8_t ch) {
  switch (ch) {
    case 0x07:
      return;
    case 0x08:
      if (cursor_col_ > 0) --cursor_col_;
      return;
    case 0x0A:
      ++cursor_row_;
      break;
    case 0x0D:
      cursor_col_ = 0;
      return;
    default:
      // Function 02h stores positions unchecked, so the cursor may lie off the screen; without
      // this clamp the write could pass the end of memory_.
      if (cursor_row_ >= kRows) cursor_row_ = kRows - 1;
      if (cursor_col_ >= columns()) cursor_col_ = columns() - 1;
      memory_[cell_offset(cursor_row_, cursor_col_)] = ch;
      touch_cells(cell_offset(cursor_row_, cursor_col_) / 2, 1);
      if (++cursor_col_ >= columns()) {
        cursor_col_ = 0;
        ++cursor_row_;
      }
      break;
  }
  if (cursor_row_ >= kRows) {
    // The new bottom row takes over the attribute of the old one's first cell.
    const uint8_t fill = memory_[cell_offset(kRows - 1, 0) + 1];
    scroll(true, 1, 0, 0, kRows - 1, columns() - 1, fill);
    cursor_row_ = kRows - 1;
  }
}

void Video::bios(Regs& r, Vga& vga) {
  switch (r.ah()) {
    case 0x00:
      set_mode(r.al(), &vga);
      break;
    case 0x01:
      // Bit 5 is kept because it hides the cursor.
      cursor_start_ = r.ch() & 0x3F;
      cursor_end_ = r.cl() & 0x1F;
      ++generation_;
      break;
    case 0x02:
      if (r.bh() != 0) break;  // only page 0 is shown
      // Stored as given: a column past the row's end addresses the cells of the next rows.
      cursor_row_ = r.dh();
      cursor_col_ = r.dl();
      ++generation_;
      break;
    case 0x03:
      r.set_dh(static_cast<uint8_t>(cursor_row_));
      r.set_dl(static_cast<uint8_t>(cursor_col_));
      r.set_ch(cursor_start_);
      r.set_cl(cursor_end_);
      break;
    case 0x06:
    case 0x07:
      scroll(r.ah() == 0x06, r.al(), r.ch(), r.cl(), r.dh(), r.dl(), r.bh());
      break;
    case 0x08: {
      const size_t offset = cell_offset(cursor_row_, cursor_col_);
      // Row 3, column 85 reads row 4, column 5, but row 24, column 80 gives offset 4000, just past
      // the screen, and reads as a grey blank.
      const bool on_screen = offset < static_cast<size_t>(kRows * columns() * 2);
      r.set_al(on_screen ? memory_[offset] : 0x20);
      r.set_ah(on_screen ? memory_[offset + 1] : 0x07);
      break;
    }
    case 0x09: {
      const uint8_t attr = r.bl();
      write_cells(r.al(), &attr, r.cx);
      break;
    }
    case 0x0A:
      write_cells(r.al(), nullptr, r.cx);
      break;
    case 0x0E:
      teletype(r.al());
      break;
    case 0x0F:
      r.set_al(mode_);
      r.set_ah(static_cast<uint8_t>(columns()));
      r.set_bh(0);
      break;
    case 0x11:
      vga.font_service(r);
      break;
    default:
      break;
  }
}

}  // namespace pc
