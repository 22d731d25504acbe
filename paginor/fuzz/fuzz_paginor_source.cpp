// Fuzz target: paginor sources. Any text compiles and checks without a crash, and compiles the
// same chapter by chapter (the streaming bind: the same texts, records and diagnostics); sources
// that compile bind to a document that reads back without errors, and whose extracted sources
// bind to the same document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "paginor/check.hpp"
#include "paginor/extract.hpp"
#include "paginor/format.hpp"
#include "paginor/source.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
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
