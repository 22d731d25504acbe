#include "pc/machine.hpp"

#include <chrono>

namespace pc {
namespace {

std::unique_ptr<Machine> the_machine;

uint64_t steady_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

Machine::Machine() : start_ns_(steady_ns()) {}
Machine::~Machine() = default;

void Machine::int86(uint8_t n, Regs& regs) {
  switch (n) {
    case 0x2F:
      xms.multiplex(regs);
      break;
    default:
      break;
  }
}

void Machine::far_call(uint16_t segment, uint16_t offset, Regs& regs) {
  xms.far_call(segment, offset, regs);
}

uint8_t Machine::in8(uint16_t port) {
  if (port >= 0x40 && port <= 0x43) return pit.read_port(port);
  if ((port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5) return vga.read_port(port);
  return 0xFF;
}

void Machine::out8(uint16_t port, uint8_t value) {
  if (port >= 0x40 && port <= 0x43) return pit.write_port(port, value);
  if ((port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5)
    return vga.write_port(port, value);
}

uint64_t Machine::now_ns() { return steady_ns() - start_ns_; }

Machine& machine() {
  if (!the_machine) the_machine = std::make_unique<Machine>();
  return *the_machine;
}

void reset_machine() { the_machine.reset(); }

}  // namespace pc
