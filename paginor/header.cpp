/*
 * Translates chapter settings between the key and value text of a source and the fields of a
 * chapter record. A spelling is first reduced to its canonical key; apply() then splits the value
 * into words, checks them and stores the result, while value_of() produces text for the same key.
 * The two directions must change together, because a value written by one is meant to be read back
 * by the other. Parsing errors are collected with their columns, and a rejected value leaves the
 * old setting in place.
 */
#include "paginor/header.hpp"

#include <array>
#include <cstdio>

namespace paginor::header {
namespace {

struct Alias {
  std::string_view spelling;
  std::string_view key;
};
// Spellings with and without accents lead to one key, which the comparisons in apply() and
// value_of() expect. Some keys here, such as "signature", are not chapter keys, and apply()
// refuses them.
constexpr std::array<Alias, 27> kAliases = {{
    {"type", "type"},
    {"cadre", "cadre"},
    {"style", "style"},
    {"ombre", "ombre"},
    {"attr-haut", "attr-haut"},
    {"attr-bas", "attr-bas"},
    {"attr-texte", "attr-texte"},
    {"attr-choisi", "attr-choisi"},
    {"attr-bouton", "attr-bouton"},
    {"statut", "statut"},
    {"titre", "titre"},
    {"boutons", "boutons"},
    {"délimiteurs", "délimiteurs"},
    {"delimiteurs", "délimiteurs"},
    {"impression", "impression"},
    {"fond", "fond"},
    {"fin", "fin"},
    {"cr-final", "cr-final"},
    {"octet-25", "octet-25"},
    {"octet-48", "octet-48"},
    {"même-texte", "même-texte"},
    {"meme-texte", "même-texte"},
    {"réservé", "réservé"},
    {"reserve", "réservé"},
    {"réserve", "réservé"},
    {"reservé", "réservé"},
    {"signature", "signature"},
}};

using Errors = std::vector<notation::TextError>;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The comparison is exact, so "Oui" is not recognised.
std::optional<bool> yes_no(std::string_view t) {
  if (t == "oui" || t == "yes") return true;
  if (t == "non" || t == "no") return false;
  return std::nullopt;
}

// Holds the words of one value and checks them one by one. The words are views into the value
// text, which must outlive the reader. Any failure clears ok, and apply() returns that flag at the
// end.
struct Reader {
  std::vector<Token> toks;
  Errors& errors;
  uint32_t end_column;
  bool ok = true;

  void fail(uint32_t column, std::string message) {
    ok = false;
    errors.push_back({column, std::move(message)});
  }
  // Must succeed before the methods below index the words, as they do no bounds check. The error
  // points at the first surplus word, or at the end of the value when words are missing: "1 2" for
  // one number is reported at the 2.
  bool count(size_t n, std::string_view what) {
    if (toks.size() == n) return true;
    fail(toks.size() > n ? toks[n].column : end_column,
         "expected " + std::string(what) + (toks.size() > n ? ", and nothing after it" : ""));
    return false;
  }
  std::optional<uint32_t> number(size_t i, uint32_t max) {
    const auto v = parse_number(toks[i].text);
    if (!v) {
      fail(toks[i].column,
           "\"" + std::string(toks[i].text) + "\" is not a number (write 31, 1Fh or 0x1F)");
      return std::nullopt;
    }
    if (*v > max) {
      fail(toks[i].column, std::string(toks[i].text) + " is above " + std::to_string(max));
      return std::nullopt;
    }
    return v;
  }
  // oui / non / a byte value
  std::optional<uint8_t> flag(size_t i) {
    if (const auto yn = yes_no(toks[i].text)) return *yn ? 1 : 0;
    const auto v = parse_number(toks[i].text);
    if (!v || *v > 255) {
      fail(toks[i].column, "expected oui, non or a number from 0 to 255");
      return std::nullopt;
    }
    return static_cast<uint8_t>(*v);
  }
  // A character (one source character or notation) or a 16-bit number.
  std::optional<uint16_t> character(size_t i) {
    std::string bytes;
    Errors local;
    notation::decode(toks[i].text, toks[i].column, bytes, &local, nullptr, false);
    if (local.empty() && bytes.size() == 1) return static_cast<uint8_t>(bytes[0]);
    if (const auto v = parse_number(toks[i].text); v && *v <= 0xFFFF) {
      return static_cast<uint16_t>(*v);
    }
    if (!local.empty()) {
      for (auto& e : local) errors.push_back(std::move(e));
      ok = false;
      return std::nullopt;
    }
    fail(toks[i].column, "expected one character, or its code (5Bh)");
    return std::nullopt;
  }
};

// An empty value means the error is already reported, and the field keeps its former content.
template <typename T>
void set16(std::optional<uint32_t> v, T& field) {
  if (v) field = static_cast<T>(*v);
}

std::string dec(uint32_t v) { return std::to_string(v); }

// The counterpart of flag(): a byte such as 7 is written as a number instead of being reduced to
// oui.
std::string yes_no_or_number(uint8_t v) {
  if (v == 1) return "oui";
  if (v == 0) return "non";
  return dec(v);
}

// The text form is used only if decoding it gives the same byte back and it holds no space,
// because tokens() would split it there. Otherwise the code is written, as for values above FFh:
// 1234h stays "1234h".
std::string character_value(uint16_t v) {
  if (v <= 0xFF) {
    const std::string bytes(1, static_cast<char>(v));
    const std::string text = notation::encode_value(bytes);
    // A digit alone reads as the character; anything else that reads as a number gets its code.
    std::string back;
    notation::decode(text, 1, back, nullptr, nullptr, false);
    if (back == bytes && text.find(' ') == std::string::npos) return text;
  }
  return hex(v);
}

}  // namespace

const std::vector<std::string_view>& chapter_keys() {
  static const std::vector<std::string_view> keys = {
      "type",     "cadre",      "style",       "ombre",       "attr-haut",
      "attr-bas", "attr-texte", "attr-choisi", "attr-bouton", "statut",
      "titre",    "boutons",    "délimiteurs", "impression",  "fond",
      "fin",      "cr-final",   "octet-25",    "octet-48"};
  return keys;
}

// The returned view refers to the constant table, so it stays valid after the caller's key is
// gone.
std::optional<std::string_view> canonical(std::string_view key) {
  for (const Alias& a : kAliases) {
    if (a.spelling == key) return a.key;
  }
  return std::nullopt;
}

// Expects a canonical key: "delimiteurs" without its accent gives false here and must go through
// canonical() first.
bool is_chapter_key(std::string_view k) {
  for (std::string_view c : chapter_keys()) {
    if (c == k) return true;
  }
  return false;
}

// Accepts decimal, a 0x prefix or an h suffix, but not both marks. "1Fh" leaves the digits 1F, and
// 1 x 16 + 15 = 31. A lone "h" or "0x" falls through to the decimal reading and fails there, as do
// signs and blanks.
std::optional<uint32_t> parse_number(std::string_view t) {
  if (t.empty()) return std::nullopt;
  int base = 10;
  std::string_view digits = t;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    digits = t.substr(2);
  } else if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) {
    base = 16;
    digits = t.substr(0, t.size() - 1);
  }
  // Leading zeros count towards the eight digits, so "000000031" is refused. The limit also keeps
  // the 64-bit sum from overflowing.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint64_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    v = v * base + d;
  }
  if (v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(v);
}

// Writes at least two digits, and puts a 0 in front when the first is a letter: 7 gives "07h", B0h
// gives "0B0h". The largest 16-bit value becomes "0FFFFh", well within the digit limit of
// parse_number().
std::string hex(uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X", value);
  std::string out = buf;
  if (out[0] >= 'A') out.insert(out.begin(), '0');
  return out + "h";
}

// The words are views into value and must not outlive it. Runs of blanks and tabs count as one
// separator, and a blank value gives no words. Columns come from columns_of() on the text before
// the word, not from its byte index.
std::vector<Token> tokens(std::string_view value, uint32_t value_column) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < value.size()) {
    if (is_blank(value[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < value.size() && !is_blank(value[i])) ++i;
    out.push_back({value.substr(start, i - start),
                   value_column + notation::columns_of(value.substr(0, start))});
  }
  return out;
}

// The key must be canonical. Returns false if this value caused an error, whatever the list held
// before. Settings made of several numbers are stored all together or not at all.
bool apply(std::string_view key, std::string_view value, uint32_t value_column, ChapterSettings& s,
           Errors& errors) {
  Reader r{tokens(value, value_column), errors, value_column + notation::columns_of(value)};
  ChapterRecord& rec = s.record;
  const auto one_number = [&](uint32_t max) -> std::optional<uint32_t> {
    if (!r.count(1, "one number")) return std::nullopt;
    return r.number(0, max);
  };
  const auto one_flag = [&]() -> std::optional<uint8_t> {
    if (!r.count(1, "oui or non")) return std::nullopt;
    return r.flag(0);
  };
  // A lone "non" clears all three fields, which is also the state value_of() writes as "non".
  const auto position = [&](uint16_t& row, uint16_t& column, uint16_t& attribute) {
    if (r.toks.size() == 1 && r.toks[0].text == "non") {
      row = column = attribute = 0;
      return;
    }
    if (!r.count(3, "row, column and attribute, or non")) return;
    // All three words are parsed before the test, so each bad one gets its own error instead of
    // only the first.
    const auto a = r.number(0, 0xFFFF), b = r.number(1, 0xFFFF), c = r.number(2, 0xFFFF);
    if (a && b && c) {
      row = static_cast<uint16_t>(*a);
      column = static_cast<uint16_t>(*b);
      attribute = static_cast<uint16_t>(*c);
    }
  };

  if (key == "type") {
    if (!r.count(1, "T (a page) or E (a script)")) return false;
    const std::string_view t = r.toks[0].text;
    if (t == "T" || t == "t" || t == "page") {
      rec.kind = 'T';
    } else if (t == "E" || t == "e" || t == "script") {
      // Other kinds need more than one byte of text, such as "58h" for kind 58h. A lone X is
      // refused, which catches a mistyped letter.
      rec.kind = 'E';
    } else if (const auto c = r.character(0); c && *c <= 0xFF && t.size() > 1) {
      rec.kind = static_cast<uint8_t>(*c);  // another kind, written as {XX}
    } else {
      r.fail(r.toks[0].column, "expected T (a page) or E (a script)");
    }
  } else if (key == "cadre") {
    // The word stands for 0 0 26 81. value_of() tests for the same four numbers, so both places
    // must change together.
    if (r.toks.size() == 1 && r.toks[0].text == "plein") {
      rec.frame_top = 0;
      rec.frame_left = 0;
      rec.frame_bottom = 26;
      rec.frame_right = 81;
    } else if (r.count(4, "top, left, bottom and right (or plein)")) {
      const auto t = r.number(0, 0xFFFF), l = r.number(1, 0xFFFF), b = r.number(2, 0xFFFF),
                 rt = r.number(3, 0xFFFF);
      if (t && l && b && rt) {
        rec.frame_top = static_cast<uint16_t>(*t);
        rec.frame_left = static_cast<uint16_t>(*l);
        rec.frame_bottom = static_cast<uint16_t>(*b);
        rec.frame_right = static_cast<uint16_t>(*rt);
      }
    }
  } else if (key == "style") {
    if (const auto v = one_number(255)) rec.frame_style = static_cast<uint8_t>(*v);
  } else if (key == "ombre") {
    if (const auto v = one_flag()) rec.frame_shadow = *v;
  } else if (key == "attr-haut") {
    set16(one_number(0xFFFF), rec.upper_attribute);
  } else if (key == "attr-bas") {
    set16(one_number(0xFFFF), rec.lower_attribute);
  } else if (key == "attr-texte") {
    set16(one_number(0xFFFF), rec.text_attribute);
  } else if (key == "attr-choisi") {
    set16(one_number(0xFFFF), rec.selected_attribute);
  } else if (key == "attr-bouton") {
    set16(one_number(0xFFFF), rec.button_attribute);
  } else if (key == "statut") {
    position(rec.status_row, rec.status_column, rec.status_attribute);
  } else if (key == "titre") {
    position(rec.title_row, rec.title_column, rec.title_attribute);
  } else if (key == "boutons") {
    if (r.count(2, "the opening and the closing character")) {
      const auto open = r.character(0), close = r.character(1);
      if (open && close) {
        rec.button_open = *open;
        rec.button_close = *close;
      }
    }
  } else if (key == "délimiteurs") {
    // The words are tried first, then flag() takes oui, non or a byte, so a value such as 2 is
    // kept too.
    if (r.count(1, "visibles or cachés")) {
      const std::string_view t = r.toks[0].text;
      if (t == "visibles" || t == "visible") {
        rec.show_delimiters = 1;
      } else if (t == "cachés" || t == "caches" || t == "caché" || t == "cache") {
        rec.show_delimiters = 0;
      } else if (const auto v = r.flag(0)) {
        rec.show_delimiters = *v;
      }
    }
  } else if (key == "impression") {
    if (const auto v = one_flag()) rec.print_allowed = *v;
  } else if (key == "fond") {
    if (const auto v = one_number(255)) rec.background = static_cast<uint8_t>(*v);
  } else if (key == "fin") {
    if (r.count(1, "oui or non")) {
      // The setting is a bool and not a stored byte, so numbers are refused here, unlike with the
      // other yes or no keys.
      if (const auto yn = yes_no(r.toks[0].text)) {
        s.end_line = *yn;
      } else {
        r.fail(r.toks[0].column, "expected oui or non");
      }
    }
  } else if (key == "cr-final") {
    if (r.count(1, "oui or non")) {
      if (const auto yn = yes_no(r.toks[0].text)) {
        s.final_cr = *yn;
      } else {
        r.fail(r.toks[0].column, "expected oui or non");
      }
    }
  } else if (key == "octet-25") {
    if (const auto v = one_number(255)) rec.reserved = static_cast<uint8_t>(*v);
  } else if (key == "octet-48") {
    if (const auto v = one_number(255)) rec.ignored = static_cast<uint8_t>(*v);
  } else {
    r.fail(value_column, "\"" + std::string(key) + "\" is not a chapter key");
  }
  return r.ok;
}

// Gives text that apply() can read for the same key, including unusual byte values. A key outside
// the chapter keys gives an empty string.
std::string value_of(std::string_view key, const ChapterSettings& s) {
  const ChapterRecord& r = s.record;
  // Row and column are decimal and the attribute is hexadecimal, as in "2 40 1Fh".
  const auto triple = [](uint16_t a, uint16_t b, uint16_t c) {
    return dec(a) + " " + dec(b) + " " + hex(c);
  };
  if (key == "type") {
    if (r.kind == 'T' || r.kind == 'E') return std::string(1, static_cast<char>(r.kind));
    char buf[8];
    // Kind 58h is written as "{58}", whose four characters and end mark fit the buffer.
    std::snprintf(buf, sizeof buf, "{%02X}", r.kind);
    return buf;
  }
  if (key == "cadre") {
    if (r.frame_top == 0 && r.frame_left == 0 && r.frame_bottom == 26 && r.frame_right == 81) {
      return "plein";
    }
    return dec(r.frame_top) + " " + dec(r.frame_left) + " " + dec(r.frame_bottom) + " " +
           dec(r.frame_right);
  }
  if (key == "style") return dec(r.frame_style);
  if (key == "ombre") return yes_no_or_number(r.frame_shadow);
  if (key == "attr-haut") return hex(r.upper_attribute);
  if (key == "attr-bas") return hex(r.lower_attribute);
  if (key == "attr-texte") return hex(r.text_attribute);
  if (key == "attr-choisi") return hex(r.selected_attribute);
  if (key == "attr-bouton") return hex(r.button_attribute);
  if (key == "statut") {
    // All three fields must be 0 for "non". Row 0 with column 5 is written as "0 5 00h", since
    // "non" would lose the column on the next bind.
    if (r.status_row == 0 && r.status_column == 0 && r.status_attribute == 0) return "non";
    return triple(r.status_row, r.status_column, r.status_attribute);
  }
  if (key == "titre") {
    if (r.title_row == 0 && r.title_column == 0 && r.title_attribute == 0) return "non";
    return triple(r.title_row, r.title_column, r.title_attribute);
  }
  if (key == "boutons")
    return character_value(r.button_open) + " " + character_value(r.button_close);
  if (key == "délimiteurs") {
    if (r.show_delimiters == 1) return "visibles";
    if (r.show_delimiters == 0) return "cachés";
    // Any other byte keeps its number, which apply() accepts through flag().
    return dec(r.show_delimiters);
  }
  if (key == "impression") return yes_no_or_number(r.print_allowed);
  if (key == "fond") return dec(r.background);
  if (key == "fin") return s.end_line ? "oui" : "non";
  if (key == "cr-final") return s.final_cr ? "oui" : "non";
  if (key == "octet-25") return dec(r.reserved);
  if (key == "octet-48") return dec(r.ignored);
  return {};
}

}  // namespace paginor::header
