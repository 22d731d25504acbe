// What a PC keyboard's BIOS puts in the type-ahead buffer for each key and shift state:
// (scan code, character code) pairs, character 0 for extended keys (function keys, cursor keys,
// Alt combinations). One table serves the events file and the terminal's key decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

struct BiosKey {
  uint8_t scan = 0;
  uint8_t ch = 0;
  uint16_t word() const { return static_cast<uint16_t>(scan << 8 | ch); }
  bool operator==(const BiosKey&) const = default;
};

// clang-format off
enum class NamedKey : uint8_t {
  Enter, Esc, Tab, Backspace, Space,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// A named key with modifiers, or nothing for a combination the BIOS does not report.
std::optional<BiosKey> bios_key(NamedKey key, Modifiers mods);
// A character key (code page 437) with modifiers. Shift is implied by the character itself
// ("A" is Shift-a); characters off the US layout get scan code 0.
std::optional<BiosKey> bios_key_for_char(uint8_t ch, Modifiers mods);

// "a", "O", "Enter", "BackTab", "Ctrl-PgDn", "Alt-F1", "Shift-Tab", "Alt-x" ... as in events files.
std::optional<BiosKey> parse_key_name(std::string_view spec);

}  // namespace pc
