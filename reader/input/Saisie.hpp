// Saisie: the one-line field editor and the table of the 22 named keys it may honour.
//
// Key names: "F1".."F9", "F0" (F10), "F11", "F12", "HOME", "FIN" (End), "PGUP", "PGDW" (PgDn),
// "HAUT" (Up), "BAS" (Down), "GAUCHE" (Left), "DROIT" (Right), "BKS" (Backspace), "DEL".
// All are disabled at start; callers bracket their use with SaveKeyStates/RestoreKeyStates.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace volumina {

// The widest field the edit buffer holds.
constexpr int kMaxFieldWidth = 83;

// Resets the module's state: every key disabled, the backup too, insert mode on.
void StartSaisie();

void DisableAllKeys();
// Enables the key whose name starts where *name* first occurs in the key-name table; an
// occurrence elsewhere, or none, changes nothing ("DE" enables Del, "E" nothing, "F1" only F1).
void EnableKey(std::string_view name);
void SaveKeyStates();
void RestoreKeyStates();

// Whether the editor is in insert mode (true) or overwrite mode; each entry starts in insert.
bool InsertMode();

// Edits one line of *width* cells (at most kMaxFieldWidth) at (row, column) in *attribute*,
// starting from *initial*, and stores the final text into *result* (cut to its size,
// NUL-terminated when shorter). *initial* and *result* may be the same array.
//
// *mode* gives the accepted characters: "A" (20h-FFh, a-z upper-cased), "a" (20h-FFh),
// "H"/"h" (blank and hex digits, "H" upper-cases), "N"/"n" ("+-." and digits), "O"/"o"
// ("NOno"); any other mode accepts none. Enter and Esc always work; Backspace when "BKS" is
// enabled, in every mode but "O"/"o".
//
// For multi-field forms: *field_index* starts at *first_field*; on return it is the start
// + 1 after Enter, Down or End on a full field; the start - 1 after Up; 1 after PgUp;
// *field_count* after PgDn; the start after an enabled function key or an Alt-letter;
// *field_count* + 1 after Esc (which also gives *initial* back). *exit_key* is 0Dh after
// Enter, 1Bh after Esc, the scan code after a function key or an Alt-letter, else 0.
void EditField(int field_count, int first_field, int width, int row, int column, uint8_t attribute,
               std::string_view initial, std::string_view mode, std::span<char> result,
               int& field_index, uint16_t& exit_key);

}  // namespace volumina
