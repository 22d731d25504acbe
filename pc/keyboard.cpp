/*
 * Keeps keys as 16-bit words in a ring, written at tail_ and read at head_.
 */
#include "pc/keyboard.hpp"

namespace pc {

bool Keyboard::press(BiosKey key) {
  const int next = (tail_ + 1) % static_cast<int>(ring_.size());
  // Equal indices mean empty, so one slot stays unused: 16 slots hold 15 keys.
  if (next == head_) return false;
  ring_[tail_] = key.word();
  tail_ = next;
  return true;
}

std::optional<BiosKey> Keyboard::peek() const {
  if (empty()) return std::nullopt;
  const uint16_t w = ring_[head_];
  return BiosKey{static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)};
}

std::optional<BiosKey> Keyboard::take() {
  auto key = peek();
  if (key) {
    head_ = (head_ + 1) % static_cast<int>(ring_.size());
    ++taken_count_;
  }
  return key;
}

}  // namespace pc
