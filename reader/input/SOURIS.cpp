/*
 * Sends the mouse driver's calls through MouseCall and keeps its own record of whether the pointer
 * is shown. StartSOURIS comes first, then ResetMouse, whose result in MousePresent opens or closes
 * the guarded operations. GetMouseState delivers driver units; UpdatePointerCell turns PointerX
 * and PointerY into a text cell, which is only as fresh as its last call.
 */
#include "reader/input/SOURIS.hpp"

#include "pc/machine.hpp"

namespace volumina {

bool MousePresent = false;
bool LeftButton = false;
bool RightButton = false;
uint16_t PointerX = 0;
uint16_t PointerY = 0;
uint16_t PointerColumn = 1;
uint16_t PointerRow = 1;

namespace {

bool pointer_visible = false;
// One flag serves one write: a second HideForOutput before the restore would record false, and the
// pointer would stay hidden.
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
  MousePresent = false;
  LeftButton = false;
  RightButton = false;
  PointerX = 0;
  PointerY = 0;
  PointerColumn = 1;
  PointerRow = 1;
  pointer_visible = false;
  visible_before_output = false;
}

// The driver answers function 00h with a nonzero AX; AX still 0 means that nobody answered.
void ResetMouse() { MousePresent = MouseCall(0x00).ax != 0; }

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
  if (!MousePresent) return;
  if (on) {
    ShowPointer();
  } else {
    HidePointer();
  }
}

void HideForOutput() {
  if (!MousePresent) return;
  visible_before_output = pointer_visible;
  if (pointer_visible) HidePointer();
}

void RestoreAfterOutput() {
  if (MousePresent && visible_before_output) ShowPointer();
}

void GetMouseState(bool& left, bool& right, uint16_t& x, uint16_t& y) {
  const pc::Regs r = MouseCall(0x03);
  // BX has bit 0 for left, bit 1 for right and bit 2 for middle. Left with middle gives 5, so a
  // caller that cleared its flags sees no click.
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

// Coordinates start at 0 and cells at 1: X 16 and Y 8 give 17 / 8 + 1 = column 3 and 8 / 8 + 1 =
// row 2.
void UpdatePointerCell() {
  PointerColumn = static_cast<uint16_t>((PointerX + 1) / 8 + 1);
  PointerRow = static_cast<uint16_t>(PointerY / 8 + 1);
}

void WaitButtonsReleased() {
  if (!MousePresent) return;
  // Both flags are false on return, and PointerX and PointerY hold the place of the release. The
  // text cell is not updated, so it still names the place of the click.
  do {
    LeftButton = false;
    RightButton = false;
    GetMouseState(LeftButton, RightButton, PointerX, PointerY);
  } while (LeftButton || RightButton);
}

}  // namespace volumina
