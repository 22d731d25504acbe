// Chapter sources (paginor/FORMAT.md) compiled into a document model: chapter records, the text
// area in text order, and for every stored line where it came from.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paginor/diagnostics.hpp"
#include "paginor/format.hpp"

namespace paginor {

struct SourceFile {
  std::string path;  // as it is shown in diagnostics
  std::string text;  // UTF-8
};

// The settings of one chapter that the header lines give: the record without its name and text
// position, and how its stored text ends.
struct ChapterSettings {
  ChapterRecord record;
  bool end_line = true;  // an end line (FEh) follows the body
  bool final_cr = true;  // the last stored line (the end line, if any) ends with CR
  bool operator==(const ChapterSettings&) const = default;
};
// The settings of a plain page when the sources say nothing.
ChapterSettings default_settings();

// One line of a chapter's body as stored in the text area, without its CR.
struct BodyLine {
  uint32_t offset = 0;  // in the text area
  uint32_t size = 0;
  uint32_t file = 0;
  uint32_t line = 0;           // 1-based
  uint32_t source_offset = 0;  // of the line in the file text
};

struct Chapter {
  ChapterSettings settings;  // record.name is set, record.text_position is not used
  Location heading;          // the name on the "@@" line
  Location background_at;    // where the background number was set (the heading by default)
  uint32_t text_offset = 0;  // of the chapter's text in the text area
  uint32_t text_size = 0;    // its body lines, their CRs and the end line
  uint32_t first_line = 0;   // its lines in Document::lines
  uint32_t line_count = 0;
  std::optional<Name> same_text_as;  // shares the text of that chapter (no text of its own)
  Location same_text_at;
  int32_t text_owner =
      -1;  // the chapter whose text it shows: itself, or the end of the alias chain
};

struct Document {
  std::vector<SourceFile> files;
  std::vector<Chapter> chapters;  // source order, which is the order of the texts
  std::string text_area;          // plain bytes (not yet scrambled)
  uint64_t text_streamed = 0;     // bytes of the text area handed out before text_area
  std::vector<BodyLine> lines;    // every body line, in text-area order
  // The source texts when Document::files hold the paths only (a compile chapter by chapter).
  std::vector<std::string_view> texts;
  std::array<uint8_t, 3> signature_tail{};
  std::array<uint8_t, kReservedSize> reserved = default_reserved();

  // The text position of a chapter, relative to the start of the text area.
  uint32_t relative_position(const Chapter& c) const;
  const Chapter* find(const Name& name) const;
  // The source location of a byte of the text area (the line it is on, its column).
  Location locate(uint32_t area_offset) const;

  std::vector<uint32_t> by_name_;  // chapter indices sorted by name, filled by compile()
};

struct [[nodiscard]] CompileResult {
  Document document;
  std::vector<Diagnostic> diagnostics;  // errors here make the sources unbindable
  bool ok() const { return !has_errors(diagnostics); }
};
CompileResult compile(std::vector<SourceFile> files);

// The same for a bind that streams its text: each chapter's text goes to *text* as soon as it is
// complete, and a source's bytes before *done* are not read again (*release*), so that only one
// chapter is held at a time. Document::files then hold the paths only, Document::text_area and
// Document::lines stay empty (text_streamed counts the text): check() cannot run on the result.
// With keep_lines, Document::lines and each chapter's lines stay, as compile() gives them, and
// Document::texts holds the source texts: check() can then run with the text area given apart.
struct Streaming {
  std::function<void(std::string_view)> text;
  std::function<void(uint32_t file, uint64_t done)> release;
  bool keep_lines = false;
};
CompileResult compile_streaming(const std::vector<std::string>& paths,
                                const std::vector<std::string_view>& texts, const Streaming& out);

// The bound document bytes (to go after an image of image_length bytes), or nothing when the
// file would pass 4 GiB.
std::optional<std::vector<uint8_t>> document_bytes(const Document& doc, uint64_t image_length);
// Without the text area (Document::text_area, to be scrambled on the way out).
std::optional<std::vector<uint8_t>> document_head(const Document& doc, uint64_t image_length);

}  // namespace paginor
