/*
 * Keeps the pointer's position, range, visibility counter and masks, which programs change through
 * driver and the host through host_update. In text modes the software pointer is written into
 * display memory itself, so a move to another cell erases the old one before drawing the new one.
 * The drawn_ flag, the drawn row and column and saved_cell_ link the two steps: erase puts back
 * what the last draw replaced, at the place where it was drawn.
 */
#include "pc/mouse.hpp"

#include <algorithm>
#include <utility>

#include "pc/video.hpp"

namespace pc {

void Mouse::reset(Video& video) {
  erase(video);
  hide_count_ = 1;
  min_x_ = 0;
  // A cell is 8 units wide, so 80 columns give a range of 0 to 639 and a starting x of 320.
  max_x_ = video.columns() * 8 - 1;
  min_y_ = 0;
  max_y_ = Video::kRows * 8 - 1;
  x_ = (max_x_ + 1) / 2;
  y_ = (max_y_ + 1) / 2;
  screen_mask_ = 0xFFFF;
  pointer_mask_ = 0x7700;
  hardware_pointer_ = false;
}

void Mouse::clip() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
}

void Mouse::draw(Video& video) {
  if (!pointer_shown() || hardware_pointer_ || !video.text_mode()) return;
  const int row = std::clamp(y_ / 8, 0, Video::kRows - 1);
  const int col = std::clamp(x_ / 8, 0, video.columns() - 1);
  uint8_t* cell = video.text_memory() + (row * video.columns() + col) * 2;
  // The character is the low byte and the attribute the high byte, matching the masks. With the
  // reset masks, 0741h becomes 7041h: the character stays and the colours swap.
  saved_cell_ = static_cast<uint16_t>(cell[1] << 8 | cell[0]);
  const uint16_t shown = static_cast<uint16_t>((saved_cell_ & screen_mask_) ^ pointer_mask_);
  cell[0] = static_cast<uint8_t>(shown & 0xFF);
  cell[1] = static_cast<uint8_t>(shown >> 8);
  drawn_ = true;
  drawn_row_ = row;
  drawn_col_ = col;
  video.touch_cells(static_cast<size_t>(row * video.columns() + col), 1);
}

void Mouse::erase(Video& video) {
  if (!drawn_) return;
  drawn_ = false;
  // Outside text modes there is no cell to restore; drawn_ is already cleared, so the old cell is
  // not written back later.
  if (!video.text_mode()) return;
  uint8_t* cell = video.text_memory() + (drawn_row_ * video.columns() + drawn_col_) * 2;
  cell[0] = static_cast<uint8_t>(saved_cell_ & 0xFF);
  cell[1] = static_cast<uint8_t>(saved_cell_ >> 8);
  video.touch_cells(static_cast<size_t>(drawn_row_ * video.columns() + drawn_col_), 1);
}

void Mouse::host_update(int x, int y, uint8_t buttons, Video& video) {
  buttons_ = buttons;
  const int old_x = x_, old_y = y_;
  x_ = x;
  y_ = y;
  clip();
  if (video.text_mode()) {
    x_ &= ~7;
    y_ &= ~7;
  }
  // Moves within one cell leave display memory alone. Erasing must come first, since draw
  // overwrites saved_cell_ and the drawn position.
  if (drawn_ && (x_ / 8 != old_x / 8 || y_ / 8 != old_y / 8)) {
    erase(video);
    draw(video);
  }
}

void Mouse::driver(Regs& r, Video& video) {
  if (!installed_) {
    if (r.ax == 0x0000) r.ax = 0;
    return;
  }
  switch (r.ax) {
    case 0x00:
      reset(video);
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 0x01:
      // The counter stops at 0, so surplus shows do not build up, and only the step from 1 to 0
      // draws.
      if (hide_count_ > 0 && --hide_count_ == 0) draw(video);
      break;
    case 0x02:
      // Only the first hide erases; nested ones just raise the count.
      if (hide_count_++ == 0) erase(video);
      break;
    case 0x03:
      r.bx = buttons_;
      r.cx = static_cast<uint16_t>(x_);
      r.dx = static_cast<uint16_t>(y_);
      break;
    case 0x04: {
      // erase clears drawn_, so its value is kept to decide whether to draw again.
      const bool was_drawn = drawn_;
      erase(video);
      x_ = static_cast<int16_t>(r.cx);
      y_ = static_cast<int16_t>(r.dx);
      clip();
      if (video.text_mode()) {
        x_ &= ~7;
        y_ &= ~7;
      }
      if (was_drawn) draw(video);
      break;
    }
    case 0x07:
    case 0x08: {
      int lo = static_cast<int16_t>(r.cx), hi = static_cast<int16_t>(r.dx);
      // The limits may arrive in either order, but std::clamp in clip needs the lower one first.
      if (lo > hi) std::swap(lo, hi);
      const bool was_drawn = drawn_;
      erase(video);
      if (r.ax == 0x07) {
        min_x_ = lo;
        max_x_ = hi;
      } else {
        min_y_ = lo;
        max_y_ = hi;
      }
      clip();
      if (was_drawn) draw(video);
      break;
    }
    case 0x0A: {
      const bool was_drawn = drawn_;
      erase(video);
      // Once this is true, draw returns early and the pointer no longer alters any cell.
      hardware_pointer_ = r.bx != 0;
      screen_mask_ = r.cx;
      pointer_mask_ = r.dx;
      if (was_drawn) draw(video);
      break;
    }
    default:
      break;
  }
}

}  // namespace pc
