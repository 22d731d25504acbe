// Extended memory through an XMS driver (versions 2.0 and 3.0), for real-mode programs.
//
// XMSInit finds the driver through the multiplex interrupt and keeps its entry point; every other
// routine that talks to the driver loads AH with the function number, calls the entry point and
// returns 1 when the driver's AX says success, 0 otherwise. A failure keeps the driver's error
// code (BL) for XMSGetError; a success leaves the kept code alone. XMSInit must have succeeded
// before any routine that calls the driver.
#pragma once

#include <array>
#include <cstdint>

#include "pc/memory.hpp"

// The driver's move record. In memory it takes 16 bytes, little-endian, in field order; with
// handle 0 an offset is a far pointer (FarPtr::packed()), else a byte offset into the block.
struct XMSMoveStruct {
  static constexpr size_t kSize = 16;

  uint32_t length = 0;  // even
  uint16_t source_handle = 0;
  uint32_t source_offset = 0;
  uint16_t dest_handle = 0;
  uint32_t dest_offset = 0;

  std::array<uint8_t, kSize> bytes() const;
};

// Error code kept when no driver answers the multiplex interrupt.
constexpr uint8_t kXMSNoDriver = 1;

uint16_t XMSInit();
// Major version in the high byte, minor in the low byte, both as plain numbers (3.50 is 0332h).
uint16_t XMSGetVersion();
uint8_t XMSGetError();
void XMSClearError();

// Largest free block and total free extended memory, in KB. Records no error.
void XMSGetFreeMem(uint16_t& largest_kb, uint16_t& total_kb);
// handle is written only on success.
uint16_t XMSAllocate(uint16_t size_kb, uint16_t& handle);
uint16_t XMSRealloc(uint16_t size_kb, uint16_t handle);
uint16_t XMSFree(uint16_t handle);
// move addresses a move structure in the real-mode memory.
uint16_t XMSMove(pc::FarPtr move);
// address receives the driver's DX:BX even on failure.
uint16_t XMSLock(uint16_t handle, uint32_t& address);
uint16_t XMSUnlock(uint16_t handle);
// The outputs receive the driver's BH, BL and DX even on failure (free_handles then holds the
// error code).
uint16_t XMSGetInfo(uint16_t handle, uint8_t& lock_count, uint8_t& free_handles, uint16_t& size_kb);
