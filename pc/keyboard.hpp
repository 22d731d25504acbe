// The BIOS keyboard: the type-ahead buffer of (scan code, character) words and the shift states.
// Holds 15 keys like the BIOS's 16-word ring; a key typed into a full buffer is lost (the PC
// beeps).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pc/keys.hpp"

namespace pc {

class Keyboard {
 public:
  static constexpr int kCapacity = 15;

  // From the host: a key press. False when the buffer is full and the key is lost.
  bool press(BiosKey key);
  std::optional<BiosKey> peek() const;
  std::optional<BiosKey> take();
  bool empty() const { return head_ == tail_; }
  void flush() { head_ = tail_; }
  // How many keys the program has taken out of the buffer so far (flushed ones not counted).
  uint64_t taken_count() const { return taken_count_; }

  // Shift flags as BIOS function 02h gives them (bit 0 right shift, 1 left shift, 2 Ctrl, 3 Alt).
  uint8_t shift_flags() const { return shift_flags_; }
  void set_shift_flags(uint8_t flags) { shift_flags_ = flags; }

 private:
  std::array<uint16_t, kCapacity + 1> ring_{};
  int head_ = 0, tail_ = 0;
  uint8_t shift_flags_ = 0;
  uint64_t taken_count_ = 0;
};

}  // namespace pc
