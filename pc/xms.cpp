/*
 * Serves the XMS driver calls of a DOS program from host memory. multiplex reports the driver and
 * its entry point, and far_call at that point picks the function from AH. Blocks live in blocks_,
 * sorted by their place in a pool measured in KB; free space is not stored but worked out from the
 * spaces between them. Each block owns its bytes in a vector, and its start matters for placement
 * and for the address that lock returns. Pointers from find last only until blocks_ changes.
 */
#include "pc/xms.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "pc/machine.hpp"
#include "pc/settings.hpp"

namespace pc {
namespace {

constexpr uint16_t kSpecificationVersion = 0x0300;
constexpr uint32_t kBytesPerKb = 1024;

void succeed(Regs& regs) { regs.ax = 1; }

// AX = 0 marks the failure and BL carries the reason; the rest of the registers keep the caller's
// values.
void fail(Regs& regs, XmsError error) {
  regs.ax = 0;
  regs.set_bl(static_cast<uint8_t>(error));
}

}  // namespace

XmsConfig xms_config_from_settings() {
  XmsConfig config;
  // The same setting holds either the word off or a size in KB, so the word is tested before it is
  // read as a number.
  if (const auto value = setting("PC_XMS"); value && *value == "off") {
    config.installed = false;
  } else {
    config.free_kb = static_cast<uint16_t>(setting_number("PC_XMS", config.free_kb, 0, 0xFFFF));
  }
  config.handles = static_cast<uint16_t>(setting_number("PC_XMS_HANDLES", config.handles, 0, 255));
  return config;
}

Xms::Xms() { configure(xms_config_from_settings()); }

// Drops every block, so handles given out earlier become invalid.
void Xms::configure(const XmsConfig& config) {
  config_ = config;
  // Handles run from 1 to 255. allocate indexes a table of 256 with them, and info reports the
  // free count in one byte.
  config_.handles = std::min<uint16_t>(config_.handles, 255);
  blocks_.clear();
}

// When not installed the registers stay untouched, and the program does not get the 80h that means
// a driver is present.
void Xms::multiplex(Regs& regs) {
  if (!config_.installed) return;
  switch (regs.ax) {
    case 0x4300:
      regs.set_al(0x80);
      break;
    case 0x4310:
      regs.es = kEntryPoint.segment;
      regs.bx = kEntryPoint.offset;
      break;
    default:
      break;
  }
}

void Xms::far_call(uint16_t segment, uint16_t offset, Regs& regs) {
  // A far call anywhere else would run whatever bytes lie there: a fault of the calling program.
  if (!config_.installed || Memory::linear(segment, offset) != Memory::linear(kEntryPoint)) {
    std::fprintf(stderr, "far call to %04X:%04X: no code there (XMS driver %s)\n", segment, offset,
                 config_.installed ? "elsewhere" : "not installed");
    std::abort();
  }
  switch (regs.ah()) {
    case 0x00:
      return version(regs);
    case 0x08:
      return query_free(regs);
    case 0x09:
      return allocate(regs);
    case 0x0A:
      return release(regs);
    case 0x0B:
      return move(regs);
    case 0x0C:
      return lock(regs);
    case 0x0D:
      return unlock(regs);
    case 0x0E:
      return info(regs);
    case 0x0F:
      return reallocate(regs);
    default:
      return fail(regs, XmsError::kNotImplemented);
  }
}

Xms::Block* Xms::find(uint16_t handle) {
  // Handle 0 stands for conventional memory in move and never names a block.
  if (handle == 0) return nullptr;
  for (Block& block : blocks_) {
    if (block.handle == handle) return &block;
  }
  return nullptr;
}

// Relies on blocks_ being sorted by start. In a pool of 100 KB with blocks at 0 (10 KB) and 30 (20
// KB) the gaps are 20 KB at 10 and 50 KB at 50. The ignored block counts as free space.
std::vector<Xms::Gap> Xms::gaps(const Block* ignored) const {
  std::vector<Gap> result;
  uint32_t cursor = 0;
  for (const Block& block : blocks_) {
    if (&block == ignored || block.size_kb == 0) continue;
    if (block.start_kb > cursor) result.push_back({cursor, block.start_kb - cursor});
    cursor = std::max(cursor, block.start_kb + block.size_kb);
  }
  if (config_.free_kb > cursor) result.push_back({cursor, config_.free_kb - cursor});
  return result;
}

std::optional<uint32_t> Xms::first_fit(uint32_t size_kb, const Block* ignored) const {
  for (const Gap& gap : gaps(ignored)) {
    if (gap.size_kb >= size_kb) return gap.start_kb;
  }
  // An empty block needs no room, so it is granted even when the pool is full.
  if (size_kb == 0) return 0;
  return std::nullopt;
}

uint32_t Xms::free_kb() const {
  uint32_t used = 0;
  for (const Block& block : blocks_) used += block.size_kb;
  return config_.free_kb - used;
}

unsigned Xms::free_handles() const {
  return config_.handles - static_cast<unsigned>(blocks_.size());
}

// Inserts before the first block that starts later, which keeps the order gaps depends on. An
// empty block may share its start with another.
void Xms::place(Block block) {
  const auto at = std::find_if(blocks_.begin(), blocks_.end(),
                               [&](const Block& other) { return other.start_kb > block.start_kb; });
  blocks_.insert(at, std::move(block));
}

void Xms::version(Regs& regs) {
  regs.ax = kSpecificationVersion;
  regs.bx = config_.revision;
  regs.dx = 0;
}

// AX returns the largest gap and DX the total, so succeed is not used here. With gaps of 20 and 50
// KB that is 50 and 70: a request for 60 KB fails although 70 are free.
void Xms::query_free(Regs& regs) {
  uint32_t largest = 0;
  for (const Gap& gap : gaps(nullptr)) largest = std::max(largest, gap.size_kb);
  const uint32_t total = free_kb();
  regs.ax = static_cast<uint16_t>(largest);
  regs.dx = static_cast<uint16_t>(total);
  regs.set_bl(total == 0 ? static_cast<uint8_t>(XmsError::kAllMemoryAllocated) : 0);
}

void Xms::allocate(Regs& regs) {
  if (free_handles() == 0) return fail(regs, XmsError::kNoHandleFree);
  const uint16_t size_kb = regs.dx;
  const auto start_kb = first_fit(size_kb, nullptr);
  if (!start_kb) return fail(regs, XmsError::kAllMemoryAllocated);
  // The lowest handle not in use, so that a freed handle comes back first.
  std::array<bool, 256> used{};
  for (const Block& block : blocks_) used[block.handle] = true;
  // The search ends inside the table, since free_handles() above showed that fewer than 255
  // handles are taken. With 1 and 3 in use it stops at 2.
  uint16_t handle = 1;
  while (used[handle]) ++handle;
  Block block;
  block.handle = handle;
  block.start_kb = *start_kb;
  block.size_kb = size_kb;
  block.data.assign(size_t{size_kb} * kBytesPerKb, 0);
  place(std::move(block));
  regs.dx = handle;
  succeed(regs);
}

void Xms::release(Regs& regs) {
  Block* block = find(regs.dx);
  if (block == nullptr) return fail(regs, XmsError::kInvalidHandle);
  // A locked block's address has been given to the program, so neither release nor reallocate may
  // touch it.
  if (block->lock_count > 0) return fail(regs, XmsError::kLocked);
  blocks_.erase(blocks_.begin() + (block - blocks_.data()));
  succeed(regs);
}

void Xms::move(Regs& regs) {
  Memory& memory = machine().memory;
  // DS:SI points to 16 packed bytes: length at 0, source handle at 4 and offset at 6, destination
  // handle at 10 and offset at 12.
  const uint32_t at = Memory::linear(regs.ds, regs.si);
  const uint32_t length = memory.read32(at);
  const uint16_t source_handle = memory.read16(at + 4);
  const uint32_t source_offset = memory.read32(at + 6);
  const uint16_t dest_handle = memory.read16(at + 10);
  const uint32_t dest_offset = memory.read32(at + 12);

  if (length % 2 != 0) return fail(regs, XmsError::kInvalidLength);

  // Resolves one side of the move; the range check is done on 64 bits so nothing wraps.
  const auto resolve = [&](uint16_t handle, uint32_t offset, XmsError bad_handle,
                           XmsError bad_offset) -> std::optional<XmsError> {
    uint64_t start = offset;
    uint64_t limit = Memory::kSize;
    if (handle == 0) {
      // For handle 0 the offset field is a packed segment:offset pair, so it is turned into a
      // linear address before the range check.
      start = Memory::linear(FarPtr::unpacked(offset));
    } else {
      const Block* block = find(handle);
      if (block == nullptr) return bad_handle;
      limit = block->data.size();
    }
    // In a 1 KB block, offset 1024 with length 2 is a bad offset, while offset 1020 with length 8
    // passes here and fails on length below. An empty move may point right at the end.
    if (start > limit || (start == limit && length > 0)) return bad_offset;
    if (start + length > limit) return XmsError::kInvalidLength;
    return std::nullopt;
  };
  if (auto error = resolve(source_handle, source_offset, XmsError::kInvalidSourceHandle,
                           XmsError::kInvalidSourceOffset)) {
    return fail(regs, *error);
  }
  if (auto error = resolve(dest_handle, dest_offset, XmsError::kInvalidDestHandle,
                           XmsError::kInvalidDestOffset)) {
    return fail(regs, *error);
  }

  if (length == 0) return succeed(regs);

  // Both sides have been checked, so a failed move changes nothing and the length is bounded by
  // real memory. Going through a buffer keeps overlapping source and destination correct.
  std::vector<uint8_t> buffer(length);
  if (source_handle == 0) {
    memory.read(Memory::linear(FarPtr::unpacked(source_offset)), buffer);
  } else {
    const Block* block = find(source_handle);
    std::memcpy(buffer.data(), block->data.data() + source_offset, length);
  }
  if (dest_handle == 0) {
    memory.write(Memory::linear(FarPtr::unpacked(dest_offset)), buffer);
  } else {
    Block* block = find(dest_handle);
    std::memcpy(block->data.data() + dest_offset, buffer.data(), length);
  }
  succeed(regs);
}

void Xms::lock(Regs& regs) {
  Block* block = find(regs.dx);
  if (block == nullptr) return fail(regs, XmsError::kInvalidHandle);
  if (block->lock_count == kMaxLockCount) return fail(regs, XmsError::kLockCountOverflow);
  ++block->lock_count;
  // The address is returned in DX:BX, high word first. A block starting 64 KB further into the
  // pool gets a DX one higher.
  const uint32_t address = kPoolBase + block->start_kb * kBytesPerKb;
  regs.dx = static_cast<uint16_t>(address >> 16);
  regs.bx = static_cast<uint16_t>(address & 0xFFFF);
  succeed(regs);
}

void Xms::unlock(Regs& regs) {
  Block* block = find(regs.dx);
  if (block == nullptr) return fail(regs, XmsError::kInvalidHandle);
  if (block->lock_count == 0) return fail(regs, XmsError::kNotLocked);
  --block->lock_count;
  succeed(regs);
}

void Xms::info(Regs& regs) {
  const Block* block = find(regs.dx);
  if (block == nullptr) return fail(regs, XmsError::kInvalidHandle);
  regs.set_bh(block->lock_count);
  regs.set_bl(static_cast<uint8_t>(free_handles()));
  regs.dx = block->size_kb;
  succeed(regs);
}

// Checks everything before changing anything, so on failure the block keeps its place, size and
// contents. The handle stays the same even when the block moves.
void Xms::reallocate(Regs& regs) {
  Block* block = find(regs.dx);
  if (block == nullptr) return fail(regs, XmsError::kInvalidHandle);
  if (block->lock_count > 0) return fail(regs, XmsError::kLocked);
  const uint16_t size_kb = regs.bx;
  // The block's own room counts as free: it grows in place when it can, else it moves.
  const std::vector<Gap> room = gaps(block);
  // A block of 10 KB at 10 with the next one at 30 sees a gap of 20 KB at 10. Growing to 20 KB
  // ends at 30 and fits; 21 KB does not.
  const bool fits_in_place = std::any_of(room.begin(), room.end(), [&](const Gap& gap) {
    return gap.start_kb <= block->start_kb &&
           block->start_kb + size_kb <= gap.start_kb + gap.size_kb;
  });
  std::optional<uint32_t> start_kb = block->start_kb;
  // Shrinking never needs a new place, so only a block that grows beyond its gap is searched for
  // again.
  if (size_kb > block->size_kb && !fits_in_place) start_kb = first_fit(size_kb, block);
  if (!start_kb) return fail(regs, XmsError::kAllMemoryAllocated);
  // The block is taken out and put back through place because a new start may change its position
  // in the order. The erase index is worked out while the pointer is still valid.
  Block moved = std::move(*block);
  blocks_.erase(blocks_.begin() + (block - blocks_.data()));
  moved.start_kb = *start_kb;
  moved.size_kb = size_kb;
  // Old contents survive up to the smaller of the two sizes, and added bytes are zero.
  moved.data.resize(size_t{size_kb} * kBytesPerKb, 0);
  place(std::move(moved));
  succeed(regs);
}

}  // namespace pc
