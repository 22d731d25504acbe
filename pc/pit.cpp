#include "pc/pit.hpp"

#include <time.h>

#include "pc/machine.hpp"

namespace pc {
namespace {

constexpr uint16_t kCounter0Port = 0x40;
constexpr uint16_t kControlPort = 0x43;
constexpr uint64_t kNsPerSecond = 1'000'000'000;

}  // namespace

void Pit::use_clock(std::function<uint64_t()> now_ns) { clock_ = std::move(now_ns); }

uint64_t Pit::clocks_at(uint64_t now_ns) {
  // Split so that the product cannot overflow 64 bits, whatever the uptime.
  return now_ns / kNsPerSecond * kInputHz + now_ns % kNsPerSecond * kInputHz / kNsPerSecond;
}

uint64_t Pit::now_clocks() const { return clocks_at(clock_ ? clock_() : machine().power_on_ns()); }

uint64_t Pit::host_uptime_ns() {
  timespec ts{};
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0 && clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<uint64_t>(ts.tv_nsec);
}

uint16_t Pit::count_at(uint64_t clocks) const {
  const uint64_t n = period_clocks();
  const uint64_t elapsed = clocks > loaded_at_ ? clocks - loaded_at_ : 0;
  uint64_t count;
  switch (mode_) {
    case 2:  // rate generator: n, n-1, ..., 1, then n again
      count = n - elapsed % n;
      break;
    case 3: {  // square wave: two half-periods counting down by two (odd n: n..1, n-1..2)
      const uint64_t phase = elapsed % n;
      const uint64_t first_half = (n + 1) / 2;
      count = phase < first_half ? n - 2 * phase : (n & ~uint64_t{1}) - 2 * (phase - first_half);
      break;
    }
    default:  // modes 0, 1, 4, 5: one count down that wraps through 0 to FFFFh
      count = n + 65536 - elapsed % 65536;
      break;
  }
  return static_cast<uint16_t>(count);
}

uint8_t Pit::read_port(uint16_t port) {
  if (port == kCounter0Port) return read_data();
  return 0xFF;
}

void Pit::write_port(uint16_t port, uint8_t value) {
  if (port == kCounter0Port) write_data(value);
  if (port == kControlPort) write_control(value);
}

uint8_t Pit::read_data() {
  const uint16_t count = latched_ ? *latched_ : count_at(now_clocks());
  uint8_t byte;
  bool done = true;
  switch (access_) {
    case Access::kLow:
      byte = static_cast<uint8_t>(count);
      break;
    case Access::kHigh:
      byte = static_cast<uint8_t>(count >> 8);
      break;
    case Access::kLowHigh:
    default:
      byte = static_cast<uint8_t>(read_high_next_ ? count >> 8 : count);
      done = read_high_next_;
      read_high_next_ = !read_high_next_;
      break;
  }
  if (done) latched_.reset();
  return byte;
}

void Pit::write_data(uint8_t value) {
  switch (access_) {
    case Access::kLow:
      load(value);
      break;
    case Access::kHigh:
      load(static_cast<uint32_t>(value) << 8);
      break;
    case Access::kLowHigh:
    default:
      if (!write_high_next_) {
        pending_low_ = value;
      } else {
        load(static_cast<uint32_t>(value) << 8 | pending_low_);
      }
      write_high_next_ = !write_high_next_;
      break;
  }
}

void Pit::write_control(uint8_t value) {
  if ((value >> 6) != 0) return;  // another counter, or the 8254 read-back command
  const auto access = static_cast<uint8_t>((value >> 4) & 3);
  if (access == 0) {
    // Latch: the count is held until it has been read; a second latch before that is ignored.
    if (!latched_) latched_ = count_at(now_clocks());
    return;
  }
  access_ = static_cast<Access>(access);
  mode_ = static_cast<uint8_t>((value >> 1) & 7);
  if (mode_ >= 6) mode_ -= 4;
  read_high_next_ = false;
  write_high_next_ = false;
  latched_.reset();
}

void Pit::load(uint32_t reload) {
  reload_ = reload;
  loaded_at_ = now_clocks();
}

}  // namespace pc
