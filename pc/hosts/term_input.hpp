// Decodes what a terminal sends (xterm and Linux console sequences, UTF-8, SGR and X10 mouse
// reports) into BIOS keys and mouse states.
//
// Keys terminals cannot deliver: Ctrl and Alt with the keypad's grey keys on some terminals,
// Ctrl-Break, Shift with letters held together with Ctrl (the BIOS reports them as Ctrl-letter,
// and so do we), and F11/F12 with modifiers on terminals that send no modifier parameter.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "pc/keys.hpp"

namespace pc {

struct TermInput {
  enum class Kind { key, mouse } kind = Kind::key;
  BiosKey key;
  int column = 0, row = 0;  // mouse: 0-based cell
  uint8_t buttons = 0;      // mouse: bit 0 left, 1 right, 2 middle
};

// An Esc before a sequence: terminals of the xterm family give a key's modifiers as a parameter
// (Alt-F8 is ESC [ 19 ; 3 ~), so there ESC ESC [ 19 ~ is the Esc key and then F8; others (rxvt)
// send Alt as an Esc in front. Timing tells them apart too: a terminal writes one key's bytes at
// once, so an Esc that ends one read, followed by a read that starts a sequence, is a key.
class TermInputDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
  static constexpr uint64_t kEscTimeoutNs = 25'000'000;

  explicit TermInputDecoder(bool esc_prefix_is_alt = true)
      : esc_prefix_is_alt_(esc_prefix_is_alt) {}
  // Whether a terminal of this TERM sends Alt with a key's sequence as an Esc in front.
  static bool esc_prefix_is_alt_for(const char* term);

  void feed(const char* bytes, size_t count, uint64_t now_ns);
  // The next complete input; a pending lone Esc is given once kEscTimeoutNs have passed.
  std::optional<TermInput> next(uint64_t now_ns);
  // Whether bytes wait for more (the host then wakes up again within kEscTimeoutNs).
  bool pending() const { return !buffer_.empty(); }

 private:
  enum class Parse { done, incomplete, skip };
  Parse parse(std::optional<TermInput>* out, size_t* used, bool final);
  Parse parse_csi(size_t start, bool alt, std::optional<TermInput>* out, size_t* used);

  std::string buffer_;
  uint64_t consumed_ = 0;               // bytes taken from the front of buffer_ so far
  std::deque<uint64_t> lone_esc_ends_;  // where an Esc that ended a read ends (same count)
  bool esc_prefix_is_alt_;
  uint64_t last_feed_ns_ = 0;
  uint8_t buttons_ = 0;
};

}  // namespace pc
