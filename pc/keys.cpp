/*
 * Translates keys into the scan code and character pairs that a PC's BIOS reports. bios_key
 * handles named keys, bios_key_for_char finds characters in the US layout table, and
 * parse_key_name reads a written key such as Ctrl-F3 and passes it to one of those two. An empty
 * result means that the combination or name gives no key.
 */
#include "pc/keys.hpp"

#include <array>
#include <cctype>
#include <string>

namespace pc {
namespace {

// Scan codes of the US layout's character keys, by unshifted and shifted character.
struct CharKey {
  char plain, shifted;
  uint8_t scan;
};
// clang-format off
constexpr std::array<CharKey, 47> kCharKeys = {{
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
}};
// clang-format on

// Extended keys: scan codes plain, with Shift, Ctrl and Alt (0 = not reported).
struct ExtKey {
  uint8_t plain, shift, ctrl, alt;
};
// Rows must stay in the order of NamedKey from Up to Del, because bios_key indexes them by
// distance from Up.
constexpr ExtKey kCursorKeys[] = {
    /* Up */ {0x48, 0x48, 0x8D, 0x98},   /* Down */ {0x50, 0x50, 0x91, 0xA0},
    /* Left */ {0x4B, 0x4B, 0x73, 0x9B}, /* Right */ {0x4D, 0x4D, 0x74, 0x9D},
    /* Home */ {0x47, 0x47, 0x77, 0x97}, /* End */ {0x4F, 0x4F, 0x75, 0x9F},
    /* PgUp */ {0x49, 0x49, 0x84, 0x99}, /* PgDn */ {0x51, 0x51, 0x76, 0xA1},
    /* Ins */ {0x52, 0x52, 0x92, 0xA2},  /* Del */ {0x53, 0x53, 0x93, 0xA3},
};

// Finds the key that types c, either plain or shifted. *shifted is written only when a key is
// found.
const CharKey* find_char(char c, bool* shifted) {
  for (const auto& k : kCharKeys) {
    if (k.plain == c) {
      *shifted = false;
      return &k;
    }
    if (k.shifted == c) {
      *shifted = true;
      return &k;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<BiosKey> bios_key(NamedKey key, Modifiers m) {
  // When several modifiers are held, Alt wins over Ctrl and Ctrl over Shift, so Ctrl+Alt+F1 gives
  // Alt's 0x68.
  const auto pick = [&](uint8_t plain, uint8_t shift, uint8_t ctrl, uint8_t alt) -> uint8_t {
    if (m.alt) return alt;
    if (m.ctrl) return ctrl;
    if (m.shift) return shift;
    return plain;
  };
  switch (key) {
    case NamedKey::Enter:
      if (m.alt) return BiosKey{0xA6, 0};
      return BiosKey{0x1C, static_cast<uint8_t>(m.ctrl ? 0x0A : 0x0D)};
    case NamedKey::Esc:
      if (m.alt) return BiosKey{0x01, 0};
      return BiosKey{0x01, 0x1B};
    case NamedKey::Tab:
      if (m.alt) return BiosKey{0xA5, 0};
      if (m.ctrl) return BiosKey{0x94, 0};
      if (m.shift) return BiosKey{0x0F, 0};
      return BiosKey{0x0F, 0x09};
    case NamedKey::Backspace:
      if (m.alt) return BiosKey{0x0E, 0};
      return BiosKey{0x0E, static_cast<uint8_t>(m.ctrl ? 0x7F : 0x08)};
    case NamedKey::Space:
      // Space gives the same pair whatever the modifiers are.
      return BiosKey{0x39, 0x20};
    case NamedKey::F11:
    case NamedKey::F12: {
      const uint8_t i = key == NamedKey::F11 ? 0 : 1;
      // F11 and F12 have codes apart from the F1 to F10 runs; Shift+F12 is 0x87 + 1 = 0x88.
      return BiosKey{static_cast<uint8_t>(pick(0x85, 0x87, 0x89, 0x8B) + i), 0};
    }
    default:
      break;
  }
  // Relies on F1 to F10 being consecutive in NamedKey. Ctrl+F3 gives 0x5E + 2 = 0x60.
  if (key >= NamedKey::F1 && key <= NamedKey::F10) {
    const uint8_t i = static_cast<uint8_t>(static_cast<int>(key) - static_cast<int>(NamedKey::F1));
    return BiosKey{static_cast<uint8_t>(pick(0x3B, 0x54, 0x5E, 0x68) + i), 0};
  }
  // Only the cursor keys may get this far. A new NamedKey needs its own case above or a row in the
  // table, or the index leaves the array.
  const ExtKey& e = kCursorKeys[static_cast<int>(key) - static_cast<int>(NamedKey::Up)];
  const uint8_t scan = pick(e.plain, e.shift, e.ctrl, e.alt);
  if (scan == 0) return std::nullopt;
  return BiosKey{scan, 0};
}

// Works from the key that carries the character, so Ctrl with '^' and Ctrl with '6' give the same
// result.
std::optional<BiosKey> bios_key_for_char(uint8_t ch, Modifiers m) {
  if (ch == ' ') return bios_key(NamedKey::Space, m);
  bool shifted = false;
  const CharKey* k = ch < 0x80 ? find_char(static_cast<char>(ch), &shifted) : nullptr;
  if (k == nullptr) {
    if (m.alt || m.ctrl) return std::nullopt;
    // A character on no US key still gets through, with scan code 0: 0x82 becomes {0, 0x82}.
    return BiosKey{0, ch};
  }
  const bool letter = std::isalpha(static_cast<unsigned char>(k->plain)) != 0;
  if (m.alt) {
    if (letter) return BiosKey{k->scan, 0};
    // The digit row has Alt codes of its own, 0x78 for '1' up to 0x83 for '='.
    if (k->scan >= 0x02 && k->scan <= 0x0D) return BiosKey{static_cast<uint8_t>(k->scan + 0x76), 0};
    return BiosKey{k->scan, 0};
  }
  if (m.ctrl) {
    // Ctrl with a letter gives its place in the alphabet: Ctrl+C is scan code 0x2E with character
    // 3.
    if (letter) return BiosKey{k->scan, static_cast<uint8_t>(std::tolower(k->plain) - 'a' + 1)};
    // clang-format off
    switch (k->plain) {
      case '[': return BiosKey{k->scan, 0x1B};
      case '\\': return BiosKey{k->scan, 0x1C};
      case ']': return BiosKey{k->scan, 0x1D};
      case '6': return BiosKey{k->scan, 0x1E};
      case '-': return BiosKey{k->scan, 0x1F};
      // The character is 0 here, yet this is a real key; the scan code tells it apart.
      case '2': return BiosKey{0x03, 0x00};
      default: return std::nullopt;
    }
    // clang-format on
  }
  // Applies Shift to a character given unshifted, so Shift-a gives 'A'. One that is already
  // shifted stays as it is.
  if (m.shift && !shifted) return BiosKey{k->scan, static_cast<uint8_t>(k->shifted)};
  return BiosKey{k->scan, ch};
}

std::optional<BiosKey> parse_key_name(std::string_view spec) {
  // Strips modifier prefixes in any order. Each size test demands at least one character after the
  // prefix, so Ctrl-- leaves "-" as the key.
  Modifiers m;
  for (;;) {
    if (spec.size() > 6 && spec.substr(0, 6) == "Shift-") {
      m.shift = true;
      spec.remove_prefix(6);
    } else if (spec.size() > 5 && spec.substr(0, 5) == "Ctrl-") {
      m.ctrl = true;
      spec.remove_prefix(5);
    } else if (spec.size() > 4 && spec.substr(0, 4) == "Alt-") {
      m.alt = true;
      spec.remove_prefix(4);
    } else {
      break;
    }
  }
  // Single characters go first, as no name in the table is that short.
  if (spec.size() == 1) return bios_key_for_char(static_cast<uint8_t>(spec[0]), m);
  // clang-format off
  static constexpr std::pair<std::string_view, NamedKey> kNames[] = {
      {"Enter", NamedKey::Enter}, {"Esc", NamedKey::Esc},     {"Tab", NamedKey::Tab},
      {"Backspace", NamedKey::Backspace}, {"Space", NamedKey::Space}, {"Up", NamedKey::Up},
      {"Down", NamedKey::Down},   {"Left", NamedKey::Left},   {"Right", NamedKey::Right},
      {"Home", NamedKey::Home},   {"End", NamedKey::End},     {"PgUp", NamedKey::PgUp},
      {"PgDn", NamedKey::PgDn},   {"Ins", NamedKey::Ins},     {"Del", NamedKey::Del},
      {"F1", NamedKey::F1},       {"F2", NamedKey::F2},       {"F3", NamedKey::F3},
      {"F4", NamedKey::F4},       {"F5", NamedKey::F5},       {"F6", NamedKey::F6},
      {"F7", NamedKey::F7},       {"F8", NamedKey::F8},       {"F9", NamedKey::F9},
      {"F10", NamedKey::F10},     {"F11", NamedKey::F11},     {"F12", NamedKey::F12},
  };
  // clang-format on
  if (spec == "BackTab") {
    // BackTab is Shift-Tab, but an Alt or Ctrl prefix still takes precedence over the Shift set
    // here.
    m.shift = true;
    return bios_key(NamedKey::Tab, m);
  }
  for (const auto& [name, key] : kNames) {
    if (spec == name) return bios_key(key, m);
  }
  // Names match exactly, including case; an empty or unknown one ends here.
  return std::nullopt;
}

}  // namespace pc
