/*
 * Drives the XMS routines against the emulated machine's driver and checks return values, outputs
 * and the kept error code. Each test starts on a fresh machine with an initialised driver; a test
 * that needs another configuration calls start again, which resets the machine and repeats
 * XMSInit. Blocks are made with allocate, and the move tests write their record and data into
 * conventional memory and read them back from there.
 */
#include "xmsdemo/XMS.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "pc/machine.hpp"

namespace {

// The move record and the data share a segment but lie 100h bytes apart, so the 64-byte snapshots
// of the two do not overlap.
constexpr pc::FarPtr kMove{0x2000, 0x0000};
constexpr pc::FarPtr kBuffer{0x2000, 0x0100};

class XMSTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  void TearDown() override { pc::reset_machine(); }

  // The driver must be configured before XMSInit looks for it. The library's own state is not part
  // of the machine and outlives reset_machine; it is XMSInit that renews the entry point, version
  // and error. A failed assertion here leaves only this function, not the test that called it.
  static void start(pc::XmsConfig config) {
    pc::reset_machine();
    pc::machine().xms.configure(config);
    ASSERT_EQ(XMSInit(), config.installed ? 1 : 0);
  }

  static uint16_t allocate(uint16_t size_kb) {
    uint16_t handle = 0;
    // EXPECT is used because ASSERT can't return from a function that has a value; after a failure
    // the handle is 0.
    EXPECT_EQ(XMSAllocate(size_kb, handle), 1);
    return handle;
  }

  // Copies 64 bytes of real-mode memory so that two places, or one place before and after a call,
  // can be compared.
  static std::array<uint8_t, 64> conventional(pc::FarPtr at) {
    std::array<uint8_t, 64> bytes;
    pc::machine().memory.read(at, bytes);
    return bytes;
  }
};

TEST_F(XMSTest, WithoutADriverInitFailsWithError1) {
  start({.installed = false});
  EXPECT_EQ(XMSGetError(), 1);
  // A driver found later clears it.
  start({});
  EXPECT_EQ(XMSGetError(), 0);
}

// Each BCD byte is converted on its own: 50h is decimal 50, which is 32h, so 0350h becomes 0332h.
// 99h becomes 63h, and digits below ten look the same in both forms.
TEST_F(XMSTest, VersionIsTheDriverRevisionInBcdAsNumbers) {
  struct Case {
    uint16_t revision, version;
  };
  for (const Case& c :
       {Case{0x0350, 0x0332}, Case{0x0209, 0x0209}, Case{0x0100, 0x0100}, Case{0x9999, 0x6363}}) {
    start({.revision = c.revision});
    EXPECT_EQ(XMSGetVersion(), c.version) << std::hex << c.revision;
    // Asked again, the same version: it is replaced, not added to.
    ASSERT_EQ(XMSInit(), 1);
    EXPECT_EQ(XMSGetVersion(), c.version) << std::hex << c.revision;
  }
}

TEST_F(XMSTest, FreeMemoryRecordsNoError) {
  start({.free_kb = 0});
  // Set to 1 so that the zeros below can only come from the call.
  uint16_t largest_kb = 1, total_kb = 1;
  XMSGetFreeMem(largest_kb, total_kb);
  EXPECT_EQ(largest_kb, 0);
  EXPECT_EQ(total_kb, 0);
  // Zero free memory is an answer and not a failure, so no error code may be kept.
  EXPECT_EQ(XMSGetError(), 0);

  start({.free_kb = 300});
  allocate(100);
  XMSGetFreeMem(largest_kb, total_kb);
  EXPECT_EQ(largest_kb, 200);
  EXPECT_EQ(total_kb, 200);
}

// One KB more than there is. The odd starting value of handle shows that it was not written.
TEST_F(XMSTest, FailedAllocationLeavesTheHandleAlone) {
  start({.free_kb = 10});
  uint16_t handle = 0xBEEF;
  EXPECT_EQ(XMSAllocate(11, handle), 0);
  EXPECT_EQ(handle, 0xBEEF);
  EXPECT_EQ(XMSGetError(), 0xA0);
}

TEST_F(XMSTest, DoubleFreeKeepsInvalidHandle) {
  const uint16_t handle = allocate(1);
  EXPECT_EQ(XMSFree(handle), 1);
  EXPECT_EQ(XMSFree(handle), 0);
  EXPECT_EQ(XMSGetError(), 0xA2);
}

// A success never resets the kept error; only XMSClearError or another failure changes it.
TEST_F(XMSTest, OldErrorStaysUntilClearedOrReplaced) {
  // Unlocking a block that was never locked fails with AAh.
  EXPECT_EQ(XMSUnlock(allocate(1)), 0);
  EXPECT_EQ(XMSGetError(), 0xAA);
  const uint16_t handle = allocate(1);
  uint32_t address = 0;
  EXPECT_EQ(XMSLock(handle, address), 1);
  EXPECT_EQ(XMSGetError(), 0xAA);
  // A locked block can't be freed, and the new code ABh replaces the old one.
  EXPECT_EQ(XMSFree(handle), 0);
  EXPECT_EQ(XMSGetError(), 0xAB);
  XMSClearError();
  EXPECT_EQ(XMSGetError(), 0);
  // The refused XMSFree left the block allocated and locked, so this still succeeds.
  EXPECT_EQ(XMSUnlock(handle), 1);
  EXPECT_EQ(XMSGetError(), 0);
}

// Every byte of the record differs, so a swapped or shifted field would show. The fields lie at 0,
// 4, 6, 10 and 12 without padding, and the far pointer 1234:ABCD is stored offset first, as CD AB
// 34 12.
TEST_F(XMSTest, MoveStructureLayout) {
  XMSMoveStruct move;
  move.length = 0x11223344;
  move.source_handle = 0x5566;
  move.source_offset = pc::FarPtr{0x1234, 0xABCD}.packed();
  move.dest_handle = 0x7788;
  move.dest_offset = 0x99AABBCC;
  const std::array<uint8_t, 16> expected{0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0xCD, 0xAB,
                                         0x34, 0x12, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0x99};
  EXPECT_EQ(move.bytes(), expected);
}

TEST_F(XMSTest, MoveThereAndBack) {
  const uint16_t handle = allocate(1);
  const std::string text = "Ceci est un exemple";  // odd: the move takes one byte more
  pc::machine().memory.write(kBuffer,
                             std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  // The source handle stays 0, so the source offset is read as a far pointer; on the way back the
  // destination handle is 0 instead.
  XMSMoveStruct move{.length = 20, .source_offset = kBuffer.packed(), .dest_handle = handle};
  pc::machine().memory.write(kMove, move.bytes());
  ASSERT_EQ(XMSMove(kMove), 1);

  const pc::FarPtr copy{kBuffer.segment, 0x0200};
  move = {.length = 20, .source_handle = handle, .dest_offset = copy.packed()};
  pc::machine().memory.write(kMove, move.bytes());
  ASSERT_EQ(XMSMove(kMove), 1);
  // Compares 64 bytes, not only the 20 moved, so a move that wrote too much could show as well.
  EXPECT_EQ(conventional(copy), conventional(kBuffer));
}

// Three moves that must fail: one from offset 1000 that would end at 1064 in a block of 1024
// bytes, one of odd length, and one from a handle that was not allocated.
TEST_F(XMSTest, FailedMoveLeavesTheCallersStateAlone) {
  const uint16_t handle = allocate(1);
  // A counting pattern, so that a partial write to the destination can be seen.
  for (uint8_t i = 0; i < 64; ++i) pc::machine().memory.write8(pc::Memory::linear(kBuffer) + i, i);
  const XMSMoveStruct moves[] = {
      {.length = 64,
       .source_handle = handle,
       .source_offset = 1000,
       .dest_offset = kBuffer.packed()},
      {.length = 63, .source_handle = handle, .dest_offset = kBuffer.packed()},
      {.length = 64,
       .source_handle = static_cast<uint16_t>(handle + 1),
       .dest_offset = kBuffer.packed()},
  };
  for (const XMSMoveStruct& move : moves) {
    pc::machine().memory.write(kMove, move.bytes());
    const auto buffer_before = conventional(kBuffer);
    const auto move_before = conventional(kMove);
    // Cleared on each pass, or the code left by the previous move would satisfy the check below.
    XMSClearError();
    EXPECT_EQ(XMSMove(kMove), 0);
    EXPECT_NE(XMSGetError(), 0);
    EXPECT_EQ(conventional(kBuffer), buffer_before);
    EXPECT_EQ(conventional(kMove), move_before);
  }
}

TEST_F(XMSTest, LockGivesTheAddressAndInfoTheLockCount) {
  const uint16_t handle = allocate(10);
  uint32_t address = 0;
  ASSERT_EQ(XMSLock(handle, address), 1);
  // Extended memory begins at 1 MB.
  EXPECT_GE(address, 0x100000u);
  uint8_t lock_count = 0, free_handles = 0;
  uint16_t size_kb = 0;
  ASSERT_EQ(XMSGetInfo(handle, lock_count, free_handles, size_kb), 1);
  EXPECT_EQ(lock_count, 1);
  EXPECT_EQ(free_handles, 31);
  EXPECT_EQ(size_kb, 10);
}

// On failure these two hand out the registers as the driver left them.
TEST_F(XMSTest, LockAndInfoWriteTheirOutputsEvenOnFailure) {
  const uint16_t bad = 0x0042;
  uint32_t address = 0;
  EXPECT_EQ(XMSLock(bad, address), 0);
  // This is DX:BX put together, 0042h above 00A2h, so it must not be used as an address.
  EXPECT_EQ(address, 0x004200A2u);  // DX still the handle, BL the error code

  // Starts at FFh to show that the failed call overwrites it.
  uint8_t lock_count = 0xFF, free_handles = 0;
  uint16_t size_kb = 0;
  EXPECT_EQ(XMSGetInfo(bad, lock_count, free_handles, size_kb), 0);
  EXPECT_EQ(lock_count, 0);
  EXPECT_EQ(free_handles, 0xA2);
  EXPECT_EQ(size_kb, bad);
}

// Size first, then handle.
TEST_F(XMSTest, ReallocTakesTheSizeFirst) {
  const uint16_t handle = allocate(10);
  ASSERT_EQ(XMSRealloc(20, handle), 1);
  uint8_t lock_count = 0, free_handles = 0;
  uint16_t size_kb = 0;
  ASSERT_EQ(XMSGetInfo(handle, lock_count, free_handles, size_kb), 1);
  EXPECT_EQ(size_kb, 20);
  EXPECT_EQ(XMSRealloc(20, handle + 1), 0);
  EXPECT_EQ(XMSGetError(), 0xA2);
}

}  // namespace
