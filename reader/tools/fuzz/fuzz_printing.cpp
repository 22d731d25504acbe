// Fuzz target: the printer byte stream. Any page lines and button characters make a printout
// of whole records, each ending in CR LF, that goes through the printer device to /dev/null;
// a printer that takes part of a record, or a key pressed, ends it where asked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/printer.hpp"
#include "reader/core/LECTMR3.hpp"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace volumina;
  if (size < 4) return 0;
  // Four bytes of set-up: the two button characters, then the records at which the printer
  // comes up short and at which a key is pressed (0: never).
  const uint8_t open = data[0], close = data[1], short_at = data[2], stop_at = data[3];
  const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
  // The page as the reader reads a chapter: the bytes stored scrambled, cut into lines by
  // CR and at 220 characters.
  std::string stored(text);
  for (char& c : stored) c = static_cast<char>(c ^ kTextKey);
  FreePage();
  InitPage();
  ReadPageText({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()});
  const uint32_t lines = vars().Page.line_count;
  Printout printout;
  printout.head = vars().Page.head;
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
    // Every line gets a record, and each page adds a header and a rule; a page without lines
    // prints one page all the same.
    const unsigned pages = lines == 0 ? 1 : (lines + 62) / 63;
    if (end == PrintEnd::done && sink.records_ != lines + 2 * pages) __builtin_trap();
  }
  FreePage();
  InitPage();
  return 0;
}
