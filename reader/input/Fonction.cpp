#include "reader/input/Fonction.hpp"

#include <string_view>

#include "pc/machine.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/input/Ticker.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"

namespace volumina {
namespace {

uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 0x20) : c; }

void DrawLetter(char letter, int row, int column, uint8_t attribute) {
  WriteString(std::string_view(&letter, 1), row, column, attribute);
}

// Puts the pointer back as it was before a wait that showed it.
void RestorePointer(bool was_visible) {
  if (was_visible) {
    ShowPointer();
  } else {
    HidePointer();
  }
}

// The count of keys read at the last QuitBetweenLinks, and how many hops in a row read none.
uint64_t KeysReadAtLastLink = UINT64_MAX;
int HopsWithoutKey = 0;
// A chain of scripts that read no key goes this many hops at full speed; past them it is taken
// for a loop, and each hop waits for the next tick, so it costs no processor time and a program
// fed by a script of events sees its time pass.
constexpr int kFreeHops = 4;

}  // namespace

void StartFonction() {
  StartTicker();
  KeysReadAtLastLink = UINT64_MAX;
  HopsWithoutKey = 0;
}

void FlushKeyboard() {
  pc::Regs r;
  r.set_ah(0x0C);
  r.set_al(0x0B);
  pc::machine().int86(0x21, r);
}

bool KeyPressed() {
  // Function 01h looks at the first key without taking it, so a Ctrl-C there would hide the keys
  // behind it. It is removed and the next key is examined.
  for (;;) {
    pc::Regs status;
    status.set_ah(0x01);
    pc::machine().int86(0x16, status);
    if (status.zero) return false;
    if (status.al() != 0x03) return true;
    pc::Regs take;  // Ctrl-C never reaches the program's key handling
    take.set_ah(0x00);
    pc::machine().int86(0x16, take);
  }
}

bool QuitBetweenLinks() {
  const uint64_t read = pc::machine().keyboard.taken_count();
  if (read != KeysReadAtLastLink) {
    KeysReadAtLastLink = read;
    HopsWithoutKey = 0;
    return false;
  }
  if (!KeyPressed()) {
    if (++HopsWithoutKey < kFreeHops) return false;
    // Two idle polls in a row block until the next tick or a key.
    pc::machine().idle(pc::WaitKind::input);
    pc::machine().idle(pc::WaitKind::input);
    if (!KeyPressed()) return false;
  }
  pc::Regs take;
  take.set_ah(0x00);
  pc::machine().int86(0x16, take);
  KeysReadAtLastLink = pc::machine().keyboard.taken_count();
  HopsWithoutKey = 0;
  constexpr uint8_t kEsc = 27, kAltXScan = 0x2D;
  return take.al() == kEsc || (take.al() == 0 && take.ah() == kAltXScan);
}

void WaitKeyOrClick() {
  FlushKeyboard();
  bool was_visible = false;
  if (vars().MousePresent) {
    was_visible = PointerVisible();
    ShowPointer();
  }
  for (;;) {
    if (vars().MousePresent) {
      vars().LeftButton = false;
      vars().RightButton = false;
      GetMouseState(vars().LeftButton, vars().RightButton, vars().PointerX, vars().PointerY);
      if (vars().LeftButton || vars().RightButton) {
        WaitButtonsReleased();
        break;
      }
    }
    if (KeyPressed()) break;
  }
  if (vars().MousePresent) RestorePointer(was_visible);
  FlushKeyboard();
}

char AskChoice(int row1, int column1, int row2, int column2, uint8_t selected_attribute,
               uint8_t normal_attribute, char letter1, char letter2) {
  const uint8_t upper1 = Upper(static_cast<uint8_t>(letter1));
  const uint8_t upper2 = Upper(static_cast<uint8_t>(letter2));
  const auto choose_first = [&] {
    DrawLetter(letter1, row1, column1, selected_attribute);
    DrawLetter(letter2, row2, column2, normal_attribute);
  };
  const auto choose_second = [&] {
    DrawLetter(letter2, row2, column2, selected_attribute);
    DrawLetter(letter1, row1, column1, normal_attribute);
  };

  FlushKeyboard();
  bool chosen = false;
  uint16_t code = 0;
  if (vars().MousePresent) {
    const bool was_visible = PointerVisible();
    for (;;) {
      ShowPointer();
      vars().LeftButton = false;
      vars().RightButton = false;
      GetMouseState(vars().LeftButton, vars().RightButton, vars().PointerX, vars().PointerY);
      UpdatePointerCell();
      if (vars().LeftButton && vars().PointerRow == row1 && vars().PointerColumn == column1) {
        code = upper1;
        choose_first();
        WaitButtonsReleased();
        chosen = true;
        break;
      }
      if ((vars().LeftButton && vars().PointerRow == row2 && vars().PointerColumn == column2) ||
          vars().RightButton) {
        code = upper2;
        choose_second();
        WaitButtonsReleased();
        chosen = true;
        break;
      }
      if (KeyPressed()) break;
    }
    RestorePointer(was_visible);
  }
  // The extended flag is not looked at: a scan code equal to a letter's code answers too.
  if (!chosen) ReadKey(code);

  const uint8_t answer = Upper(static_cast<uint8_t>(code & 0xFF));
  if (answer == upper1) {
    choose_first();
    FlushKeyboard();
    return letter1;
  }
  if (answer == upper2) {
    choose_second();
    FlushKeyboard();
    return letter2;
  }
  FlushKeyboard();
  return static_cast<char>(answer);
}

void Delay(uint16_t ticks) {
  vars().Ticks = 0;
  while (vars().Ticks <= ticks) pc::machine().idle(pc::WaitKind::tick);
}

void UpperCase(std::span<char> text) {
  for (char& c : text) {
    if (c == '\0') break;
    c = static_cast<char>(Upper(static_cast<uint8_t>(c)));
  }
}

}  // namespace volumina
