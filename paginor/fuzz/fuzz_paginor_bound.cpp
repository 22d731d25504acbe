// Fuzz target: reading bound files. Any bytes are read without a crash; a document read without
// problems is listed, extracted, and bound again to exactly the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "paginor/extract.hpp"
#include "paginor/format.hpp"
#include "paginor/source.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const paginor::ReadResult read = paginor::read_document(file);
  if (!read.document) return 0;
  (void)paginor::list_table(*read.document);
  if (read.has_errors()) return 0;
  const paginor::ExtractResult x = paginor::extract_source(file, *read.document);
  const paginor::CompileResult c = paginor::compile({{"document.pag", x.source}});
  // A table with a name twice (a warning of read_document) cannot be written as sources.
  if (!read.problems.empty()) return 0;
  if (!c.ok()) __builtin_trap();  // extract wrote sources that do not compile
  if (!x.warnings.empty()) return 0;
  const uint64_t image = read.document->image.length;
  const auto doc = paginor::document_bytes(c.document, image);
  if (!doc || doc->size() != size - image ||
      std::memcmp(doc->data(), data + image, doc->size()) != 0) {
    __builtin_trap();  // extract then bind did not give the document back
  }
  return 0;
}
