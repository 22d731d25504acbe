/*
 * Edits one line of text on screen, key by key, until a key ends the entry. EditField runs the
 * loop and decides what each key does, while a Field object holds the text and cursor cell and
 * redraws what changes. Editing and movement keys other than Ins, and the function keys, act only
 * when their entry in key_states is on, so callers enable them with EnableKey beforehand. The key
 * states and the insert mode are shared by the whole module; the text under edit lives only for
 * one EditField call.
 */
#include "reader/input/Saisie.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"

namespace volumina {
namespace {

// The named keys, in the order of the key-name table.
enum KeyIndex {
  kF1 = 0,  // F1-F10 are 0-9
  kF11 = 10,
  kF12,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kUp,
  kDown,
  kLeft,
  kRight,
  kBackspace,
  kDel,
  kKeyCount
};

constexpr std::string_view kKeyNames =
    "F1F2F3F4F5F6F7F8F9F0F11F12HOMEFINPGUPPGDWHAUTBASGAUCHEDROITBKSDEL";
// Offset of each name in kKeyNames, in KeyIndex order: entry 12 (kHome) is 26, where "HOME"
// begins. The enum, the names and these offsets must change together.
constexpr std::array<size_t, kKeyCount> kNameStarts = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20,
                                                       23, 26, 30, 33, 37, 41, 45, 48, 54, 59, 62};

std::array<bool, kKeyCount> key_states{};
std::array<bool, kKeyCount> saved_key_states{};
bool insert_mode = true;

// The function key (0-11 for F1-F12) of a scan code, in any of its four variants.
int FunctionKeyOf(uint16_t scan) {
  // Each range covers F1-F10 for one variant: plain, Shift, Ctrl, Alt. Scan code 56h falls in the
  // range from 54h and gives 2, which is F3 with Shift.
  for (const uint16_t first : {0x3B, 0x54, 0x5E, 0x68}) {
    if (scan >= first && scan < first + 10) return scan - first;
  }
  switch (scan) {
    case 0x85:
    case 0x87:
    case 0x89:
    case 0x8B:
      return kF11;
    case 0x86:
    case 0x88:
    case 0x8A:
    case 0x8C:
      return kF12;
    default:
      return -1;
  }
}

// Alt with a letter key (and the apostrophe key): leaves the field whatever the key states.
bool IsAltLetter(uint16_t scan) {
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) || scan == 0x28 ||
         (scan >= 0x2D && scan <= 0x32);
}

bool IsHexDigit(uint16_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool Accepts(char mode, uint16_t c) {
  switch (mode) {
    case 'A':
    case 'a':
      return c >= 0x20 && c <= 0xFF;
    case 'H':
    case 'h':
      return c == ' ' || IsHexDigit(c);
    case 'N':
    case 'n':
      return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
    case 'O':
    case 'o':
      return c == 'N' || c == 'O' || c == 'n' || c == 'o';
    default:
      return false;
  }
}

bool UpperCases(char mode) { return mode == 'A' || mode == 'H'; }

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// One entry in progress.
class Field {
 public:
  Field(int width, int row, int column, uint8_t attribute)
      : width_(width), row_(row), column_(column), attribute_(attribute) {}

  std::string text;
  // While the entry runs, pos stays at most length() + 1, the cell just after the text; Type
  // relies on this when it appends.
  int pos = 1;  // 1-based cell of the cursor

  int length() const { return static_cast<int>(text.size()); }

  // Writing hides the cursor, so its shape is set again each time it is placed.
  void PutCursor(int at) const {
    SetCursor(column_ + at - 1, row_);
    if (insert_mode) {
      SetCursorShape(6, 7);
    } else {
      SetCursorShape(1, 7);
    }
  }
  void PutCursor() const { PutCursor(pos); }

  void WriteText() const { WriteString(text, row_, column_, attribute_); }
  void WriteCell(int at, char c) const {
    WriteString(std::string_view(&c, 1), row_, column_ + at - 1, attribute_);
  }
  // The text from the field start and one blank over its old last cell.
  void WriteTextAndBlank() const {
    WriteText();
    WriteCell(length() + 1, ' ');
  }

  void Type(char c) {
    // Inserting needs a character under the cursor and a cell to its right. In a field of 4
    // holding "ABCD" with the cursor on cell 2, X gives "AXBC" and the cursor moves to cell 3.
    if (insert_mode && pos <= length() && pos < width_) {
      text.insert(static_cast<size_t>(pos - 1), 1, c);
      if (length() > width_) text.resize(static_cast<size_t>(width_));  // the last one falls off
      WriteText();
      ++pos;
    } else {
      if (pos > length()) {
        text.push_back(c);
      } else {
        // Overwrite keeps the characters after the cursor, as the screen shows them.
        text[static_cast<size_t>(pos - 1)] = c;
        if (pos == width_) text.resize(static_cast<size_t>(pos));
      }
      WriteCell(pos, c);
      // On the last cell the cursor stays, so typing there replaces the same character again;
      // moving on would make pos exceed the width, which ends the entry.
      if (pos < width_) ++pos;
    }
    PutCursor();
  }

  void Backspace() {
    if (pos == 1) return;
    // Three cases, shown with "ABC": from cell 4, C goes and the cursor moves to cell 3; on cell
    // 3, C itself goes and the cursor stays; on cell 2, A goes, "BC" is redrawn and the cursor
    // moves to cell 1.
    if (pos > length()) {
      --pos;
      text.resize(static_cast<size_t>(pos - 1));
      WriteCell(pos, ' ');
    } else if (pos == length()) {
      text.pop_back();
      WriteCell(pos, ' ');
    } else {
      text.erase(static_cast<size_t>(pos - 2), 1);
      WriteTextAndBlank();
      --pos;
    }
    PutCursor();
  }

  void Delete() {
    if (pos > length()) return;
    text.erase(static_cast<size_t>(pos - 1), 1);
    WriteTextAndBlank();
    PutCursor();
  }

 private:
  int width_, row_, column_;
  uint8_t attribute_;
};

}  // namespace

void StartSaisie() {
  key_states.fill(false);
  saved_key_states.fill(false);
  insert_mode = true;
}

void DisableAllKeys() { key_states.fill(false); }

void EnableKey(std::string_view name) {
  name = UpToNul(name);
  if (name.empty()) return;
  // A name that is not found gives npos, which equals no offset in kNameStarts, so the search
  // below fails and no key is enabled.
  const size_t at = kKeyNames.find(name);
  const auto* start = std::find(kNameStarts.begin(), kNameStarts.end(), at);
  if (start != kNameStarts.end())
    key_states[static_cast<size_t>(start - kNameStarts.begin())] = true;
}

// There is one backup only: a second save before the restore replaces the first.
void SaveKeyStates() { saved_key_states = key_states; }

void RestoreKeyStates() { key_states = saved_key_states; }

bool InsertMode() { return insert_mode; }

void EditField(int field_count, int first_field, int width, int row, int column, uint8_t attribute,
               std::string_view initial, std::string_view mode, std::span<char> result,
               int& field_index, uint16_t& exit_key) {
  width = std::clamp(width, 0, kMaxFieldWidth);
  const std::string initial_text(UpToNul(initial));  // result may be the same array
  mode = UpToNul(mode);
  // Only a mode of exactly one character counts; an empty or longer one becomes NUL, for which
  // Accepts refuses every character.
  const char field_mode = mode.size() == 1 ? mode[0] : '\0';
  const bool backspace_allowed = field_mode != 'O' && field_mode != 'o';

  insert_mode = true;
  SetCursorShape(6, 7);
  field_index = first_field;
  exit_key = 0;
  Field field(width, row, column, attribute);
  WriteRepeated(' ', row, column, attribute, width);
  field.PutCursor(1);
  if (!initial_text.empty()) {
    field.text = initial_text;
    field.WriteText();
  }
  // A full field starts with the cursor on its last cell, since width + 1 would end the loop at
  // once. With a width of 5, "AB" starts at cell 3 and "ABCDE" at cell 5.
  field.pos = field.length() == width ? field.length() : field.length() + 1;
  field.PutCursor();

  // Moving pos past the width is the signal that stops the loop; the rest of the current branch
  // still runs.
  const auto end_entry = [&] { field.pos = width + 1; };
  while (field.pos <= width) {
    uint16_t code = 0;
    if (ReadKey(code)) {
      const int function_key = FunctionKeyOf(code);
      if (function_key >= 0) {
        if (key_states[static_cast<size_t>(function_key)]) {
          exit_key = code;
          // The branches that end the entry set field_index one below the value to return, because
          // the increment after the loop applies to them all. From field 3, a function key goes to
          // 2 and returns 3; Up goes to 1 and returns 2.
          --field_index;
          end_entry();
        }
      } else if (IsAltLetter(code)) {
        exit_key = code;
        --field_index;
        end_entry();
      } else if (code == kScanHome) {
        if (key_states[kHome]) {
          field.pos = 1;
          field.PutCursor();
        }
      } else if (code == kScanEnd) {
        if (key_states[kEnd]) {
          field.pos = field.length() + 1;
          // In a full field there is no free cell after the text, so End leaves the field as Down
          // does, with exit_key still 0.
          if (field.length() == width) {
            end_entry();
          } else {
            field.PutCursor();
          }
        }
      } else if (code == kScanPgUp) {
        if (key_states[kPgUp] && field_index > 1) {
          field_index = 0;
          end_entry();
        }
      } else if (code == kScanPgDn) {
        if (key_states[kPgDn] && field_index < field_count) {
          field_index = field_count - 1;
          end_entry();
        }
      } else if (code == kScanUp) {
        if (key_states[kUp] && field_index > 1) {
          field_index -= 2;
          end_entry();
        }
      } else if (code == kScanDown) {
        if (key_states[kDown] && field_index < field_count) end_entry();
      } else if (code == kScanLeft) {
        if (key_states[kLeft] && field.pos > 1) {
          --field.pos;
          field.PutCursor();
        }
      } else if (code == kScanRight) {
        // Stops at the first cell after the text, so no gap can open between the text and the next
        // typed character.
        if (key_states[kRight] && field.pos < width && field.pos <= field.length()) {
          ++field.pos;
          field.PutCursor();
        }
      } else if (code == kScanIns) {
        // Needs no enabled key state. The new mode holds until the next toggle or the next
        // EditField, and PutCursor shows it through the cursor's shape.
        insert_mode = !insert_mode;
        field.PutCursor();
      } else if (code == kScanDel) {
        if (key_states[kDel]) field.Delete();
      }
      // Scan codes must not reach the character tests below: 3Bh is F1 here but a semicolon there.
      continue;
    }
    if (code == 0x08) {
      if (backspace_allowed && key_states[kBackspace]) field.Backspace();
    } else if (code == 0x0D) {
      exit_key = 0x0D;
      end_entry();
    } else if (code == 0x1B) {
      field.text = initial_text;
      // The final increment makes this field_count + 1, a value beyond the last field.
      field_index = field_count;
      exit_key = 0x1B;
      end_entry();
    } else if (Accepts(field_mode, code)) {
      // The cast loses nothing, as Accepts lets no code above FFh through. Upper-casing comes
      // after the test, so in mode "H" an f is accepted and stored as F.
      uint8_t c = static_cast<uint8_t>(code);
      if (UpperCases(field_mode) && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 0x20);
      field.Type(static_cast<char>(c));
    }
  }

  field.PutCursor(1);
  if (!field.text.empty()) field.WriteText();
  const size_t kept = std::min(field.text.size(), result.size());
  std::copy_n(field.text.begin(), kept, result.begin());
  // Text that fills the array exactly gets no NUL: 8 characters in an array of 8 end at its size,
  // so readers must stop there too.
  if (kept < result.size()) result[kept] = '\0';
  ++field_index;
  HideCursor();
}

}  // namespace volumina
