// XMS driver: found through the multiplex interrupt 2Fh, reached by a far call to its entry point.
//
// Interrupt 2Fh (no driver installed: the registers come back unchanged)
//   AX=4300h  installation check      -> AL = 80h
//   AX=4310h  entry point             -> ES:BX = the driver's control function
//
// Far call to the entry point: AH = function. AX = 1 on success; AX = 0 on failure with BL = the
// error code, every other register as the caller left it.
//   00h  version            -> AX = 0300h (specification), BX = driver revision (BCD),
//                              DX = 0 (no HMA)
//   08h  query free memory  -> AX = largest free block in KB, DX = total free in KB, BL = 0 or A0h
//   09h  allocate           DX = size in KB             -> DX = handle
//   0Ah  free               DX = handle
//   0Bh  move               DS:SI = move structure (below)
//   0Ch  lock               DX = handle                 -> DX:BX = 32-bit linear address
//   0Dh  unlock             DX = handle
//   0Eh  handle info        DX = handle                 -> BH = lock count, BL = free handles,
//                                                          DX = size in KB
//   0Fh  reallocate         DX = handle, BX = new size in KB
//   any other function fails with 80h.
//
// Move structure (16 bytes, little-endian):
//   +0 length (4, even)  +4 source handle (2)  +6 source offset (4)
//   +10 destination handle (2)  +12 destination offset (4)
// Handle 0 is conventional memory, its offset a far pointer (offset low word, segment high word);
// any other handle takes a byte offset into its block. Moves copy as if through a buffer, so
// overlapping ranges come out right either way.
//
// Extended memory blocks live from 110000h up (the high memory area below stays out of the
// pool). Blocks move only when reallocated, and never while locked.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/memory.hpp"
#include "pc/regs.hpp"

namespace pc {

enum class XmsError : uint8_t {
  kNotImplemented = 0x80,
  kAllMemoryAllocated = 0xA0,
  kNoHandleFree = 0xA1,
  kInvalidHandle = 0xA2,
  kInvalidSourceHandle = 0xA3,
  kInvalidSourceOffset = 0xA4,
  kInvalidDestHandle = 0xA5,
  kInvalidDestOffset = 0xA6,
  kInvalidLength = 0xA7,
  kInvalidOverlap = 0xA8,  // never raised: moves handle overlap
  kParityError = 0xA9,     // never raised: the emulated memory has no parity faults
  kNotLocked = 0xAA,
  kLocked = 0xAB,
  kLockCountOverflow = 0xAC,
  kLockFailed = 0xAD,
};

struct XmsConfig {
  bool installed = true;
  uint16_t free_kb = 15360;    // extended memory in the pool
  uint16_t handles = 32;       // at most 255: function 0Eh reports free handles in a byte
  uint16_t revision = 0x0350;  // BCD, as function 00h gives it in BX
};

// PC_XMS ("off" or KB, 0 to 65535) and PC_XMS_HANDLES (0 to 255); a bad value ends the program.
XmsConfig xms_config_from_settings();

class Xms {
 public:
  static constexpr FarPtr kEntryPoint{0x0118, 0x0030};
  static constexpr uint32_t kPoolBase = 0x110000;
  static constexpr uint8_t kMaxLockCount = 255;

  // Reads PC_XMS and PC_XMS_HANDLES: a bad value ends the program.
  Xms();

  void multiplex(Regs& regs);                                    // interrupt 2Fh
  void far_call(uint16_t segment, uint16_t offset, Regs& regs);  // the driver's entry point

  // Installs the driver anew with this configuration, every block released.
  void configure(const XmsConfig& config);
  const XmsConfig& config() const { return config_; }

 private:
  struct Block {
    uint16_t handle = 0;
    uint32_t start_kb = 0;  // from kPoolBase
    uint16_t size_kb = 0;
    uint8_t lock_count = 0;
    std::vector<uint8_t> data;
  };
  struct Gap {
    uint32_t start_kb = 0;
    uint32_t size_kb = 0;
  };
  // Where a move reads or writes: conventional memory, or a block's bytes.
  struct Span {
    Block* block = nullptr;
    uint32_t address = 0;  // linear in conventional memory, else offset in the block
  };

  Block* find(uint16_t handle);
  std::vector<Gap> gaps(const Block* ignored) const;
  std::optional<uint32_t> first_fit(uint32_t size_kb, const Block* ignored) const;
  uint32_t free_kb() const;
  unsigned free_handles() const;
  void place(Block block);

  void version(Regs& regs);
  void query_free(Regs& regs);
  void allocate(Regs& regs);
  void release(Regs& regs);
  void move(Regs& regs);
  void lock(Regs& regs);
  void unlock(Regs& regs);
  void info(Regs& regs);
  void reallocate(Regs& regs);

  XmsConfig config_;
  std::vector<Block> blocks_;  // in address order
};

}  // namespace pc
