#include "reader/core/LECTMR3.hpp"

#include <cstdlib>
#include <cstring>

#include "pc/machine.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/tools/MemvMore.hpp"

namespace volumina {

namespace {

// Appends one complete line; false when the end line was reached or memory ran out.
enum class LineResult { more, end, no_memory };

LineResult AppendLine(const char* text, size_t length) {
  const bool end_line = length > 0 && static_cast<uint8_t>(text[0]) == kEndLineMark;
  if (end_line && Page.line_count == 0) return LineResult::more;
  const uint16_t size = LineBlockSize(length + 1);
  auto* node = static_cast<LineNode*>(std::malloc(size));
  if (node == nullptr) return LineResult::no_memory;
  node->previous = Page.tail;
  node->next = nullptr;
  node->size = size;
  if (Page.head == nullptr) {
    Page.head = Page.cursor_line = Page.top_line = node;
    Page.cursor_number = 1;
  } else {
    Page.tail->next = node;
  }
  Page.tail = node;
  char* out = node->Text();
  if (end_line) {
    out[0] = out[1] = 0;
    return LineResult::end;
  }
  std::memcpy(out, text, length);
  // Two NULs: a run code's count of 0 just before the end is then not read past the line.
  out[length] = 0;
  out[length + 1] = 0;
  ++Page.line_count;
  if (Page.line_count % 100 == 0) ShowLineNumber(Page.line_count);
  if (Page.line_count == Page.top_number) {
    Page.top_line = Page.cursor_line = node;
    Page.cursor_number = Page.line_count;
  }
  return LineResult::more;
}

}  // namespace

void ReadPageText(uint16_t file, uint8_t* buffer, uint32_t size) {
  if (size > kReadBufferSize) size = kReadBufferSize;
  if (size <= kMaxLineLength) size = kMaxLineLength + 1;  // a whole line must fit a block
  auto& dos = pc::machine().dos;
  const pc::DosResult here = dos.seek(file, 0, pc::SeekFrom::current);
  if (!here.ok()) return;
  uint32_t start = here.value;
  // Unscrambled in place, so one line at a time is handed over without copying the block.
  for (;;) {
    if (!dos.seek(file, static_cast<int32_t>(start), pc::SeekFrom::start).ok()) return;
    const pc::DosResult got = dos.read(file, buffer, size);
    if (!got.ok() || got.value == 0) return;
    const uint32_t n = got.value;
    uint32_t line_start = 0;
    uint32_t i = 0;
    for (; i < n; ++i) {
      buffer[i] ^= kTextKey;
      const bool cr = buffer[i] == 0x0D;
      if (!cr && i + 1 - line_start < static_cast<uint32_t>(kMaxLineLength)) continue;
      const size_t length = cr ? i - line_start : i + 1 - line_start;
      const LineResult result =
          AppendLine(reinterpret_cast<const char*>(buffer + line_start), length);
      if (result == LineResult::end) return;
      if (result == LineResult::no_memory) {
        FreePage();
        InitPage();
        MessageBox(
            "Pas assez de m\x82"
            "moire !",
            'E');
        return;
      }
      line_start = i + 1;
    }
    if (n < size) return;  // the end of the file: an unterminated last piece is dropped
    start += line_start;
  }
}

void FreePage() {
  LineNode* node = Page.head;
  while (node != nullptr) {
    LineNode* next = node->next;
    std::free(node);
    node = next;
  }
}

void InitPage() {
  Page.head = Page.tail = Page.cursor_line = Page.top_line = nullptr;
  Page.line_count = 0;
  Page.cursor_column = Window.left;
  Page.cursor_row = Window.top;
  Page.link_target_position = 0;
  Page.link_target_name[0] = 0;
  Page.horizontal_offset = 0;
}

}  // namespace volumina
