// Programmable interval timer (8253/8254), counter 0.
//
// Ports:
//   40h  counter 0 data. Reads give the latched count when one is held, else the live count;
//        writes load the reload value. Bytes go as the access mode says: low only, high only,
//        or low then high (a flip-flop picks the byte; a control word resets it).
//   41h  counter 1, 42h counter 2: not modelled (reads FFh, writes ignored).
//   43h  control word, write only (reads FFh):
//          bits 7-6  counter (00 = counter 0; 01, 10 and the 8254 read-back 11 are ignored)
//          bits 5-4  access: 00 latch the count, 01 low byte, 10 high byte, 11 low then high
//          bits 3-1  mode 0-5 (6 and 7 alias 2 and 3)
//          bit 0     BCD counting: ignored, the count is always binary
//
// The input clock runs at 1.193182 MHz from the machine's power-on: on a real host that is the
// computer's boot (counter 0's phase differs from run to run, as a PC's did); headless, the
// host's virtual clock. The BIOS leaves counter 0 in
// mode 3 (square wave), low-then-high access, reload 0 (65536): that is the 18.2 Hz tick.
// A reload is 1 to 65536 (0 stands for 65536); a newly written count takes effect at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace pc {

class Pit {
 public:
  static constexpr uint64_t kInputHz = 1193182;

  uint8_t read_port(uint16_t port);               // 40h-43h
  void write_port(uint16_t port, uint8_t value);  // 40h-43h

  // Where the timer reads the time, in nanoseconds. Empty (the default): the machine's time
  // since power-on. Tests drive the timer from a clock of their own.
  void use_clock(std::function<uint64_t()> now_ns);

  // Counter 0's period in input clocks (1 to 65536), and its mode (0 to 5).
  uint32_t period_clocks() const { return reload_ == 0 ? 65536 : reload_; }
  uint8_t mode() const { return mode_; }

  // Input clocks elapsed at now_ns, and the count counter 0 would read then.
  static uint64_t clocks_at(uint64_t now_ns);
  uint16_t count_at(uint64_t clocks) const;

  // Time since the computer booted (CLOCK_BOOTTIME, else CLOCK_MONOTONIC), in nanoseconds.
  static uint64_t host_uptime_ns();

 private:
  enum class Access : uint8_t { kLow = 1, kHigh = 2, kLowHigh = 3 };

  uint64_t now_clocks() const;
  uint8_t read_data();
  void write_data(uint8_t value);
  void write_control(uint8_t value);
  void load(uint32_t reload);

  std::function<uint64_t()> clock_;
  Access access_ = Access::kLowHigh;
  uint8_t mode_ = 3;
  uint32_t reload_ = 0;     // as written: 0 stands for 65536
  uint64_t loaded_at_ = 0;  // input clock at which the reload took effect
  bool read_high_next_ = false;
  bool write_high_next_ = false;
  uint8_t pending_low_ = 0;  // low byte written, waiting for the high byte
  std::optional<uint16_t> latched_;
};

}  // namespace pc
