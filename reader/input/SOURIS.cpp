/*
 * Wraps the mouse driver's interrupt 33h: each driver request goes through MouseCall, which loads
 * the registers and returns them as the driver left them. Buttons, position and MousePresent live
 * in vars(), while two file-level flags remember the pointer's visibility. StartSOURIS clears
 * MousePresent, so ResetMouse has to run after it before the guarded functions do anything.
 * UpdatePointerCell only converts the stored position, so GetMouseState must have refreshed it
 * first.
 */
#include "reader/input/SOURIS.hpp"

#include "pc/machine.hpp"
#include "reader/core/MemvVars.hpp"

namespace volumina {

namespace {

bool pointer_visible = false;
bool visible_before_output = false;

pc::Regs MouseCall(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.ax = function;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc::machine().int86(0x33, r);
  return r;
}

}  // namespace

void StartSOURIS() {
  vars().MousePresent = false;
  vars().LeftButton = false;
  vars().RightButton = false;
  vars().PointerX = 0;
  vars().PointerY = 0;
  vars().PointerColumn = 1;
  vars().PointerRow = 1;
  pointer_visible = false;
  visible_before_output = false;
}

void ResetMouse() { vars().MousePresent = MouseCall(0x00).ax != 0; }

void ShowPointer() {
  MouseCall(0x01);
  pointer_visible = true;
}

void HidePointer() {
  // The driver counts hide requests: one for a pointer already hidden would need two shows.
  if (pointer_visible) MouseCall(0x02);
  pointer_visible = false;
}

bool PointerVisible() { return pointer_visible; }

void SetPointerVisible(bool on) {
  if (!vars().MousePresent) return;
  if (on) {
    ShowPointer();
  } else {
    HidePointer();
  }
}

void HideForOutput() {
  if (!vars().MousePresent) return;
  // Overwritten by each call: a second HideForOutput before the restore would record false here,
  // and the pointer would stay hidden.
  visible_before_output = pointer_visible;
  if (pointer_visible) HidePointer();
}

void RestoreAfterOutput() {
  if (vars().MousePresent && visible_before_output) ShowPointer();
}

void GetMouseState(bool& left, bool& right, uint16_t& x, uint16_t& y) {
  const pc::Regs r = MouseCall(0x03);
  switch (r.bx) {
    case 0:
      left = false;
      right = false;
      break;
    case 1:
      left = true;
      right = false;
      break;
    case 2:
      left = false;
      right = true;
      break;
    case 3:
      left = true;
      right = true;
      break;
    default:
      break;  // a middle button is down: the two flags keep their values
  }
  x = r.cx;
  y = r.dx;
}

void SetPointerPosition(uint16_t x, uint16_t y) { MouseCall(0x04, 0, x, y); }

void SetHorizontalRange(uint16_t min, uint16_t max) { MouseCall(0x07, 0, min, max); }

void SetVerticalRange(uint16_t min, uint16_t max) { MouseCall(0x08, 0, min, max); }

void SetTextPointer(uint16_t kind, uint16_t screen_mask, uint16_t pointer_mask) {
  MouseCall(0x0A, kind, screen_mask, pointer_mask);
}

void UpdatePointerCell() {
  // Turns driver units into 1-based cells of 8 by 8: X = 16 and Y = 8 give column 3 and row 2.
  vars().PointerColumn = static_cast<uint16_t>((vars().PointerX + 1) / 8 + 1);
  vars().PointerRow = static_cast<uint16_t>(vars().PointerY / 8 + 1);
}

void WaitButtonsReleased() {
  if (!vars().MousePresent) return;
  do {
    // Cleared before each read because GetMouseState leaves the flags alone for values above 3; an
    // old true would keep this loop running.
    vars().LeftButton = false;
    vars().RightButton = false;
    GetMouseState(vars().LeftButton, vars().RightButton, vars().PointerX, vars().PointerY);
  } while (vars().LeftButton || vars().RightButton);
}

}  // namespace volumina
