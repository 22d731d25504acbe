// Fonction: keyboard flush and test, waits for a key or a click, two-letter questions,
// delays in timer ticks, and ASCII upper-casing.
//
// Every wait polls the keyboard, the mouse or the tick counter; the emulated PC blocks between
// polls, so a wait takes no processor time.
#pragma once

#include <cstdint>
#include <span>

namespace volumina {

// Starts the modules this one stands on (Ticker). Safe to call again.
void StartFonction();

// Empties the keyboard type-ahead buffer (DOS function 0Ch, then 0Bh).
void FlushKeyboard();
// True when a key other than Ctrl-C waits; Ctrl-C keys are taken out of the buffer, the other
// key stays in it.
bool KeyPressed();
// Called before each hop from chapter to chapter (a link followed, the way back after a
// script), so that a chain of hops that reads no key (script chapters, a mouse button held
// over buttons) can still be left and takes no processor time: when no key was read since the last
// call, looks at the keyboard (waiting at most a tick) and takes the key there is. True for Esc or
// Alt-X, which ask to quit; any other key taken this way is dropped, as a script's start would
// flush it.
bool QuitBetweenLinks();
// Returns when a key is pressed or a mouse button clicked (and released); the key is
// consumed. The pointer is shown for the wait and put back as it was.
void WaitKeyOrClick();
// Two-letter question whose letters are on screen at (row1, column1) and (row2, column2).
// Returns letter1 or letter2 (as given) when answered by key (either case) or by a left click
// on a letter (a right click anywhere answers letter2), redrawing the chosen letter in
// *selected_attribute* and the other in *normal_attribute*; any other key returns its code's
// low byte upper-cased (Esc gives 1Bh) and redraws nothing.
char AskChoice(int row1, int column1, int row2, int column2, uint8_t selected_attribute,
               uint8_t normal_attribute, char letter1, char letter2);
// Sets Ticks to 0 and waits while Ticks <= ticks: between *ticks* and *ticks* + 1 periods.
void Delay(uint16_t ticks);
// a-z become A-Z up to the first NUL or the end of the array; every other code stays.
void UpperCase(std::span<char> text);

}  // namespace volumina
