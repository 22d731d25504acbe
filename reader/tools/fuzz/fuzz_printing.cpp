// Fuzz target: the printer byte stream. Any page lines and button characters make a printout
// of whole records, each ending in CR LF, that goes through the printer device to /dev/null;
// a printer that takes part of a record, or a key pressed, ends it where asked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "pc/printer.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/tools/Printing.hpp"

namespace {

class PrinterSink : public volumina::PrintSink {
 public:
  PrinterSink(uint8_t short_at, uint8_t stop_at) : short_at_(short_at), stop_at_(stop_at) {
    pc::PrinterTarget target;
    target.kind = pc::PrinterTarget::Kind::file;
    target.path = "/dev/null";
    if (!printer_.open(target).ok()) __builtin_trap();
  }
  ~PrinterSink() override { static_cast<void>(printer_.close()); }  // /dev/null: nothing to tell

  void Progress(uint32_t done, uint32_t total) override {
    if (done > total + 1) __builtin_trap();
  }
  size_t Write(std::string_view record) override {
    if (!record.ends_with("\r\n")) __builtin_trap();
    ++records_;
    const pc::DosResult written =
        printer_.write(record.data(), static_cast<uint32_t>(record.size()));
    if (!written.ok() || written.value != record.size()) __builtin_trap();
    return records_ == short_at_ ? record.size() / 2 : record.size();
  }
  bool Interrupted() override { return records_ == stop_at_; }

  unsigned records_ = 0;

 private:
  pc::Printer printer_;
  unsigned short_at_, stop_at_;
};

void Append(volumina::LineNode*& head, volumina::LineNode*& tail, std::string_view text) {
  using volumina::LineNode;
  const uint16_t size = volumina::LineBlockSize(text.size() + 1);
  auto* node = static_cast<LineNode*>(std::malloc(size));
  node->previous = tail;
  node->next = nullptr;
  node->size = size;
  std::memcpy(node->Text(), text.data(), text.size());
  node->Text()[text.size()] = '\0';
  (tail ? tail->next : head) = node;
  tail = node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace volumina;
  if (size < 4) return 0;
  // Four bytes of set-up: the two button characters, then the records at which the printer
  // comes up short and at which a key is pressed (0: never).
  const uint8_t open = data[0], close = data[1], short_at = data[2], stop_at = data[3];
  const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
  LineNode *head = nullptr, *tail = nullptr;
  uint32_t lines = 0;
  size_t start = 0;
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at == text.size() || text[at] == '\r' || text[at] == '\0' ||
        at - start == static_cast<size_t>(kMaxLineLength)) {
      Append(head, tail, text.substr(start, at - start));
      ++lines;
      start = at < text.size() && (text[at] == '\r' || text[at] == '\0') ? at + 1 : at;
    }
  }
  Printout printout;
  printout.head = head;
  printout.line_count = lines;
  printout.previous_name = (open & 1) ? "Pr\x82"
                                        "c\x82"
                                        "dent"
                                      : nullptr;
  printout.current_name = "Courant";
  printout.button_open = open;
  printout.button_close = close;
  {
    PrinterSink sink(short_at, stop_at);
    const PrintEnd end = WritePrintout(printout, sink);
    if (end == PrintEnd::short_write && sink.records_ != short_at) __builtin_trap();
    if (end == PrintEnd::interrupted && sink.records_ != stop_at) __builtin_trap();
    // Every line gets a record, and each page adds a header and a rule.
    const unsigned pages = (lines + 62) / 63;
    if (end == PrintEnd::done && sink.records_ != lines + 2 * pages) __builtin_trap();
  }
  while (head) {
    LineNode* next = head->next;
    std::free(head);
    head = next;
  }
  return 0;
}
