#include "reader/core/LECTMR3.hpp"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "docformat/docformat.hpp"
#include "pc/machine.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/tools/MemvMore.hpp"

namespace volumina {

namespace {

// One block of the chapter: what a load scans at a time, and afterwards the part of the
// chapter that lines are read from without going to the file.
constexpr size_t kBlockSize = size_t{128} << 10;
constexpr size_t kCut = kMaxLineLength;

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
  uint32_t base = 0;            // absolute file position of offset 0
  std::vector<uint8_t> memory;  // the stored text of a page read from memory
  uint32_t block_at = 0;        // chapter offset of block[0]
  size_t block_size = 0;        // bytes of the block that hold the chapter's text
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

// Takes one complete stored line at chapter offset *at* of *taken* bytes (the page's fields
// follow with PageFromStore).
LineResult AddLine(uint32_t at, uint8_t first_plain, size_t length, size_t taken) {
  const bool end_line = length > 0 && first_plain == kEndLineMark;
  if (end_line && store.lines == 0) return LineResult::more;
  if (end_line) {
    store.ended = true;
    return LineResult::end;
  }
  if (!Reserve(size_t{store.lines} + 2)) return LineResult::no_memory;
  if (store.lines == 0) store.starts[0] = at;
  ++store.lines;
  store.starts[store.lines] = at + static_cast<uint32_t>(taken);
  return LineResult::more;
}

// The page's list after lines [before + 1, store.lines] were indexed: its ends, the count, and
// the top line once the line numbered Page.top_number is among them.
void PageFromStore(uint32_t before) {
  const uint32_t lines = store.lines;
  if (lines == 0) return;
  if (before == 0) {
    vars().Page.head = vars().Page.cursor_line = vars().Page.top_line = 1;
    vars().Page.cursor_number = 1;
  }
  vars().Page.line_count = lines;
  vars().Page.tail = store.ended ? lines + 1 : lines;
  if (vars().Page.top_number > before && vars().Page.top_number <= lines) {
    vars().Page.top_line = vars().Page.cursor_line = vars().Page.top_number;
    vars().Page.cursor_number = vars().Page.top_number;
  }
}

// Bit k is set when bytes[k] is a stored line end, for the 64 bytes from *bytes*.
inline uint64_t LineEnds64(const uint8_t* bytes) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(docformat::kStoredLineEnd));
  const auto ends16 = [&](int k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))};
  };
  return ends16(0) | ends16(1) << 16 | ends16(2) << 32 | ends16(3) << 48;
#else
  uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) {
    mask |= uint64_t{bytes[k] == docformat::kStoredLineEnd} << k;
  }
  return mask;
#endif
}

// Takes the lines from *start* up to a CR at *end* (or only the cut ones before *end* when it is
// none), of *bytes* at chapter offset *at*; returns where the next line starts, or where the
// chapter ended when *result* says so.
size_t TakeLines(const uint8_t* bytes, uint32_t at, size_t start, size_t end, bool line_end,
                 LineResult& result) {
  while (end - start >= kCut) {
    result = AddLine(at + static_cast<uint32_t>(start), bytes[start] ^ kTextKey, kCut, kCut);
    if (result != LineResult::more) return start;
    start += kCut;
  }
  if (!line_end) return start;
  const uint8_t first = end > start ? bytes[start] ^ kTextKey : 0;
  result = AddLine(at + static_cast<uint32_t>(start), first, end - start, end - start + 1);
  return result == LineResult::more ? end + 1 : start;
}

// IndexLines without the page's fields.
size_t ScanLines(const uint8_t* bytes, size_t size, size_t from, uint32_t at, LineResult& result) {
  size_t start = from;
  size_t q = from;
  // The index's fields stay in registers while ordinary lines go by; the long way reads them
  // again.
  uint32_t* starts = store.starts;
  uint32_t lines = store.lines;
  size_t room = store.capacity;
  for (; q + 64 <= size; q += 64) {
    for (uint64_t ends = LineEnds64(bytes + q); ends != 0; ends &= ends - 1) {
      const size_t end = q + static_cast<size_t>(std::countr_zero(ends));
      // An ordinary line of the index's room is just one more start; anything else (a cut
      // before it, an end line, the first line, a full index) goes the long way.
      if (end - start < kCut && lines != 0 && lines + size_t{2} <= room &&
          (end == start || (bytes[start] ^ kTextKey) != kEndLineMark)) {
        starts[lines + 1] = at + static_cast<uint32_t>(end + 1);
        ++lines;
        start = end + 1;
        continue;
      }
      store.lines = lines;
      start = TakeLines(bytes, at, start, end, true, result);
      if (result != LineResult::more) return start;
      starts = store.starts;
      lines = store.lines;
      room = store.capacity;
    }
  }
  store.lines = lines;
  for (; q < size; ++q) {
    if (bytes[q] != docformat::kStoredLineEnd) continue;
    start = TakeLines(bytes, at, start, q, true, result);
    if (result != LineResult::more) return start;
  }
  return TakeLines(bytes, at, start, size, false, result);
}

// Indexes the complete lines of bytes [from, size) of *bytes*, which start at chapter offset
// *at*; returns where the first incomplete line begins, or where the scan stopped when the
// chapter ended (end line or no memory, *result* tells). The line ends are found 64 bytes at a
// time; a line is cut after kMaxLineLength characters without CR.
size_t IndexLines(const uint8_t* bytes, size_t size, size_t from, uint32_t at, LineResult& result) {
  result = LineResult::more;
  const uint32_t before = store.lines;
  const size_t start = ScanLines(bytes, size, from, at, result);
  if (result != LineResult::no_memory) PageFromStore(before);
  return start;
}

// The count of lines read so far, in hundreds, on the status line; it may go by unseen when
// the chapter loads within a frame.
void ShowProgress(uint32_t& shown) {
  const uint32_t hundreds = store.lines / 100 * 100;
  if (hundreds != 0 && hundreds != shown) {
    shown = hundreds;
    ShowLineNumber(hundreds);
  }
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

void ReadPageText(uint16_t file, FirstWindow first_window) {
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
  uint32_t shown = 0;
  for (;;) {
    const pc::DosResult got =
        dos.read(file, block + have, static_cast<uint32_t>(kBlockSize - have));
    if (!got.ok()) break;
    const bool at_end = got.value < kBlockSize - have;
    have += got.value;
    LineResult result;
    const size_t used = IndexLines(block, have, 0, at, result);
    if (result == LineResult::no_memory) return OutOfMemory();
    ShowProgress(shown);
    // The block is the chapter's bytes [at, at + have): lines are read from it from now on.
    store.block_at = at;
    store.block_size = have;
    if (result == LineResult::end || at_end) return;  // the chapter's last lines stay in it
    if (first_window.draw != nullptr && store.lines >= first_window.lines) {
      first_window.draw();
      first_window.draw = nullptr;
      // Drawing may have read lines from elsewhere in the file: the block and the file's
      // position go back to where the scan was.
      const uint64_t resume = uint64_t{store.base} + at;
      bool back = resume <= static_cast<uint64_t>(INT32_MAX) &&
                  dos.seek(file, static_cast<int32_t>(resume), pc::SeekFrom::start).ok();
      if (back && (store.block_at != at || store.block_size != have)) {
        const pc::DosResult again = dos.read(file, block, static_cast<uint32_t>(have));
        back = again.ok() && again.value == have;
      } else if (back) {
        back = dos.seek(file, static_cast<int32_t>(have), pc::SeekFrom::current).ok();
      }
      if (!back) {
        store.block_size = 0;
        break;
      }
      store.block_at = at;
      store.block_size = have;
    }
    store.block_size = 0;  // the scan moves the block on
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
  if (result == LineResult::no_memory) return OutOfMemory();
  uint32_t shown = 0;
  ShowProgress(shown);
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
  return line == kNoLine || line >= vars().Page.tail ? kNoLine : line + 1;
}

PageLine PreviousLine(PageLine line) { return line <= 1 ? kNoLine : line - 1; }

void FreePage() { ReleaseStore(); }

void InitPage() {
  vars().Page.head = vars().Page.tail = vars().Page.cursor_line = vars().Page.top_line = kNoLine;
  vars().Page.line_count = 0;
  vars().Page.cursor_column = vars().Window.left;
  vars().Page.cursor_row = vars().Window.top;
  vars().Page.link_target_position = 0;
  vars().Page.link_target_name[0] = 0;
  vars().Page.horizontal_offset = 0;
}

void SetPageMemoryLimit(size_t bytes) { store.memory_limit = bytes; }

}  // namespace volumina
