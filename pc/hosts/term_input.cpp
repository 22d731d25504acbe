/*
 * Turns raw terminal bytes into keys and mouse states, one at a time. feed appends to buffer_, and
 * next runs parse on its front, with parse_csi taking over after ESC [ or ESC O. A parse that is
 * done or skipped consumes the bytes counted in used, while an incomplete one leaves them for a
 * later feed. Once kEscTimeoutNs have passed since the last feed, parse is told that nothing more
 * is coming and settles what is there. buttons_ carries the held mouse buttons from one report to
 * the next.
 */
#include "pc/hosts/term_input.hpp"

#include <string_view>
#include <vector>

#include "pc/cp437.hpp"

namespace pc {
namespace {

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
Modifiers modifiers_from(int param) {
  Modifiers m;
  if (param >= 2) {
    // The parameter is one more than the bits: 5 gives 4, Ctrl alone, and 4 gives 3, Shift with
    // Alt. A parameter of 0 (none was sent) or 1 leaves all three off.
    const int bits = param - 1;
    m.shift = (bits & 1) != 0;
    m.alt = (bits & 2) != 0;
    m.ctrl = (bits & 4) != 0;
  }
  return m;
}

// Home and End have two codes each because terminals differ. Gaps in the numbering, such as 16 and
// 22, give nullopt, and the caller then skips the sequence.
std::optional<NamedKey> tilde_key(int code) {
  // clang-format off
  switch (code) {
    case 1:
    case 7:
      return NamedKey::Home;
    case 2:
      return NamedKey::Ins;
    case 3:
      return NamedKey::Del;
    case 4:
    case 8:
      return NamedKey::End;
    case 5:
      return NamedKey::PgUp;
    case 6:
      return NamedKey::PgDn;
    case 11:
      return NamedKey::F1;
    case 12:
      return NamedKey::F2;
    case 13:
      return NamedKey::F3;
    case 14:
      return NamedKey::F4;
    case 15:
      return NamedKey::F5;
    case 17:
      return NamedKey::F6;
    case 18:
      return NamedKey::F7;
    case 19:
      return NamedKey::F8;
    case 20:
      return NamedKey::F9;
    case 21:
      return NamedKey::F10;
    case 23:
      return NamedKey::F11;
    case 24:
      return NamedKey::F12;
    default:
      return std::nullopt;
  }
  // clang-format on
}

// Serves ESC [ and ESC O alike: ESC O P and ESC [ P are both F1.
std::optional<NamedKey> letter_key(char final) {
  // clang-format off
  switch (final) {
    case 'A':
      return NamedKey::Up;
    case 'B':
      return NamedKey::Down;
    case 'C':
      return NamedKey::Right;
    case 'D':
      return NamedKey::Left;
    case 'H':
      return NamedKey::Home;
    case 'F':
      return NamedKey::End;
    case 'P':
      return NamedKey::F1;
    case 'Q':
      return NamedKey::F2;
    case 'R':
      return NamedKey::F3;
    case 'S':
      return NamedKey::F4;
    default:
      return std::nullopt;
  }
  // clang-format on
}

// A parameter's digits: saturated, as no key or mouse report needs numbers this large (a pasted
// run of digits must not overflow).
constexpr int kMaxParam = 9999;
// The limit is tested before multiplying, so param stays within 9999: 999 followed by 9 gives
// 9999, while 1000 is already above (9999 - d) / 10 = 999 and saturates.
void add_digit(int& param, char digit) {
  const int d = digit - '0';
  param = param > (kMaxParam - d) / 10 ? kMaxParam : param * 10 + d;
}

// An empty key stays empty: parse still reports done with its bytes used, and next goes on to the
// following input instead of returning.
std::optional<TermInput> key_input(std::optional<BiosKey> key) {
  if (!key) return std::nullopt;
  TermInput in;
  in.key = *key;
  return in;
}

}  // namespace

// A null term gives false. Only the start is compared, so rxvt-unicode matches too.
bool TermInputDecoder::esc_prefix_is_alt_for(const char* term) {
  return term != nullptr && std::string_view(term).starts_with("rxvt");
}

void TermInputDecoder::feed(const char* bytes, size_t count, uint64_t now_ns) {
  // Where two Esc bytes meet at the border of two reads, the end of the first is kept as a
  // position in the whole stream: with consumed_ at 10 and one Esc in buffer_, 11 is stored. Such
  // a position stays right while next erases bytes from the front.
  if (count > 0 && bytes[0] == 0x1B && !buffer_.empty() && buffer_.back() == 0x1B)
    lone_esc_ends_.push_back(consumed_ + buffer_.size());
  buffer_.append(bytes, count);
  last_feed_ns_ = now_ns;
}

std::optional<TermInput> TermInputDecoder::next(uint64_t now_ns) {
  while (!buffer_.empty()) {
    // now_ns must not lie before the last feed's time: the unsigned subtraction would wrap to a
    // huge wait and make a partial sequence final at once.
    const bool final = now_ns - last_feed_ns_ >= kEscTimeoutNs;
    std::optional<TermInput> out;
    size_t used = 0;
    const Parse p = parse(&out, &used, final);
    if (p == Parse::incomplete) return std::nullopt;
    buffer_.erase(0, used);
    consumed_ += used;
    // parse looks at the front entry only, so positions already passed have to go before the next
    // round.
    while (!lone_esc_ends_.empty() && lone_esc_ends_.front() <= consumed_)
      lone_esc_ends_.pop_front();
    if (out) return out;
  }
  return std::nullopt;
}

TermInputDecoder::Parse TermInputDecoder::parse_csi(size_t start, bool alt,
                                                    std::optional<TermInput>* out, size_t* used) {
  // start indexes the byte after "ESC [" (or "ESC O").
  const std::string& b = buffer_;
  // Every return of done or skip below sets *used first, counted from the start of buffer_ and not
  // from start. An incomplete return leaves buttons_ untouched, so the same bytes can be parsed
  // again from the beginning.
  size_t i = start;
  if (i < b.size() && b[i] == '<') {  // SGR mouse: ESC [ < b ; x ; y (M|m)
    std::vector<int> params{0};
    for (++i; i < b.size(); ++i) {
      const char c = b[i];
      if (c >= '0' && c <= '9') {
        add_digit(params.back(), c);
      } else if (c == ';') {
        params.push_back(0);
      } else if (c == 'M' || c == 'm') {
        *used = i + 1;
        if (params.size() != 3) return Parse::skip;
        const int code = params[0];
        if (code & 64) return Parse::skip;  // wheel
        const int button = code & 3;
        // The report numbers the buttons left 0, middle 1, right 2, while TermInput keeps right in
        // bit 1 and middle in bit 2; hence 1, 4, 2.
        static constexpr uint8_t kBit[3] = {1, 4, 2};
        // Bit 32 marks motion: the held buttons stay as they were, but the new position is still
        // reported.
        if (button < 3 && !(code & 32)) {
          if (c == 'M')
            buttons_ |= kBit[button];
          else
            buttons_ &= static_cast<uint8_t>(~kBit[button]);
        } else if (button == 3 && c == 'm') {
          buttons_ = 0;
        }
        TermInput in;
        in.kind = TermInput::Kind::mouse;
        // Reports count cells from 1: ESC [ < 2 ; 10 ; 5 M adds the right button's bit, 2, at
        // column 9, row 4.
        in.column = params[1] - 1;
        in.row = params[2] - 1;
        in.buttons = buttons_;
        *out = in;
        return Parse::done;
      } else {
        *used = i + 1;
        return Parse::skip;
      }
    }
    return Parse::incomplete;
  }
  if (i < b.size() && b[i] == 'M' && b[start - 1] == '[') {  // X10 mouse: ESC [ M b x y
    // The three bytes after M are raw values with no closing byte, so they are counted, not
    // scanned.
    if (b.size() < i + 4) return Parse::incomplete;
    const int code = static_cast<unsigned char>(b[i + 1]) - 32;
    *used = i + 4;
    if (code & 64) return Parse::skip;
    const int button = code & 3;
    static constexpr uint8_t kBit[3] = {1, 4, 2};
    // This form does not say which button was released, so code 3 clears them all.
    if (button == 3)
      buttons_ = 0;
    else if (!(code & 32))
      buttons_ |= kBit[button];
    TermInput in;
    in.kind = TermInput::Kind::mouse;
    // 32 is the report's offset and 1 its counting from one: a byte of 33 is column 0.
    in.column = static_cast<unsigned char>(b[i + 2]) - 33;
    in.row = static_cast<unsigned char>(b[i + 3]) - 33;
    in.buttons = buttons_;
    *out = in;
    return Parse::done;
  }
  if (i < b.size() && b[i] == '[' && b[start - 1] == '[') {  // Linux console F1-F5: ESC [ [ A-E
    if (b.size() < i + 2) return Parse::incomplete;
    *used = i + 2;
    const char c = b[i + 1];
    // The cast below relies on F1 to F5 being consecutive in NamedKey: C is F1 + 2, that is F3.
    if (c < 'A' || c > 'E') return Parse::skip;
    Modifiers m;
    m.alt = alt;
    *out =
        key_input(bios_key(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (c - 'A')), m));
    return Parse::done;
  }
  std::vector<int> params{0};
  for (; i < b.size(); ++i) {
    const char c = b[i];
    if (c >= '0' && c <= '9') {
      add_digit(params.back(), c);
      continue;
    }
    if (c == ';') {
      params.push_back(0);
      continue;
    }
    *used = i + 1;
    if (params.size() >= 2 && params[1] > 16) return Parse::skip;  // no such modifiers
    Modifiers m = modifiers_from(params.size() >= 2 ? params[1] : 0);
    if (c == '~') m = modifiers_from(params.size() >= 2 ? params[1] : 0);
    if (alt) m.alt = true;
    // Back-tab is its own final byte and need not carry a modifier parameter, so Shift is set
    // here.
    if (c == 'Z') {
      m.shift = true;
      *out = key_input(bios_key(NamedKey::Tab, m));
      return Parse::done;
    }
    if (c == '~') {
      const auto key = tilde_key(params[0]);
      if (!key) return Parse::skip;
      *out = key_input(bios_key(*key, m));
      return Parse::done;
    }
    if (const auto key = letter_key(c)) {
      *out = key_input(bios_key(*key, m));
      return Parse::done;
    }
    if (c >= 0x40 && c <= 0x7E) return Parse::skip;
    // The other bytes from 0x20 to 0x3F, such as ?, are passed over and the scan goes on to the
    // final byte.
    if (c < 0x20 || c > 0x3F) return Parse::skip;
  }
  return Parse::incomplete;
}

TermInputDecoder::Parse TermInputDecoder::parse(std::optional<TermInput>* out, size_t* used,
                                                bool final) {
  const std::string& b = buffer_;
  const auto c0 = static_cast<unsigned char>(b[0]);
  if (c0 == 0x1B) {
    if (b.size() == 1) {
      if (!final) return Parse::incomplete;
      *used = 1;
      *out = key_input(bios_key(NamedKey::Esc, {}));
      return Parse::done;
    }
    // The Esc at the front ends at consumed_ + 1, so equality means that this very byte closed a
    // read.
    const bool ended_a_read = !lone_esc_ends_.empty() && lone_esc_ends_.front() == consumed_ + 1;
    const bool before_sequence = b[1] == 0x1B && b.size() >= 3 && (b[2] == '[' || b[2] == 'O');
    // Only the first Esc is used up; the rest stays in buffer_ and is parsed by itself on the next
    // round.
    if (ended_a_read || (before_sequence && !esc_prefix_is_alt_)) {
      *used = 1;
      *out = key_input(bios_key(NamedKey::Esc, {}));
      return Parse::done;
    }
    size_t at = 1;
    bool alt = false;
    if (b[1] == 0x1B && b.size() >= 3 && (b[2] == '[' || b[2] == 'O')) {
      alt = true;  // Alt with a key that sends a sequence
      at = 2;
    }
    if (b[at] == '[' || b[at] == 'O') {
      if (b.size() == at + 1) {
        if (!final) return Parse::incomplete;
        // "ESC [" alone: Alt-[
        *used = at + 1;
        Modifiers m;
        m.alt = true;
        *out = key_input(bios_key_for_char(static_cast<uint8_t>(b[at]), m));
        return Parse::done;
      }
      const Parse p = parse_csi(at + 1, alt, out, used);
      // A sequence that stays cut off is dropped whole, or it would remain at the front and
      // swallow the keys that follow.
      if (p == Parse::incomplete && final) {
        *used = b.size();
        return Parse::skip;
      }
      return p;
    }
    // Alt with a character.
    std::string rest = b.substr(1);
    // pos counts from the byte after the Esc, so used adds one. Code points from 0x80 up give no
    // key with Alt, but their bytes are still used up.
    size_t pos = 0;
    const auto cp = cp437::decode_utf8(rest, pos);
    *used = 1 + pos;
    Modifiers m;
    m.alt = true;
    if (!cp) return Parse::skip;
    if (*cp == 0x1B) {
      *out = key_input(bios_key(NamedKey::Esc, m));
    } else if (*cp == 0x7F || *cp == 0x08) {
      *out = key_input(bios_key(NamedKey::Backspace, m));
    } else if (*cp == 0x0D) {
      *out = key_input(bios_key(NamedKey::Enter, m));
    } else if (*cp == 0x09) {
      *out = key_input(bios_key(NamedKey::Tab, m));
    } else if (*cp < 0x80) {
      *out = key_input(bios_key_for_char(static_cast<uint8_t>(*cp), m));
    }
    return Parse::done;
  }
  *used = 1;
  switch (c0) {
    case 0x0D:
      *out = key_input(bios_key(NamedKey::Enter, {}));
      return Parse::done;
    // A line feed, which is also Ctrl-J, is read as Ctrl-Enter and so does not reach the
    // Ctrl-letter case below.
    case 0x0A: {
      Modifiers m;
      m.ctrl = true;
      *out = key_input(bios_key(NamedKey::Enter, m));
      return Parse::done;
    }
    case 0x09:
      *out = key_input(bios_key(NamedKey::Tab, {}));
      return Parse::done;
    case 0x7F:
    case 0x08:
      *out = key_input(bios_key(NamedKey::Backspace, {}));
      return Parse::done;
    case 0x00: {
      Modifiers m;
      m.ctrl = true;
      *out = key_input(bios_key_for_char('2', m));
      return Parse::done;
    }
    default:
      break;
  }
  if (c0 < 0x20) {
    Modifiers m;
    m.ctrl = true;
    // 0x01 to 0x1A map to a to z, so 0x03 is Ctrl-C; the codes for Backspace, Tab and Enter were
    // taken by the switch.
    if (c0 <= 0x1A) {
      *out = key_input(bios_key_for_char(static_cast<uint8_t>('a' + c0 - 1), m));
    } else {
      // Indexed from 0x1B, so 0x1E gives entry 3, the key 6. Esc itself was handled above; its
      // entry keeps the others in step.
      static constexpr char kCtrlPunct[] = {'[', '\\', ']', '6', '-'};
      *out = key_input(bios_key_for_char(static_cast<uint8_t>(kCtrlPunct[c0 - 0x1B]), m));
    }
    return Parse::done;
  }
  // A UTF-8 character, taken into the code page when it holds it.
  size_t pos = 0;
  if (c0 >= 0xC0) {
    // The lead byte tells the length: 0xE2 needs 3 bytes. A character split between reads waits
    // for its rest, and is dropped at the timeout.
    const size_t need = c0 >= 0xF0 ? 4 : c0 >= 0xE0 ? 3 : 2;
    if (b.size() < need) {
      if (!final) return Parse::incomplete;
      *used = b.size();
      return Parse::skip;
    }
  }
  const auto cp = cp437::decode_utf8(b, pos);
  *used = pos;
  if (!cp) return Parse::skip;
  const auto byte = cp437::from_unicode(*cp);
  if (!byte || *byte == 0) return Parse::skip;
  *out = key_input(bios_key_for_char(*byte, {}));
  return Parse::done;
}

}  // namespace pc
