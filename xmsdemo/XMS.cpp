/*
 * Turns each call into a set of registers for the driver and the registers that come back into a
 * return value and outputs. XMSInit fills one state shared by the whole program, with the entry
 * point, the version and the last error, and call_driver jumps to that entry point. Routines that
 * can fail pass the driver's answer through result, which keeps the error code.
 */
#include "xmsdemo/XMS.hpp"

#include "pc/machine.hpp"
#include "pc/regs.hpp"

namespace {

constexpr uint16_t kMultiplexInstalled = 0x4300;
constexpr uint16_t kMultiplexEntryPoint = 0x4310;
constexpr uint8_t kMultiplexPresent = 0x80;

// When XMSInit finds no driver it changes only last_error; the entry point and version keep their
// earlier values.
struct Module {
  pc::FarPtr entry;
  uint8_t major = 0;
  uint8_t minor = 0;
  uint8_t last_error = 0;
};
Module state;

// Tens from the high four bits, units from the low four: 50h gives 5 * 10 + 0 = 50.
uint8_t from_bcd(uint8_t bcd) { return static_cast<uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F)); }

pc::Regs function(uint8_t number) {
  pc::Regs regs;
  regs.set_ah(number);
  return regs;
}

// The driver's answer comes back in the same regs, replacing the arguments.
void call_driver(pc::Regs& regs) {
  pc::machine().far_call(state.entry.segment, state.entry.offset, regs);
}

// The driver's AX says success (1) or failure (0, error code in BL).
uint16_t result(const pc::Regs& regs) {
  if (regs.ax == 0) {
    state.last_error = regs.bl();
    return 0;
  }
  return 1;
}

// For functions that need only the handle in DX and answer only success or failure.
uint16_t call_with_handle(uint8_t number, uint16_t handle) {
  pc::Regs regs = function(number);
  regs.dx = handle;
  call_driver(regs);
  return result(regs);
}

// Shifting fixes the byte order whatever the host's own is: 11223344h is stored as 44 33 22 11.
void put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}
}  // namespace

// Written field by field because the compiler may pad the struct, while the driver expects the
// 32-bit source offset right at byte 6.
std::array<uint8_t, XMSMoveStruct::kSize> XMSMoveStruct::bytes() const {
  std::array<uint8_t, kSize> out{};
  put32(&out[0], length);
  put16(&out[4], source_handle);
  put32(&out[6], source_offset);
  put16(&out[10], dest_handle);
  put32(&out[12], dest_offset);
  return out;
}

uint16_t XMSInit() {
  pc::Regs regs;
  regs.ax = kMultiplexInstalled;
  pc::machine().int86(0x2F, regs);
  if (regs.al() != kMultiplexPresent) {
    state.last_error = kXMSNoDriver;
    return 0;
  }
  // Cleared only once a driver has answered, so a later XMSInit that succeeds removes an earlier
  // no-driver error.
  state.last_error = 0;

  regs = pc::Regs{};
  regs.ax = kMultiplexEntryPoint;
  pc::machine().int86(0x2F, regs);
  // The multiplex answer gives the entry point in ES:BX. It must be stored before the version call
  // below, which already goes through it.
  state.entry = {regs.es, regs.bx};

  // Function 00h returns the version in AX and not a success flag, so its answer does not go
  // through result.
  regs = function(0x00);
  call_driver(regs);
  // BX is the driver's revision in BCD: 0350h is 3.50.
  state.major = from_bcd(regs.bh());
  state.minor = from_bcd(regs.bl());
  return 1;
}

uint16_t XMSGetVersion() { return static_cast<uint16_t>((state.major << 8) | state.minor); }

uint8_t XMSGetError() { return state.last_error; }

void XMSClearError() { state.last_error = 0; }

// Function 08h returns the largest block in AX, where 0 means that nothing is free. Passing it to
// result would record a false error.
void XMSGetFreeMem(uint16_t& largest_kb, uint16_t& total_kb) {
  pc::Regs regs = function(0x08);
  call_driver(regs);
  largest_kb = regs.ax;
  total_kb = regs.dx;
}

uint16_t XMSAllocate(uint16_t size_kb, uint16_t& handle) {
  pc::Regs regs = function(0x09);
  regs.dx = size_kb;
  call_driver(regs);
  // DX holds a handle only after success, so the check comes before the assignment.
  if (result(regs) == 0) return 0;
  handle = regs.dx;
  return 1;
}

// Here the size travels in BX, as DX is taken by the handle; XMSAllocate sends its size in DX.
uint16_t XMSRealloc(uint16_t size_kb, uint16_t handle) {
  pc::Regs regs = function(0x0F);
  regs.bx = size_kb;
  regs.dx = handle;
  call_driver(regs);
  return result(regs);
}

uint16_t XMSFree(uint16_t handle) { return call_with_handle(0x0A, handle); }

// The driver reads the record through DS:SI, so it must already lie in real-mode memory, in the
// layout that bytes() gives.
uint16_t XMSMove(pc::FarPtr move) {
  pc::Regs regs = function(0x0B);
  regs.ds = move.segment;
  regs.si = move.offset;
  call_driver(regs);
  return result(regs);
}

// DX is the high word of the linear address and BX the low word. Test the return value before
// using address.
uint16_t XMSLock(uint16_t handle, uint32_t& address) {
  pc::Regs regs = function(0x0C);
  regs.dx = handle;
  call_driver(regs);
  address = (static_cast<uint32_t>(regs.dx) << 16) | regs.bx;
  return result(regs);
}

uint16_t XMSUnlock(uint16_t handle) { return call_with_handle(0x0D, handle); }

// DX carries the handle in and the size in KB out, so after a failure size_kb may simply hold the
// handle.
uint16_t XMSGetInfo(uint16_t handle, uint8_t& lock_count, uint8_t& free_handles,
                    uint16_t& size_kb) {
  pc::Regs regs = function(0x0E);
  regs.dx = handle;
  call_driver(regs);
  lock_count = regs.bh();
  free_handles = regs.bl();
  size_kb = regs.dx;
  return result(regs);
}
