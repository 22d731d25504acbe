// The emulated PC: one Machine per process, reached through pc::machine().
// Chips hold the state; the BIOS, DOS and driver services change the chips' state.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/fpu.hpp"
#include "pc/memory.hpp"
#include "pc/pit.hpp"
#include "pc/regs.hpp"
#include "pc/vga.hpp"
#include "pc/xms.hpp"

namespace pc {

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory memory;
  Pit pit;
  Fpu fpu;
  Xms xms;
  Vga vga;

  // Software interrupt INT n with the registers in and out.
  void int86(uint8_t n, Regs& regs);
  // A far call to segment:offset (the XMS driver's entry point is the only target).
  void far_call(uint16_t segment, uint16_t offset, Regs& regs);
  // I/O ports.
  uint8_t in8(uint16_t port);
  void out8(uint16_t port, uint8_t value);

  // The host's monotonic clock in nanoseconds since the machine started (virtual when headless).
  uint64_t now_ns();

 private:
  uint64_t start_ns_;
};

// The process's machine, built on first use.
Machine& machine();
// Tests: throws the machine away so that the next pc::machine() builds a fresh one.
void reset_machine();

}  // namespace pc
