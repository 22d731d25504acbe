// pc-testcard: one screen that shows whether a display shows the emulated PC right: the 256
// characters of code page 437, the colour attributes, the eight frame styles with shadows, the
// last key read with its codes, the mouse, and a field entry. Esc ends it.
#include <cstdio>
#include <string>
#include <string_view>

#include "pc/cp437.hpp"
#include "pc/hosts/hosts.hpp"
#include "pc/machine.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/Error.hpp"
#include "reader/input/Fonction.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/input/Saisie.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"

namespace volumina {
namespace {

constexpr uint8_t kCardAttribute = 0x17;   // grey on blue: shadows show against it
constexpr uint8_t kTitleAttribute = 0x1F;  // frame titles and labels
constexpr uint8_t kValueAttribute = 0x1E;  // values that change
constexpr uint8_t kBarAttribute = 0x70;

// The field covers columns 12 to 51. The click test in Run and the exit message in EditTheField
// both derive their columns from these constants, so they follow when the field moves.
constexpr int kKeyRow = 21, kMouseRow = 22, kFieldRow = 23, kFieldColumn = 12, kFieldWidth = 40;

// The card's French texts are written here in UTF-8; the screen takes code page 437.
std::string Cp437(std::string_view utf8) {
  // Each decoded character gives exactly one byte, so the result's size is also its width in
  // screen columns; ShowKey relies on that. Bytes that do not decode and characters that code page
  // 437 lacks become "?".
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = pc::cp437::decode_utf8(utf8, pos);
    const auto byte = cp ? pc::cp437::from_unicode(*cp) : std::nullopt;
    out.push_back(static_cast<char>(byte.value_or('?')));
  }
  return out;
}

void Write(std::string_view utf8, int row, int column, uint8_t attribute) {
  WriteString(Cp437(utf8), row, column, attribute);
}

// Only the low byte counts: 1Bh and 011Bh both give "1Bh".
std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value & 0xFF);
  return text;
}

// The BIOS word of the last key, kept by the card's key reader.
uint16_t last_bios_word = 0;

// Polls INT 16h function 01h until the zero flag clears, then takes the key with function 00h. Esc
// arrives as 011Bh and gives code 1Bh and false; F1 arrives as 3B00h, has no character, and gives
// its scan code 3Bh and true. The whole word is kept for ShowKey, since the code alone loses one
// half of it.
bool RecordingKeyReader(uint16_t& code) {
  pc::Regs status;
  do {
    status = {};
    status.set_ah(0x01);
    pc::machine().int86(0x16, status);
  } while (status.zero);
  pc::Regs r;
  r.set_ah(0x00);
  pc::machine().int86(0x16, r);
  last_bios_word = r.ax;
  code = r.al() == 0 ? r.ah() : r.al();
  return r.al() == 0;
}

// The high digit picks the row and the low digit the column: 41h stands on row 3 + 4 = 7, column 4
// + 2 * 1 = 6. The low digits go on row 19, over the frame's bottom edge, so they must be written
// after the frame.
void DrawCodePage() {
  DrawFrame({.top = 2,
             .left = 1,
             .height = 18,
             .width = 36,
             .upper_attribute = kTitleAttribute,
             .interior_attribute = kCardAttribute,
             .lower_attribute = kTitleAttribute,
             .shadow = false});
  Write(" Page de code 437 ", 2, 4, kTitleAttribute);
  const char digits[] = "0123456789ABCDEF";
  for (int high = 0; high < 16; ++high) {
    WriteRepeated(static_cast<uint8_t>(digits[high]), 3 + high, 2, kTitleAttribute, 1);
    for (int low = 0; low < 16; ++low) {
      WriteRepeated(static_cast<uint8_t>(high * 16 + low), 3 + high, 4 + 2 * low, 0x1F, 1);
    }
  }
  for (int low = 0; low < 16; ++low) {
    WriteRepeated(static_cast<uint8_t>(digits[low]), 19, 4 + 2 * low, kTitleAttribute, 1);
  }
}

// Each sample is its own attribute in two hex digits: background 1 with foreground E is written as
// "1E" in 1Eh at row 4, column 68. Backgrounds stop at 7 because bit 7 of a text attribute
// normally means blinking.
void DrawAttributes() {
  DrawFrame({.top = 2,
             .left = 38,
             .height = 10,
             .width = 38,
             .upper_attribute = kTitleAttribute,
             .interior_attribute = kCardAttribute,
             .lower_attribute = kTitleAttribute,
             .shadow = false});
  Write(" Attributs : fond, texte ", 2, 41, kTitleAttribute);
  const char digits[] = "0123456789ABCDEF";
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      const char sample[2] = {digits[background], digits[foreground]};
      WriteString({sample, 2}, 3 + background, 40 + 2 * foreground,
                  static_cast<uint8_t>(background << 4 | foreground));
    }
  }
  // 8Eh is 0Eh with the blink bit set; the label lies on the frame's bottom edge.
  Write(" clignotant ", 11, 60, 0x8E);
}

void DrawFrameStyles() {
  Write("Cadres 1 à 8, avec ombre", 12, 39, kTitleAttribute);
  for (int style = 1; style <= 8; ++style) {
    // A step of 5 columns with boxes 4 wide leaves one column between neighbours; the eighth box
    // covers columns 73 to 76.
    const int left = 38 + 5 * (style - 1);
    DrawFrame({.top = 13,
               .left = left,
               .height = 4,
               .width = 4,
               .upper_attribute = 0x1F,
               .interior_attribute = 0x30,
               .lower_attribute = 0x13,
               .style = style});
    WriteRepeated(static_cast<uint8_t>('0' + style), 14, left + 1, 0x3F, 1);
  }
}

// Takes character and scan code from last_bios_word, so it has to run before the next key is read.
void ShowKey(bool extended, uint16_t code) {
  WriteRepeated(' ', kKeyRow, 1, kCardAttribute, 80);
  Write("Dernière touche :", kKeyRow, 2, kTitleAttribute);
  const uint8_t ch = static_cast<uint8_t>(last_bios_word & 0xFF);
  const uint8_t scan = static_cast<uint8_t>(last_bios_word >> 8);
  std::string text = "caractère " + Hex2(ch);
  if (ch >= 0x20) text += " «   »";
  // Has to be worked out while the text still ends in the closing quote. For 41h the text is 19
  // columns long from column 20, so the middle blank is at 20 + 19 - 3 = 36. The converted text is
  // measured because the accented letter and the quotes take two bytes each in UTF-8.
  const int glyph_column = 20 + static_cast<int>(Cp437(text).size()) - 3;
  text += ", code de balayage " + Hex2(scan);
  text += extended ? ", touche étendue " + Hex2(code) : ", touche ordinaire";
  Write(text, kKeyRow, 20, kValueAttribute);
  // The byte is already in code page 437; sent through Write, a value such as 82h would be decoded
  // as broken UTF-8.
  if (ch >= 0x20) WriteRepeated(ch, kKeyRow, glyph_column, 0x1F, 1);  // the character itself
}

void ShowMouse() {
  WriteRepeated(' ', kMouseRow, 1, kCardAttribute, 80);
  Write("Souris :", kMouseRow, 2, kTitleAttribute);
  if (!vars().MousePresent) {
    Write("absente", kMouseRow, 20, kValueAttribute);
    return;
  }
  char text[96];
  // The dashes are as long as the words they replace, so the right button's text does not shift
  // when the left one changes.
  std::snprintf(text, sizeof text, "colonne %2u, ligne %2u, boutons : %s %s", vars().PointerColumn,
                vars().PointerRow, vars().LeftButton ? "gauche" : "------",
                vars().RightButton ? "droit" : "-----");
  Write(text, kMouseRow, 20, kValueAttribute);
}

void DrawCard() {
  ClearScreen(kCardAttribute);
  WriteRepeated(' ', 1, 1, kBarAttribute, 80);
  Write("Mire du PC émulé : caractères, couleurs, cadres, clavier et souris", 1, 3, kBarAttribute);
  DrawCodePage();
  DrawAttributes();
  DrawFrameStyles();
  Write("Tapez des touches : codes ci-dessous.", 18, 39, kCardAttribute);
  Write("Dernière touche :", kKeyRow, 2, kTitleAttribute);
  Write("aucune", kKeyRow, 20, kValueAttribute);
  ShowMouse();
  Write("Saisie :", kFieldRow, 2, kTitleAttribute);
  WriteRepeated(' ', kFieldRow, kFieldColumn, kBarAttribute, kFieldWidth);
  Write("Tab ou clic : entrer dans la zone de saisie, Entrée ou Échap : en sortir", 24, 2,
        kCardAttribute);
  WriteRepeated(' ', 25, 1, kBarAttribute, 80);
  Write("Échap : fin de la mire", 25, 3, kBarAttribute);
}

// Lends the keyboard to the field with just the editing keys enabled, then puts key states and
// pointer visibility back. The buffer is both starting text and result, and it belongs to Run, so
// an entry outlives the call. Taking the array by reference keeps sizeof at 41 instead of a
// pointer's size.
void EditTheField(char (&text)[kFieldWidth + 1]) {
  const bool pointer_was_visible = PointerVisible();
  SetPointerVisible(false);
  SaveKeyStates();
  DisableAllKeys();
  for (const char* key : {"HOME", "FIN", "GAUCHE", "DROIT", "DEL", "BKS"}) EnableKey(key);
  int index = 1;
  uint16_t exit_key = 0;
  EditField(1, 1, kFieldWidth, kFieldRow, kFieldColumn, kBarAttribute, {text, sizeof text}, "a",
            text, index, exit_key);
  RestoreKeyStates();
  // Blanks columns 53 to 80, so nothing of an earlier exit message remains.
  WriteRepeated(' ', kFieldRow, kFieldColumn + kFieldWidth + 1, kCardAttribute, 28);
  Write("fin par " + Hex2(exit_key), kFieldRow, kFieldColumn + kFieldWidth + 2, kValueAttribute);
  SetPointerVisible(pointer_was_visible);
}

int Run() {
  pc::boot();
  StartModules();
  FlushKeyboard();
  InstallHandlers();
  BreakCheckOff();
  SetKeyReader(RecordingKeyReader);
  const uint16_t start_mode = GetVideoMode();
  // Mode 7, the monochrome text mode, is kept; from any other mode the card switches to 80-column
  // colour text.
  if (start_mode != 7) SetVideoMode(3);
  ResetMouse();
  if (vars().MousePresent) {
    // The mouse driver counts 8 units per text cell, so 640 by 200 units span 80 columns by 25
    // rows.
    SetHorizontalRange(0, 639);
    SetVerticalRange(0, 199);
    // The AND mask FFFFh keeps the cell and the XOR mask 7000h flips its three background bits, so
    // a cell in 17h shows as 67h under the pointer.
    SetTextPointer(0, 0xFFFF, 0x7000);
  }
  DrawCard();
  SetPointerVisible(true);

  char field_text[kFieldWidth + 1] = "";
  uint16_t shown_column = 0, shown_row = 0;
  bool shown_left = false, shown_right = false;
  for (;;) {
    if (vars().MousePresent) {
      vars().LeftButton = false;
      vars().RightButton = false;
      GetMouseState(vars().LeftButton, vars().RightButton, vars().PointerX, vars().PointerY);
      UpdatePointerCell();
      // Redraws the mouse row only on a change, as this loop runs without a pause.
      if (vars().PointerColumn != shown_column || vars().PointerRow != shown_row ||
          vars().LeftButton != shown_left || vars().RightButton != shown_right) {
        ShowMouse();
        shown_column = vars().PointerColumn;
        shown_row = vars().PointerRow;
        shown_left = vars().LeftButton;
        shown_right = vars().RightButton;
      }
      if (vars().LeftButton && vars().PointerRow == kFieldRow &&
          vars().PointerColumn >= kFieldColumn &&
          vars().PointerColumn < kFieldColumn + kFieldWidth) {
        // The click that opened the field must be over before editing begins.
        WaitButtonsReleased();
        EditTheField(field_text);
        continue;
      }
    }
    // RecordingKeyReader blocks until a key comes, so it is entered only when one is waiting;
    // otherwise the mouse would stop being followed.
    if (!KeyPressed()) continue;
    uint16_t code = 0;
    const bool extended = ReadKey(code);
    ShowKey(extended, code);
    // The extended test matters because an extended key's code is a scan code, which may equal 1Bh
    // or 09h. The key is shown before the loop ends.
    if (!extended && code == 0x1B) break;
    if (!extended && code == 0x09) EditTheField(field_text);
  }

  SetPointerVisible(false);
  // Mode 3 is already in place and mode 7 was never left, so only other starting modes need
  // setting again.
  if (start_mode != 7 && start_mode != 3) SetVideoMode(start_mode);
  SetCursor(1, 25);
  SetCursorShape(0, 0);
  RestoreHandlers();
  FlushKeyboard();
  return 0;
}

}  // namespace
}  // namespace volumina

int main() { pc::machine().terminate(volumina::Run()); }
