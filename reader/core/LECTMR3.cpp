#include "reader/core/LECTMR3.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "docformat/docformat.hpp"
#include "pc/machine.hpp"
#include "reader/tools/MemvMore.hpp"

namespace volumina {

namespace {

// One block of the chapter: what a load scans at a time, and afterwards the part of the
// chapter that lines are read from without going to the file.
constexpr size_t kBlockSize = size_t{128} << 10;

// Where the page's lines lie in the chapter's stored text (offsets from the chapter's text
// position). Lines follow each other without gaps once the first ordinary line is met, so
// starts[k] is where line k + 1 begins and line k ends (its CR included, if it has one).
struct Store {
  uint32_t* starts = nullptr;  // line_count + 1 entries in use
  size_t capacity = 0;         // entries
  uint32_t lines = 0;          // ordinary lines indexed
  bool ended = false;          // an end line closed the chapter: it is line lines + 1
  bool from_file = false;
  uint16_t file = 0;
  uint32_t base = 0;             // absolute file position of offset 0
  std::vector<uint8_t> memory;   // the stored text of a page read from memory
  uint32_t block_at = 0;         // chapter offset of block[0]
  size_t block_size = 0;         // bytes of the block that hold the chapter's text
  size_t memory_limit = kPageMemoryLimit;
};
Store store;
alignas(16) uint8_t block[kBlockSize];

void ReleaseStore() {
  std::free(store.starts);
  store.starts = nullptr;
  store.capacity = 0;
  store.lines = 0;
  store.ended = false;
  store.from_file = false;
  store.memory = {};
  store.block_at = 0;
  store.block_size = 0;
}

// Room for one more entry; false when the index may not grow or memory ran out.
bool Reserve(size_t entries) {
  if (entries <= store.capacity) return true;
  size_t wanted = store.capacity < 1024 ? 1024 : store.capacity * 2;
  const size_t most = store.memory_limit / sizeof(uint32_t);
  if (wanted > most) wanted = most;
  if (entries > wanted) return false;
  void* grown = std::realloc(store.starts, wanted * sizeof(uint32_t));
  if (grown == nullptr) return false;
  store.starts = static_cast<uint32_t*>(grown);
  store.capacity = wanted;
  return true;
}

enum class LineResult { more, end, no_memory };

// Takes one complete stored line at chapter offset *at* of *taken* bytes.
LineResult AddLine(uint32_t at, uint8_t first_plain, size_t length, size_t taken) {
  const bool end_line = length > 0 && first_plain == kEndLineMark;
  if (end_line && store.lines == 0) return LineResult::more;
  if (end_line) {
    store.ended = true;
    Page.tail = store.lines + 1;
    return LineResult::end;
  }
  if (!Reserve(static_cast<size_t>(store.lines) + 2)) return LineResult::no_memory;
  if (store.lines == 0) store.starts[0] = at;
  ++store.lines;
  store.starts[store.lines] = at + static_cast<uint32_t>(taken);
  const PageLine line = store.lines;
  if (line == 1) {
    Page.head = Page.cursor_line = Page.top_line = line;
    Page.cursor_number = 1;
  }
  Page.tail = line;
  Page.line_count = line;
  if (line % 100 == 0) ShowLineNumber(line);
  if (line == Page.top_number) {
    Page.top_line = Page.cursor_line = line;
    Page.cursor_number = line;
  }
  return LineResult::more;
}

// Indexes the complete lines of bytes [from, size) of *bytes*, which start at chapter offset
// *at*; returns where the first incomplete line begins, or nothing when the chapter ended
// (end line or no memory, *result* tells).
size_t IndexLines(const uint8_t* bytes, size_t size, size_t from, uint32_t at,
                  LineResult& result) {
  result = LineResult::more;
  size_t i = from;
  while (i < size) {
    const docformat::StoredLine s = docformat::next_stored_line({bytes + i, size - i});
    if (!s.complete) break;
    const uint8_t first = static_cast<uint8_t>(bytes[i] ^ kTextKey);
    result = AddLine(at + static_cast<uint32_t>(i), first, s.length, s.taken);
    if (result != LineResult::more) return i;
    i += s.taken;
  }
  return i;
}

void OutOfMemory() {
  FreePage();
  InitPage();
  MessageBox(
      "Pas assez de m\x82"
      "moire !",
      'E');
}

// The stored bytes [start, start + size) of the chapter, or nullptr when the file does not
// hold them.
const uint8_t* StoredBytes(uint32_t start, size_t size) {
  if (!store.from_file) {
    if (start + size > store.memory.size()) return nullptr;
    return store.memory.data() + start;
  }
  const uint64_t end = uint64_t{start} + size;
  if (start < store.block_at || end > store.block_at + uint64_t{store.block_size}) {
    // Scrolling back reads the block that ends at the line, scrolling on the one that starts
    // there, so that the next lines in the same direction are in memory too.
    uint32_t at = start;
    if (start < store.block_at) at = end > kBlockSize ? static_cast<uint32_t>(end - kBlockSize) : 0;
    store.block_size = 0;
    const uint64_t absolute = uint64_t{store.base} + at;
    auto& dos = pc::machine().dos;
    if (absolute > static_cast<uint64_t>(INT32_MAX) ||
        !dos.seek(store.file, static_cast<int32_t>(absolute), pc::SeekFrom::start).ok()) {
      return nullptr;
    }
    const pc::DosResult got = dos.read(store.file, block, kBlockSize);
    if (!got.ok()) return nullptr;
    store.block_at = at;
    store.block_size = got.value;
    if (end > store.block_at + uint64_t{store.block_size}) return nullptr;
  }
  return block + (start - store.block_at);
}

}  // namespace

void ReadPageText(uint16_t file) {
  ReleaseStore();
  auto& dos = pc::machine().dos;
  const pc::DosResult here = dos.seek(file, 0, pc::SeekFrom::current);
  if (!here.ok()) return;
  store.from_file = true;
  store.file = file;
  store.base = here.value;
  // The block is refilled behind the first incomplete line, so a line is never read twice.
  uint32_t at = 0;
  size_t have = 0;
  for (;;) {
    const pc::DosResult got =
        dos.read(file, block + have, static_cast<uint32_t>(kBlockSize - have));
    if (!got.ok()) break;
    const bool at_end = got.value < kBlockSize - have;
    have += got.value;
    LineResult result;
    const size_t used = IndexLines(block, have, 0, at, result);
    if (result == LineResult::no_memory) return OutOfMemory();
    if (result == LineResult::end || at_end) {
      // The block stays as it is: the chapter's last lines are in it.
      store.block_at = at;
      store.block_size = have;
      return;
    }
    std::memmove(block, block + used, have - used);
    at += static_cast<uint32_t>(used);
    have -= used;
  }
}

void ReadPageText(std::span<const uint8_t> stored) {
  ReleaseStore();
  store.memory.assign(stored.begin(), stored.end());
  LineResult result;
  IndexLines(store.memory.data(), store.memory.size(), 0, 0, result);
  if (result == LineResult::no_memory) OutOfMemory();
}

LineText ReadLine(PageLine line) {
  LineText text;
  if (line == kNoLine || line > store.lines) return text;
  const uint32_t start = store.starts[line - 1];
  size_t size = store.starts[line] - start;
  const uint8_t* bytes = StoredBytes(start, size);
  if (bytes == nullptr) return text;
  auto* out = reinterpret_cast<uint8_t*>(text.chars.data());
  docformat::unscramble({bytes, size}, {out, size});
  if (size > 0 && out[size - 1] == docformat::kLineEnd) --size;
  out[size] = 0;
  text.length = static_cast<uint8_t>(size);
  return text;
}

PageLine NextLine(PageLine line) {
  return line == kNoLine || line >= Page.tail ? kNoLine : line + 1;
}

PageLine PreviousLine(PageLine line) { return line <= 1 ? kNoLine : line - 1; }

void FreePage() { ReleaseStore(); }

void InitPage() {
  Page.head = Page.tail = Page.cursor_line = Page.top_line = kNoLine;
  Page.line_count = 0;
  Page.cursor_column = Window.left;
  Page.cursor_row = Window.top;
  Page.link_target_position = 0;
  Page.link_target_name[0] = 0;
  Page.horizontal_offset = 0;
}

void SetPageMemoryLimit(size_t bytes) { store.memory_limit = bytes; }

}  // namespace volumina
