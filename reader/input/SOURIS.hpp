// SOURIS: the reader's interface to the mouse driver (interrupt 33h).
//
// Without a driver (ResetMouse found none) every operation that needs one does nothing;
// ShowPointer and HidePointer themselves do not look at MousePresent: their callers do.
// The driver counts hide requests, so hide and show requests are always sent in pairs.
#pragma once

#include <cstdint>

namespace volumina {

// Resets the module's state: no mouse known yet, pointer not shown. Safe to call again.
void StartSOURIS();

// Driver function 00h; MousePresent tells whether a driver answered.
void ResetMouse();
// Driver functions 01h and 02h; PointerVisible follows. A pointer already hidden is not
// hidden again, so one ShowPointer always brings it back.
void ShowPointer();
void HidePointer();
// Whether the program has the pointer shown (false at start).
bool PointerVisible();
// With a mouse only: ShowPointer when *on*, else HidePointer.
void SetPointerVisible(bool on);

// Bracket one screen write: the pointer is hidden for it when it is shown, then shown again.
// The pair does not nest: each write hides and restores once.
void HideForOutput();
void RestoreAfterOutput();

// Driver function 03h. Buttons 0-3 set *left* and *right*; any other value (a middle button
// down) leaves them as they were. Callers clear LeftButton and RightButton first and pass them.
void GetMouseState(bool& left, bool& right, uint16_t& x, uint16_t& y);
// Driver function 04h, in driver units.
void SetPointerPosition(uint16_t x, uint16_t y);
// Driver functions 07h and 08h.
void SetHorizontalRange(uint16_t min, uint16_t max);
void SetVerticalRange(uint16_t min, uint16_t max);
// Driver function 0Ah. kind 0: software pointer shown as (cell AND screen_mask) XOR
// pointer_mask, the cell taken as attribute * 256 + character; kind 1: hardware cursor with
// the masks as scan lines.
void SetTextPointer(uint16_t kind, uint16_t screen_mask, uint16_t pointer_mask);

// PointerColumn := (PointerX + 1) div 8 + 1; PointerRow := PointerY div 8 + 1.
void UpdatePointerCell();
// Returns when neither button is down (at once without a mouse).
void WaitButtonsReleased();

}  // namespace volumina
