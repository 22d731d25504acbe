// Fuzz target: paginor sources. The quick line decoder and the direct line encoder give what the
// plain ones give; any text compiles and checks without a crash, and compiles the same chapter by
// chapter (the streaming bind: the same texts, records and diagnostics, and with the lines kept,
// the same checks); sources
// that compile bind to a document that reads back without errors, and whose extracted sources
// bind to the same document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paginor/check.hpp"
#include "paginor/extract.hpp"
#include "paginor/format.hpp"
#include "paginor/notation.hpp"
#include "paginor/source.hpp"

namespace {

// The quick line decoder stores what decode() stores whenever it takes a line, and finds the same
// line end; the direct line encoder writes what append_encoded_line() appends.
void check_quick_forms(const std::string& text) {
  std::vector<char> room(text.size() + 64);
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A room too small for the line is refused, never overrun.
    const size_t capacity = 16 + (pos * 7 + line.size()) % (line.size() + 48);
    const auto quick = paginor::notation::decode_line_quick(std::string_view(text).substr(pos),
                                                            room.data(), capacity);
    if (quick) {
      std::string stored;
      std::vector<paginor::notation::TextError> errors;
      paginor::notation::decode(line, 1, stored, &errors);
      if (!errors.empty() || quick->line_size != line.size() || quick->stored > capacity ||
          std::string_view(room.data(), quick->stored) != stored) {
        __builtin_trap();
      }
    }
    for (const bool keep : {false, true}) {
      std::string slow;
      paginor::notation::append_encoded_line(slow, line, keep);
      std::vector<char> fast(paginor::notation::encoded_line_room(line.size()));
      const char* fast_end = paginor::notation::encode_line_to(fast.data(), line, keep);
      if (std::string_view(fast.data(), static_cast<size_t>(fast_end - fast.data())) != slow) {
        __builtin_trap();
      }
    }
    pos = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check_quick_forms(text);
  const paginor::CompileResult c = paginor::compile({{"fuzz.pag", text}});
  (void)paginor::check(c.document);
  const std::string said = paginor::format_diagnostics(c.diagnostics, {"fuzz.pag"});
  std::string streamed;
  paginor::Streaming out;
  out.text = [&](std::string_view piece) { streamed += piece; };
  out.release = [](uint32_t, uint64_t) {};
  const paginor::CompileResult s = paginor::compile_streaming({"fuzz.pag"}, {text}, out);
  if (streamed != c.document.text_area || s.document.text_streamed != streamed.size() ||
      paginor::format_diagnostics(s.diagnostics, {"fuzz.pag"}) != said ||
      paginor::document_head(s.document, 0) != paginor::document_head(c.document, 0)) {
    __builtin_trap();
  }
  // Kept lines and the text given apart: the checks say the same.
  std::string kept_text;
  paginor::Streaming kept;
  kept.text = [&](std::string_view piece) { kept_text += piece; };
  kept.release = [](uint32_t, uint64_t) {};
  kept.keep_lines = true;
  const paginor::CompileResult k = paginor::compile_streaming({"fuzz.pag"}, {text}, kept);
  const auto checked = paginor::check(
      k.document, {reinterpret_cast<const uint8_t*>(kept_text.data()), kept_text.size()},
      [](size_t) {});
  if (kept_text != c.document.text_area ||
      paginor::format_diagnostics(k.diagnostics, {"fuzz.pag"}) != said ||
      paginor::format_diagnostics(checked, {"fuzz.pag"}) !=
          paginor::format_diagnostics(paginor::check(c.document), {"fuzz.pag"})) {
    __builtin_trap();
  }
  if (!c.ok()) return 0;
  const auto doc = paginor::document_bytes(c.document, 0);
  if (!doc) return 0;
  const paginor::ReadResult read = paginor::read_document(*doc);
  if (!read.document || read.has_errors()) __builtin_trap();
  const paginor::ExtractResult x = paginor::extract_source(*doc, *read.document);
  const paginor::CompileResult again = paginor::compile({{"document.pag", x.source}});
  if (!again.ok()) __builtin_trap();
  const auto doc2 = paginor::document_bytes(again.document, 0);
  if (!x.warnings.empty()) __builtin_trap();  // paginor's own documents say everything
  if (!doc2 || *doc2 != *doc) __builtin_trap();
  return 0;
}
