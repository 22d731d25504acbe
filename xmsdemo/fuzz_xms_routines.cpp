// Arbitrary sequences of XMS calls with arbitrary arguments: the driver must neither crash nor
// lose count of its memory and handles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pc/machine.hpp"
#include "xmsdemo/XMS.hpp"

namespace {

constexpr pc::FarPtr kMove{0x1000, 0x0000};
// The pool and handle table are small so that short inputs can exhaust them.
constexpr uint16_t kPoolKb = 256;
constexpr uint16_t kHandles = 8;

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  // Past the end it yields zeros, so a call whose arguments are cut short still gets values.
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
  uint32_t dword() { return word() | (static_cast<uint32_t>(word()) << 16); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Small handle numbers most of the time, so that calls meet the blocks they allocated.
uint16_t handle(Reader& in) {
  const uint8_t pick = in.byte();
  // 240 of the 256 byte values give handles 0 to 9, a little beyond the configured eight; 0x2B, or
  // 43, gives 3. The other 16 take a whole word.
  return pick < 0xF0 ? pick % (kHandles + 2) : in.word();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A fresh machine for each input keeps a result from depending on earlier inputs. The pool is
  // set up before XMSInit.
  pc::reset_machine();
  pc::machine().xms.configure({.free_kb = kPoolKb, .handles = kHandles});
  if (XMSInit() != 1) std::abort();
  Reader in(data, size);
  uint16_t out16 = 0;
  uint8_t out8a = 0, out8b = 0;
  uint32_t out32 = 0;
  // Each pass consumes at least the selector byte, so the loop ends with the input.
  while (!in.empty()) {
    switch (in.byte() % 8) {
      case 0:
        // Requests run from 0 to 263 KB, so some exceed the 256 KB pool. Results are ignored here
        // because refusal is a valid outcome.
        XMSAllocate(in.word() % (kPoolKb + 8), out16);
        break;
      case 1:
        XMSFree(handle(in));
        break;
      case 2:
        XMSRealloc(in.word() % (kPoolKb + 8), handle(in));
        break;
      case 3:
        XMSLock(handle(in), out32);
        break;
      case 4:
        XMSUnlock(handle(in));
        break;
      case 5:
        XMSGetInfo(handle(in), out8a, out8b, out16);
        break;
      case 6: {
        XMSMoveStruct move;
        // Mostly 16-bit lengths; selector bytes from 0xF0 up take a full 32-bit one.
        move.length = in.byte() < 0xF0 ? in.word() : in.dword();
        move.source_handle = handle(in);
        move.source_offset = in.dword();
        move.dest_handle = handle(in);
        move.dest_offset = in.dword();
        pc::machine().memory.write(kMove, move.bytes());
        XMSMove(kMove);
        break;
      }
      default: {
        uint16_t largest_kb = 0, total_kb = 0;
        XMSGetFreeMem(largest_kb, total_kb);
        // The largest block cannot exceed the free total, nor the total the pool: 256 and 256
        // pass, a total of 257 aborts.
        if (largest_kb > total_kb || total_kb > kPoolKb) std::abort();
        break;
      }
    }
  }
  return 0;
}
