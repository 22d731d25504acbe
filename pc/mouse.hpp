// The mouse driver (interrupt 33h) and the mouse it reads.
//
// Functions: 00h reset (AX = FFFFh and BX = 2 buttons when present, else AX = 0), 01h show,
//   02h hide (a counter: shown at 0, every hide needs a show), 03h buttons and position,
//   04h set position, 07h/08h horizontal/vertical range, 0Ah text pointer (BX 0 software:
//   CX screen mask, DX pointer mask; BX 1 hardware cursor with scan lines).
// In text modes positions are in units of 8 per cell and reported as multiples of 8; the
// software pointer is drawn into display memory as (cell AND screen mask) XOR pointer mask, the
// cell under it saved and put back when the pointer hides or moves, as the driver does.
#pragma once

#include <cstdint>

#include "pc/regs.hpp"

namespace pc {

class Video;

class Mouse {
 public:
  void set_installed(bool installed) { installed_ = installed; }
  bool installed() const { return installed_; }

  void driver(Regs& regs, Video& video);  // interrupt 33h

  // From the host: the mouse moved to (x, y) in driver units with these buttons held
  // (bit 0 left, bit 1 right, bit 2 middle).
  void host_update(int x, int y, uint8_t buttons, Video& video);

  int x() const { return x_; }
  int y() const { return y_; }
  uint8_t buttons() const { return buttons_; }
  bool pointer_shown() const { return installed_ && hide_count_ == 0; }
  int hide_count() const { return hide_count_; }

  // The host's screen changed under the pointer (mode set): the saved cell is no longer valid.
  void forget_saved_cell() { drawn_ = false; }

 private:
  void reset(Video& video);
  void clip();
  void draw(Video& video);
  void erase(Video& video);

  bool installed_ = false;
  int x_ = 320, y_ = 100;
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  uint8_t buttons_ = 0;
  int hide_count_ = 1;  // hidden until shown
  uint16_t screen_mask_ = 0xFFFF, pointer_mask_ = 0x7700;
  bool hardware_pointer_ = false;
  bool drawn_ = false;
  int drawn_row_ = 0, drawn_col_ = 0;
  uint16_t saved_cell_ = 0;
};

}  // namespace pc
