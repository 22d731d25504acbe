// Fuzz target: paginor sources. Any text compiles and checks without a crash; sources that
// compile bind to a document that reads back without errors, and whose extracted sources bind
// to the same document.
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
  (void)paginor::format_diagnostics(c.diagnostics, {"fuzz.pag"});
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
