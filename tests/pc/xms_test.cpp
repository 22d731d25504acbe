/*
 * Drives the extended memory driver as a DOS program would: through the INT 2Fh multiplex and
 * through far calls to its entry point with the function number in AH. Helpers in the fixture load
 * the registers, make the call and hand the registers back, so a test can judge the result from AX
 * and, after a failure, the error code in BL. Block contents are checked by moving them to and
 * from conventional memory. The tests share one global machine, which must be rebuilt before a new
 * configuration is applied. A second fixture covers the settings read from environment variables.
 */
#include "pc/xms.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "pc/machine.hpp"

namespace pc {
namespace {

// The driver takes block sizes in KB, but move offsets and lock addresses are in bytes.
constexpr uint32_t kKb = 1024;
// Linear 20100h, well below the buffer at 30000h, so test data cannot overwrite the structure.
constexpr FarPtr kMove{0x2000, 0x0100};    // where the tests keep their move structure
constexpr FarPtr kBuffer{0x3000, 0x0000};  // and their conventional-memory data

class XmsTest : public ::testing::Test {
 public:  // the table-driven cases call the helpers from lambdas
  void SetUp() override { install({}); }
  void TearDown() override { reset_machine(); }

  // Tests may call this again to change the configuration. The reset comes first because it builds
  // a new machine with its own settings; it also drops all handles and memory contents from
  // before.
  void install(XmsConfig config) {
    reset_machine();
    machine().xms.configure(config);
  }

  // Starts from fresh registers each time, so nothing carries over between calls except the
  // driver's own state.
  Regs call(uint8_t function, uint16_t dx = 0, uint16_t bx = 0) {
    Regs regs;
    regs.set_ah(function);
    regs.dx = dx;
    regs.bx = bx;
    machine().far_call(Xms::kEntryPoint.segment, Xms::kEntryPoint.offset, regs);
    return regs;
  }

  // The check is not fatal, since gtest's ASSERT macros need a void function. After a failed
  // allocation the test goes on, and the value returned is not a handle.
  uint16_t allocate(uint16_t size_kb) {
    const Regs regs = call(0x09, size_kb);
    EXPECT_EQ(regs.ax, 1) << "allocating " << size_kb << " KB, error " << int{regs.bl()};
    return regs.dx;
  }

  // Returns the linear address the driver gives in DX:BX. Each call adds one to the block's lock
  // count, and a locked block can be neither freed nor reallocated until function 0Dh has undone
  // every lock.
  uint32_t lock(uint16_t handle) {
    const Regs regs = call(0x0C, handle);
    EXPECT_EQ(regs.ax, 1);
    return (static_cast<uint32_t>(regs.dx) << 16) | regs.bx;
  }

  struct Free {
    uint16_t largest_kb, total_kb;
  };
  // Function 08h returns its two sizes in AX and DX, so AX is not a success flag here.
  Free query_free() {
    const Regs regs = call(0x08);
    return {regs.ax, regs.dx};
  }

  // Builds the 16-byte move structure and passes its address in DS:SI. The fields are packed:
  // length at 0, source handle at 4, source offset at 6, destination handle at 10, destination
  // offset at 12. With handle 0 the offset is a packed segment:offset address in conventional
  // memory; otherwise it is a byte offset into the block.
  Regs move(uint32_t length, uint16_t source_handle, uint32_t source_offset, uint16_t dest_handle,
            uint32_t dest_offset) {
    Memory& memory = machine().memory;
    const uint32_t at = Memory::linear(kMove);
    memory.write32(at, length);
    memory.write16(at + 4, source_handle);
    memory.write32(at + 6, source_offset);
    memory.write16(at + 10, dest_handle);
    memory.write32(at + 12, dest_offset);
    Regs regs;
    regs.set_ah(0x0B);
    regs.ds = kMove.segment;
    regs.si = kMove.offset;
    machine().far_call(Xms::kEntryPoint.segment, Xms::kEntryPoint.offset, regs);
    return regs;
  }

  // The terminating NUL is not written, so the bytes after the text keep their values.
  void put_text(FarPtr where, const char* text) {
    for (size_t i = 0; text[i] != '\0'; ++i) {
      machine().memory.write8(Memory::linear(where) + i, static_cast<uint8_t>(text[i]));
    }
  }
  std::string get_text(FarPtr where, size_t length) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) {
      text[i] = static_cast<char>(machine().memory.read8(Memory::linear(where) + i));
    }
    return text;
  }
};

TEST_F(XmsTest, MultiplexFindsTheDriver) {
  Regs regs;
  regs.ax = 0x4300;
  machine().int86(0x2F, regs);
  // AL = 80h is the multiplex answer for an installed driver; AH comes back unchanged.
  EXPECT_EQ(regs.ax, 0x4380);

  regs = Regs{};
  regs.ax = 0x4310;
  machine().int86(0x2F, regs);
  EXPECT_EQ(regs.es, Xms::kEntryPoint.segment);
  EXPECT_EQ(regs.bx, Xms::kEntryPoint.offset);
}

TEST_F(XmsTest, WithoutADriverNobodyAnswersTheMultiplex) {
  install({.installed = false});
  for (uint16_t ax : {0x4300, 0x4310}) {
    Regs regs;
    regs.ax = ax;
    // Marker values: with no driver, a handler that still wrote an entry point into ES:BX would be
    // caught.
    regs.bx = 0x1234;
    regs.es = 0x5678;
    machine().int86(0x2F, regs);
    EXPECT_EQ(regs.ax, ax);
    EXPECT_EQ(regs.bx, 0x1234);
    EXPECT_EQ(regs.es, 0x5678);
  }
}

TEST_F(XmsTest, VersionGivesTheRevisionInBx) {
  install({.revision = 0x0209});
  const Regs regs = call(0x00);
  EXPECT_EQ(regs.ax, 0x0300);
  EXPECT_EQ(regs.bx, 0x0209);
}

TEST_F(XmsTest, FarCallToAnotherAddressIsAFault) {
  // The threadsafe style runs the fatal call in a freshly started copy of the test program, so
  // this process and its machine carry on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Regs regs;
  EXPECT_DEATH(machine().far_call(0x1234, 0x0000, regs), "no code there");
}

// An address with another segment:offset spelling is the same entry point.
TEST_F(XmsTest, EntryPointIsAnAddressNotASpelling) {
  Regs regs;
  regs.set_ah(0x00);
  // One segment more is 16 bytes up and the offset is 16 bytes down, so the linear address is the
  // same.
  machine().far_call(Xms::kEntryPoint.segment + 1, Xms::kEntryPoint.offset - 16, regs);
  EXPECT_EQ(regs.ax, 0x0300);
}

TEST_F(XmsTest, FreeMemoryFollowsAllocationAndFragmentation) {
  install({.free_kb = 100});
  EXPECT_EQ(query_free().largest_kb, 100);
  const uint16_t a = allocate(10);
  const uint16_t b = allocate(10);
  const uint16_t c = allocate(10);
  EXPECT_EQ(query_free().total_kb, 70);
  EXPECT_EQ(call(0x0A, b).ax, 1);
  EXPECT_EQ(query_free().total_kb, 80);
  // Two holes now: the 10 KB that b left and the 70 KB after c. The total counts both, the largest
  // only the second.
  EXPECT_EQ(query_free().largest_kb, 70);

  // First fit: a request that fits the hole goes there and gets the freed handle back.
  const uint32_t a_address = lock(a);
  const uint16_t d = allocate(5);
  EXPECT_EQ(d, b);
  EXPECT_EQ(lock(d), a_address + 10 * kKb);
  // Takes the whole 70 KB tail, as the hole has only 5 KB left after d. Those 5 KB are then all
  // that is free, so the request for 6 KB fails.
  const uint16_t e = allocate(70);
  EXPECT_EQ(lock(e), a_address + 30 * kKb);
  EXPECT_EQ(lock(c), a_address + 20 * kKb);
  EXPECT_EQ(query_free().largest_kb, 5);
  EXPECT_EQ(query_free().total_kb, 5);
  const Regs full = call(0x09, 6);
  EXPECT_EQ(full.ax, 0);
  EXPECT_EQ(full.bl(), 0xA0);
}

TEST_F(XmsTest, LockGivesALinearAddressAboveOneMegabyte) {
  const uint16_t handle = allocate(64);
  const Regs regs = call(0x0C, handle);
  ASSERT_EQ(regs.ax, 1);
  const uint32_t address = (static_cast<uint32_t>(regs.dx) << 16) | regs.bx;
  EXPECT_EQ(address, Xms::kPoolBase);
  const uint16_t next = allocate(1);
  // The second block starts right after the first, with no gap or header between them.
  EXPECT_EQ(lock(next), Xms::kPoolBase + 64 * kKb);
}

TEST_F(XmsTest, HandleInfoReportsLocksFreeHandlesAndSize) {
  install({.handles = 4});
  const uint16_t handle = allocate(7);
  lock(handle);
  lock(handle);
  Regs regs = call(0x0E, handle);
  EXPECT_EQ(regs.ax, 1);
  EXPECT_EQ(regs.bh(), 2);
  // One of the four handles is in use, which leaves three.
  EXPECT_EQ(regs.bl(), 3);
  EXPECT_EQ(regs.dx, 7);
  EXPECT_EQ(call(0x0D, handle).ax, 1);
  EXPECT_EQ(call(0x0E, handle).bh(), 1);
}

// A failed function changes AX and BL only: the caller's DX and BH are still there.
TEST_F(XmsTest, FailureSetsOnlyAxAndBl) {
  const Regs regs = call(0x0E, 0x0777, 0x5500);
  EXPECT_EQ(regs.ax, 0);
  // BH keeps the 55h passed in and BL becomes A2h, the code for an invalid handle.
  EXPECT_EQ(regs.bx, 0x55A2);
  EXPECT_EQ(regs.dx, 0x0777);
}

TEST_F(XmsTest, ErrorCodes) {
  // One failing call per row. A lambda without captures converts to a plain function pointer, so
  // each row receives the fixture as an argument.
  struct Case {
    const char* name;
    XmsConfig config;
    // Runs the steps before the failing call and returns its registers.
    Regs (*run)(XmsTest&);
    uint8_t error;
  };
  const Case cases[] = {
      {"unknown function", {}, [](XmsTest& t) { return t.call(0x07); }, 0x80},
      {"allocate, no memory", {.free_kb = 0}, [](XmsTest& t) { return t.call(0x09, 1); }, 0xA0},
      {"allocate, too large", {.free_kb = 50}, [](XmsTest& t) { return t.call(0x09, 51); }, 0xA0},
      {"allocate, no handle", {.handles = 0}, [](XmsTest& t) { return t.call(0x09, 1); }, 0xA1},
      {"allocate, handles used up",
       {.handles = 2},
       [](XmsTest& t) {
         t.allocate(1);
         t.allocate(1);
         return t.call(0x09, 1);
       },
       0xA1},
      {"free handle 0", {}, [](XmsTest& t) { return t.call(0x0A, 0); }, 0xA2},
      {"free twice",
       {},
       [](XmsTest& t) {
         const uint16_t handle = t.allocate(1);
         t.call(0x0A, handle);
         return t.call(0x0A, handle);
       },
       0xA2},
      {"free locked",
       {},
       [](XmsTest& t) {
         const uint16_t handle = t.allocate(1);
         t.lock(handle);
         return t.call(0x0A, handle);
       },
       0xAB},
      {"lock invalid", {}, [](XmsTest& t) { return t.call(0x0C, 9); }, 0xA2},
      {"lock count overflow",
       {},
       [](XmsTest& t) {
         const uint16_t handle = t.allocate(1);
         // The lock count is reported in the 8-bit BH, so 255 locks fill it and the next one must
         // fail rather than wrap to 0.
         for (int i = 0; i < 255; ++i) t.lock(handle);
         return t.call(0x0C, handle);
       },
       0xAC},
      {"unlock not locked", {}, [](XmsTest& t) { return t.call(0x0D, t.allocate(1)); }, 0xAA},
      {"unlock invalid", {}, [](XmsTest& t) { return t.call(0x0D, 3); }, 0xA2},
      {"info invalid", {}, [](XmsTest& t) { return t.call(0x0E, 3); }, 0xA2},
      {"reallocate invalid", {}, [](XmsTest& t) { return t.call(0x0F, 3, 1); }, 0xA2},
      {"reallocate locked",
       {},
       [](XmsTest& t) {
         const uint16_t handle = t.allocate(1);
         t.lock(handle);
         return t.call(0x0F, handle, 2);
       },
       0xAB},
      {"reallocate too large",
       {.free_kb = 10},
       [](XmsTest& t) { return t.call(0x0F, t.allocate(4), 11); },
       0xA0},
  };
  for (const Case& c : cases) {
    // Every row gets its own machine, so handles and locks from one case cannot affect the next.
    install(c.config);
    const Regs regs = c.run(*this);
    EXPECT_EQ(regs.ax, 0) << c.name;
    EXPECT_EQ(regs.bl(), c.error) << c.name;
  }
}

TEST_F(XmsTest, MoveToABlockAndBack) {
  const uint16_t handle = allocate(1);
  put_text(kBuffer, "extended memory!");
  ASSERT_EQ(move(16, 0, kBuffer.packed(), handle, 100).ax, 1);
  // A different place from the original text, so the comparison cannot succeed on bytes that were
  // there already.
  const FarPtr back{kBuffer.segment, 0x0200};
  ASSERT_EQ(move(16, handle, 100, 0, back.packed()).ax, 1);
  EXPECT_EQ(get_text(back, 16), "extended memory!");

  // Between two blocks, and up to the very end of a block.
  const uint16_t other = allocate(1);
  // Offset 1008 plus 16 bytes ends exactly at 1024, the last position that fits.
  ASSERT_EQ(move(16, handle, 100, other, kKb - 16).ax, 1);
  ASSERT_EQ(move(16, other, kKb - 16, 0, back.packed() + 0x100).ax, 1);
  EXPECT_EQ(get_text(FarPtr{back.segment, 0x0300}, 16), "extended memory!");
  EXPECT_EQ(move(0, other, kKb, 0, back.packed()).ax, 1);  // nothing to move at the end
}

// Overlapping ranges in one block come out as if copied through a buffer, in both directions.
TEST_F(XmsTest, OverlappingMovesInOneBlock) {
  const uint16_t handle = allocate(1);
  put_text(kBuffer, "0123456789");
  ASSERT_EQ(move(10, 0, kBuffer.packed(), handle, 0).ax, 1);
  // Source 0 to 7 and destination 2 to 9 overlap. A plain forward copy would read bytes it had
  // just written and give 0101010101.
  ASSERT_EQ(move(8, handle, 0, handle, 2).ax, 1);
  ASSERT_EQ(move(10, handle, 0, 0, kBuffer.packed()).ax, 1);
  EXPECT_EQ(get_text(kBuffer, 10), "0101234567");
  // Now the destination lies below the source: 01234567 moves back to the start and the last two
  // bytes keep their 67.
  ASSERT_EQ(move(8, handle, 2, handle, 0).ax, 1);
  ASSERT_EQ(move(10, handle, 0, 0, kBuffer.packed()).ax, 1);
  EXPECT_EQ(get_text(kBuffer, 10), "0123456767");
}

TEST_F(XmsTest, BadMovesFailAndChangeNothing) {
  const uint16_t handle = allocate(1);  // 1024 bytes
  const uint32_t conventional = kBuffer.packed();
  struct Case {
    const char* name;
    uint32_t length;
    uint16_t source_handle;
    uint32_t source_offset;
    uint16_t dest_handle;
    uint32_t dest_offset;
    uint8_t error;
  };
  // An offset beyond the end has its own code for each side (A4h, A6h), while a start inside with
  // too great a length gives A7h. Conventional memory ends at 1 MB: FFFF:0020 is linear 100010h,
  // already past it, while FFFF:0000 is inside but 32 bytes run over. Offset FFFFFFFEh plus length
  // 2 is 0 in 32 bits, so a bounds check on a wrapped sum would wrongly accept it.
  const Case cases[] = {
      {"odd length", 3, 0, conventional, handle, 0, 0xA7},
      {"source handle", 2, 9, 0, handle, 0, 0xA3},
      {"source offset past the block", 2, handle, kKb + 2, 0, conventional, 0xA4},
      {"source runs past the block", 4, handle, kKb - 2, 0, conventional, 0xA7},
      {"source past 1 MB", 2, 0, FarPtr{0xFFFF, 0x0020}.packed(), handle, 0, 0xA4},
      {"source runs past 1 MB", 32, 0, FarPtr{0xFFFF, 0x0000}.packed(), handle, 0, 0xA7},
      {"destination handle", 2, 0, conventional, 7, 0, 0xA5},
      {"destination offset past the block", 2, 0, conventional, handle, 0xFFFFFFFE, 0xA6},
      {"destination runs past the block", 0xFFFFFFFE, 0, conventional, handle, 2, 0xA7},
      {"destination past 1 MB", 2, handle, 0, 0, FarPtr{0xFFFF, 0x8000}.packed(), 0xA6},
  };
  put_text(kBuffer, "keep");
  for (const Case& c : cases) {
    const Regs regs =
        move(c.length, c.source_handle, c.source_offset, c.dest_handle, c.dest_offset);
    EXPECT_EQ(regs.ax, 0) << c.name;
    EXPECT_EQ(regs.bl(), c.error) << c.name;
  }
  EXPECT_EQ(get_text(kBuffer, 4), "keep");
  // Copies the start of the block over the text: four zero bytes show that none of the failed
  // moves wrote there.
  ASSERT_EQ(move(4, handle, 0, 0, conventional).ax, 1);
  EXPECT_EQ(get_text(kBuffer, 4), std::string(4, '\0'));
}

TEST_F(XmsTest, ReallocateKeepsTheDataWhetherTheBlockGrowsInPlaceOrMoves) {
  install({.free_kb = 100});
  const uint16_t a = allocate(2);
  put_text(kBuffer, "data");
  // The text sits in the last four bytes of the 2 KB, so it survives a later move only if the
  // whole block is copied.
  ASSERT_EQ(move(4, 0, kBuffer.packed(), a, 2 * kKb - 4).ax, 1);

  // Room behind it: the block grows where it is.
  const uint32_t before = lock(a);
  // Reallocation refuses a locked block, so the lock taken to learn the address is released first.
  call(0x0D, a);
  ASSERT_EQ(call(0x0F, a, 5).ax, 1);
  EXPECT_EQ(lock(a), before);
  call(0x0D, a);

  // Boxed in by the next block: it moves to the first hole that takes it.
  const uint16_t b = allocate(5);
  ASSERT_EQ(call(0x0F, a, 20).ax, 1);
  // Block a held the first 5 KB and b the next 5, so the first hole of 20 KB starts 10 KB in.
  EXPECT_EQ(lock(a), before + 10 * kKb);
  EXPECT_EQ(call(0x0E, a).dx, 20);
  ASSERT_EQ(move(4, a, 2 * kKb - 4, 0, kBuffer.packed() + 16).ax, 1);
  EXPECT_EQ(get_text(FarPtr{kBuffer.segment, 16}, 4), "data");
  // 100 KB less 20 for a and 5 for b; the 5 KB that a left behind are free again.
  EXPECT_EQ(query_free().total_kb, 75);

  // Shrinking keeps the start of the block; the end is gone.
  call(0x0D, a);
  ASSERT_EQ(call(0x0F, a, 1).ax, 1);
  // Starts at byte 1022, inside the block, but four bytes would run past its new end at 1024.
  EXPECT_EQ(move(4, a, kKb - 2, 0, kBuffer.packed()).bl(), 0xA7);
  EXPECT_EQ(call(0x0A, b).ax, 1);
  EXPECT_EQ(query_free().total_kb, 99);
}

TEST_F(XmsTest, ZeroSizedBlocksTakeAHandleButNoMemory) {
  install({.free_kb = 0, .handles = 2});
  const uint16_t handle = allocate(0);
  EXPECT_EQ(call(0x0E, handle).bl(), 1);
  EXPECT_EQ(call(0x0E, handle).dx, 0);
  EXPECT_EQ(call(0x0A, handle).ax, 1);
}

// Environment variables belong to the whole process, so they are cleared after each test to keep
// them from configuring machines built later.
class XmsSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("PC_XMS");
    unsetenv("PC_XMS_HANDLES");
  }
};

TEST_F(XmsSettingsTest, Values) {
  // A null setting means the variable is unset. Turning the driver off leaves the default sizes in
  // place, whereas a size of 0 still installs it, with no memory to give.
  struct Case {
    const char* xms;
    const char* handles;
    bool installed;
    uint16_t free_kb, handle_count;
  };
  for (const Case& c : {Case{nullptr, nullptr, true, 15360, 32},
                        Case{"off", nullptr, false, 15360, 32}, Case{"0", "0", true, 0, 0},
                        Case{"65535", "255", true, 65535, 255}, Case{"", "", true, 15360, 32}}) {
    c.xms ? setenv("PC_XMS", c.xms, 1) : unsetenv("PC_XMS");
    c.handles ? setenv("PC_XMS_HANDLES", c.handles, 1) : unsetenv("PC_XMS_HANDLES");
    const XmsConfig config = xms_config_from_settings();
    EXPECT_EQ(config.installed, c.installed) << (c.xms ? c.xms : "unset");
    EXPECT_EQ(config.free_kb, c.free_kb) << (c.xms ? c.xms : "unset");
    EXPECT_EQ(config.handles, c.handle_count) << (c.handles ? c.handles : "unset");
  }
}

TEST_F(XmsSettingsTest, BadValuesStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each value is just outside what is accepted: 65536 does not fit in 16 bits, the word off must
  // be lower case, and 255 is the most handles allowed.
  for (const auto& [name, value] :
       {std::pair{"PC_XMS", "65536"}, std::pair{"PC_XMS", "Off"}, std::pair{"PC_XMS", "-1"},
        std::pair{"PC_XMS_HANDLES", "256"}}) {
    setenv(name, value, 1);
    // The variable's name is also the pattern for the error output, so the message has to say
    // which setting was wrong.
    EXPECT_EXIT(xms_config_from_settings(), ::testing::ExitedWithCode(2), name) << value;
    unsetenv(name);
  }
}

TEST_F(XmsSettingsTest, TheMachineReadsTheSettingsWhenItIsBuilt) {
  // Must be set before the reset, because the settings are read while the machine is being built.
  setenv("PC_XMS", "off", 1);
  reset_machine();
  Regs regs;
  regs.ax = 0x4300;
  machine().int86(0x2F, regs);
  EXPECT_EQ(regs.ax, 0x4300);
  reset_machine();
}

}  // namespace
}  // namespace pc
