/*
 * Builds the bytes of a document to append after an executable image, and parses them back out of
 * a whole program file. Writing lays out the header and the sorted chapter table first, then the
 * scrambled text area, so a caller that streams its texts can use the head alone. Reading goes
 * from the outside in: image length, signature, table bounds, then the single records, with each
 * step relying on the bounds proved by the one before. No state is kept between calls.
 */
#include "paginor/format.hpp"

#include <algorithm>
#include <cstring>

#include "paginor/notation.hpp"

namespace paginor {
namespace {

std::string number(uint64_t v) { return std::to_string(v); }

}  // namespace

std::optional<std::vector<uint8_t>> write_document_head(const DocumentContents& parts,
                                                        uint64_t image_length) {
  // With an image of 1000 bytes and two records, the table starts at 1059 and ends at 1191, where
  // the texts begin.
  const uint64_t table_start = image_length + kTableOffset;
  const uint64_t table_end = table_start + parts.records.size() * kRecordSize;
  const uint64_t file_end = table_end + parts.text_streamed + parts.text_area.size();
  // Text already streamed out counts here too, though it is not in the returned bytes. The limit
  // is also what lets table_end be narrowed to 32 bits below.
  if (file_end > UINT32_MAX) return std::nullopt;

  // Sorted in a copy, as parts is const. The texts stay where they are, since each record carries
  // its own position.
  std::vector<ChapterRecord> records = parts.records;
  std::sort(records.begin(), records.end(), [](const ChapterRecord& a, const ChapterRecord& b) {
    return name_less(a.name, b.name);
  });

  std::vector<uint8_t> out(kTableOffset + records.size() * kRecordSize);
  const auto header = docformat::encode_header(docformat::make_header(
      static_cast<uint32_t>(table_end), parts.signature_tail, parts.reserved));
  std::memcpy(out.data(), header.data(), header.size());
  uint8_t* r = out.data() + kTableOffset;
  for (ChapterRecord rec : records) {
    // From relative to absolute: with a table end of 1191, a text at 0 of the text area is stored
    // as 1191.
    rec.text_position = static_cast<uint32_t>(rec.text_position + table_end);
    const auto bytes = encode_record(rec);
    std::memcpy(r, bytes.data(), kRecordSize);
    r += kRecordSize;
  }
  return out;
}

std::optional<std::vector<uint8_t>> write_document(const DocumentContents& parts,
                                                   uint64_t image_length) {
  auto out = write_document_head(parts, image_length);
  if (!out) return out;
  const size_t head = out->size();
  // Only text_area is appended, not the bytes counted by text_streamed. The resize may move the
  // buffer, so the pointer for scramble() is taken after it.
  out->resize(head + parts.text_area.size());
  scramble(parts.text_area, {out->data() + head, parts.text_area.size()});
  return out;
}

bool ReadResult::has_errors() const {
  return std::any_of(problems.begin(), problems.end(),
                     [](const ReadProblem& p) { return p.error; });
}

ReadResult read_document(std::span<const uint8_t> f) {
  ReadResult out;
  // Adds an error and returns the result without a document, as out.document is set only at the
  // very end.
  const auto fail = [&](std::string message) {
    out.problems.push_back({true, std::move(message)});
    return out;
  };
  const ImageLengthResult image = image_length(f);
  if (!image.image) return fail(image.error);
  const uint64_t length = image.image->length;
  const uint64_t size = f.size();
  const std::string kind(image_kind_name(image.image->kind));
  // Must come before size - length below, which is unsigned and would wrap.
  if (length > size) {
    return fail("the " + kind + " header gives an image of " + number(length) +
                " bytes, but the file has only " + number(size));
  }
  // From here on doc holds at least a whole header, so the signature comparisons and
  // decode_header() stay inside the file.
  if (size - length < kTableOffset) {
    return fail("no document after the " + kind + " image of " + number(length) + " bytes: " +
                (size == length ? std::string("the file ends there (a bare reader?)")
                                : "only " + number(size - length) + " bytes follow"));
  }
  const auto doc = f.subspan(length);
  const bool signature_ok = docformat::signature_matches(doc);
  if (!signature_ok) {
    if (std::memcmp(doc.data(), kSignatureText.data(), kSignatureText.size()) == 0) {
      return fail(
          "the signature runs on past its 35 characters (byte 35 is not 0): a document "
          "of another version");
    }
    constexpr std::string_view kProduct = "PAGINOR V";
    if (std::memcmp(doc.data(), kProduct.data(), kProduct.size()) == 0) {
      // Stops at the first byte that is not printable ASCII, so the message never carries control
      // bytes.
      size_t n = 0;
      while (n < 35 && doc[n] >= 0x20 && doc[n] < 0x7F) ++n;
      return fail("document of another version: signature \"" +
                  std::string(reinterpret_cast<const char*>(doc.data()), n) + "\", expected \"" +
                  std::string(kSignatureText) + "\"");
    }
    return fail("no document after the " + kind + " image of " + number(length) +
                " bytes: no signature there (a bare reader, or a document moved by a change of "
                "the executable)");
  }

  BoundDocument d;
  d.image = *image.image;
  d.file_size = size;
  const docformat::DocumentHeader header = docformat::decode_header(doc.first<kTableOffset>());
  d.signature = header.signature;
  d.table_end = header.table_end;
  d.reserved = header.reserved;
  const uint64_t table_start = d.table_start();
  // Both table bounds are checked before the subtraction and the record reads: table_end comes
  // from the file and may hold any value.
  if (d.table_end < table_start) {
    return fail("table end " + number(d.table_end) + " lies before the table start " +
                number(table_start));
  }
  if (d.table_end > size) {
    return fail("the chapter table runs past the end of the file: table end " +
                number(d.table_end) + ", file size " + number(size));
  }
  const uint64_t count = (d.table_end - table_start) / kRecordSize;
  // A table of 200 bytes gives 3 records (198 bytes) and a warning about 2 stray bytes.
  if (const uint64_t stray = (d.table_end - table_start) % kRecordSize; stray != 0) {
    out.problems.push_back(
        {false, number(stray) + " bytes after the last record, before the table end, are ignored"});
  }
  d.records.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    d.records.push_back(decode_record(std::span<const uint8_t, kRecordSize>(
        f.data() + table_start + i * kRecordSize, kRecordSize)));
  }
  // A bad record does not stop the loop: its problem is added and the document is still returned,
  // so callers must look at has_errors() as well.
  for (size_t i = 0; i < d.records.size(); ++i) {
    const ChapterRecord& r = d.records[i];
    const std::string who = "chapter " + std::to_string(i + 1) + " \"" +
                            notation::encode_value(trimmed_name(r.name)) + "\"";
    if (r.text_position < d.table_end) {
      out.problems.push_back({true, who + ": text position " + number(r.text_position) +
                                        " lies inside the document header or chapter table"});
    } else if (r.text_position > size) {
      // A position equal to the file size passes: it is the place of an empty text at the very
      // end.
      out.problems.push_back({true, who + ": text position " + number(r.text_position) +
                                        " lies beyond the end of the file (" + number(size) +
                                        " bytes)"});
    }
    if (i > 0) {
      // Compares whole padded names as unsigned bytes, and only with the record just before: in an
      // unsorted table, equal names that are not neighbours are not reported as twice.
      const int order = std::memcmp(d.records[i - 1].name.data(), r.name.data(), kNameSize);
      if (order == 0) {
        out.problems.push_back({false, who + ": the name is in the table twice"});
      } else if (order > 0) {
        out.problems.push_back(
            {false, who + ": the table is not in name order here; the reader will miss chapters"});
      }
    }
  }
  out.document = std::move(d);
  return out;
}

}  // namespace paginor
