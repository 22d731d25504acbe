// extract then bind gives back the document byte for byte.
#include "paginor/extract.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <span>

#include "paginor/format.hpp"
#include "paginor/source.hpp"
#include "test_support.hpp"

namespace paginor {
namespace {

// Extracts a bound file and binds the sources again after an image of the same length.
struct Again {
  // The input's own image bytes followed by the rebuilt document, so that it compares with the
  // whole input file.
  std::vector<uint8_t> bound;
  std::string source;
  std::vector<std::string> warnings;
  std::string diagnostics;
};
// A file that cannot be read leaves Again empty and records the failure without stopping the test;
// the caller's comparison with the file then fails too. The extracted text is compiled as one
// source named document.pag, and its diagnostics are kept as text for the caller to judge.
Again extract_and_bind(const std::vector<uint8_t>& file) {
  Again a;
  const ReadResult read = read_document(file);
  EXPECT_TRUE(read.document);
  EXPECT_FALSE(read.has_errors());
  if (!read.document) return a;
  const ExtractResult x = extract_source(file, *read.document);
  a.source = x.source;
  a.warnings = x.warnings;
  const CompileResult c = compile({{"document.pag", x.source}});
  a.diagnostics = format_diagnostics(c.diagnostics, {"document.pag"});
  // The rebuilt document needs the image length because text positions count from the start of the
  // file: behind a 70000-byte image, the first text of a one-chapter document lies at 70000 + 59 +
  // 66 = 70125.
  const uint64_t image = read.document->image.length;
  const auto doc = document_bytes(c.document, image);
  // The image is copied from the input and not made again, so a difference in the comparison comes
  // from the document.
  a.bound.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(image));
  a.bound.insert(a.bound.end(), doc->begin(), doc->end());
  return a;
}

// With image 0 the result is a bare document starting at byte 0; otherwise a DOS executable of
// that many bytes comes first. The same length has to go to document_bytes, or the text positions
// would not match the place where the document ends up.
std::vector<uint8_t> bind_text(std::string_view source, size_t image = 0) {
  const CompileResult c = testing::compile_text(source);
  EXPECT_TRUE(c.ok()) << format_diagnostics(c.diagnostics, {"t.pag"});
  std::vector<uint8_t> file;
  if (image) file = testing::dos_executable(image);
  const auto doc = document_bytes(c.document, image);
  file.insert(file.end(), doc->begin(), doc->end());
  return file;
}

// Settings before the first "@@" hold for the whole document, later ones for their own chapter.
// Among the edge cases, "12345678901234567890" fills the 20 bytes of a name exactly, "Fond001"
// shares the text of "Fin", "Vide" has no lines at all, and the last chapter turns off both @fin
// and @cr-final.
constexpr std::string_view kVaried =
    "@réservé 0123456789abcdef\n"
    "@signature 1 2 3\n"
    "@attr-texte 70h\n"
    "@boutons « »\n"
    "\n"
    "@@ Sommaire\n"
    "@titre 2 30 1Eh\n"
    "\n"
    "  Voir «Suite», «Fin» et «{{accolade}»\n"
    "\t`014Jaune`007 et {13*─}, {0*=}\n"
    "  blancs en fin   \n"
    "\u263A\u263B {00}{01}{FF} ⌂ \u00A0 é à ç ░▒▓\n"
    "{40}arobase au début\n"
    "\n"
    "{}\n"
    "\n"
    "@@ {20}Espace devant\n"
    "@type E\n"
    "CLS 7\n"
    "ECRIT 1 1 7 {10*x}\n"
    "BOUTON Sommaire\n"
    "\n"
    "@@ Suite\n"
    "@cadre plein\n"
    "@style 9\n"
    "@ombre 2\n"
    "@délimiteurs visibles\n"
    "@impression 3\n"
    "@octet-25 7\n"
    "@octet-48 1\n"
    "@boutons {20} 1FFh\n"
    "@statut non\n"
    "@fin non\n"
    "sans fin de chapitre\n"
    "\n"
    "@@ Fin\n"
    "@fond 1\n"
    "@cr-final non\n"
    "{FE} d'abord, puis\n"
    "le texte\n"
    "■ puis une fin au milieu\n"
    "et après\n"
    "\n"
    "@@ Fond001\n"
    "@même-texte Fin\n"
    "\n"
    "@@ Vide\n"
    "@@ Rien du tout\n"
    "@fin non\n"
    "@@ {{ et }\n"
    "@type {41}\n"
    "x\n"
    "@@ 12345678901234567890\n"
    "@fin non\n"
    "@cr-final non\n"
    "dernier sans CR\n";

TEST(RoundTrip, AVariedDocumentComesBackByteForByte) {
  const auto file = bind_text(kVaried, 70000);
  const Again a = extract_and_bind(file);
  EXPECT_EQ(a.diagnostics, "");
  EXPECT_THAT(a.warnings, ::testing::IsEmpty());
  // The comparison is reduced to a bool so that a failure prints the source, which can be read,
  // and not two dumps of more than 70000 bytes.
  EXPECT_TRUE(a.bound == file) << a.source;
  // And the extracted source says it the same way a second time.
  const Again b = extract_and_bind(a.bound);
  EXPECT_EQ(b.source, a.source);
}

// 70h stands in two of the three chapters, so extraction moves it ahead of the first "@@" and
// drops it from Sommaire and B, while C keeps its 17h. The two sources differ, but the bytes must
// not.
TEST(RoundTrip, ExtractWritesDefaultsAndOnlyTheDifferences) {
  const auto file = bind_text(
      "@@ Sommaire\n@attr-texte 70h\na\n@@ B\n@attr-texte 70h\nb\n@@ C\n@attr-texte 17h\nc\n");
  const Again a = extract_and_bind(file);
  EXPECT_THAT(a.source, ::testing::HasSubstr("@attr-texte 70h\n\n@@ Sommaire\na\n\n@@ B\nb\n\n"
                                             "@@ C\n@attr-texte 17h\nc\n"));
  EXPECT_TRUE(a.bound == file);
}

// Documents written straight from records and bytes, as any writer might have made them.
std::vector<uint8_t> random_document(std::mt19937& rng, size_t image) {
  const auto byte = [&] { return static_cast<uint8_t>(rng()); };
  // Text bytes with many line ends, end marks and the notation's own characters.
  const uint8_t favourites[] = {0x0D, 0x0D, 0x0D, 0xFE, '@', ' ',  '\t', '{',  '}',
                                0x03, 0x00, 0xFF, 'a',  'b', 0x0A, '#',  0xFE, 0x0D};
  // Half of the bytes come from the 18 favourites, of which four are 0x0D and two are 0xFE, so
  // about one byte in nine is a line end.
  const auto text_byte = [&]() -> uint8_t {
    return rng() % 2 ? favourites[rng() % sizeof favourites] : byte();
  };
  DocumentContents parts;
  for (auto& b : parts.reserved) b = rng() % 3 ? '/' : byte();
  for (auto& b : parts.signature_tail) b = rng() % 2 ? 0 : byte();
  std::string area;
  const size_t area_size = rng() % 600;
  for (size_t i = 0; i < area_size; ++i) area += static_cast<char>(text_byte());
  const size_t count = 1 + rng() % 12;
  std::set<Name> names;
  std::vector<uint32_t> positions = {0};  // the first text starts at the table end
  // Position 0 heads the list because bytes in front of the first text would raise a warning, and
  // the round trip wants none. About a quarter of the rest repeat an earlier position, which gives
  // shared texts; the others may equal area.size(), which gives an empty text at the very end.
  // They stay unsorted, so table order and text order differ.
  while (positions.size() < count) {
    positions.push_back(rng() % 4 == 0 ? positions[rng() % positions.size()]
                                       : static_cast<uint32_t>(rng() % (area.size() + 1)));
  }
  // Names are padded before they enter the set, so two that differ only in trailing blanks count
  // as one and the loop draws again.
  while (names.size() < count) {
    const size_t length = rng() % 21;
    std::string n;
    for (size_t i = 0; i < length; ++i)
      n += static_cast<char>(rng() % 3 ? 'A' + rng() % 26 : byte());
    names.insert(*pad_name(n));
  }
  auto name = names.begin();
  for (size_t i = 0; i < count; ++i, ++name) {
    std::array<uint8_t, 66> raw;
    for (auto& b : raw) b = byte();
    ChapterRecord r = decode_record(raw);
    if (rng() % 2) r = default_settings().record;  // many alike, so defaults get used
    // Name and position replace whatever the random bytes decoded to: the names must be distinct
    // and the positions must lie within the text area.
    r.name = *name;
    r.text_position = positions[i];
    parts.records.push_back(r);
  }
  parts.text_area = {reinterpret_cast<const uint8_t*>(area.data()), area.size()};
  std::vector<uint8_t> file;
  if (image) file = testing::dos_executable(image);
  const auto doc = write_document(parts, image);
  file.insert(file.end(), doc->begin(), doc->end());
  return file;
}

TEST(RoundTrip, AnyDocumentOfAnyWriterComesBack) {
  // The fixed seed gives the same 400 documents on each run, so the round number in a failure is
  // enough to find its document again. One round in three has an image, of 513 to 912 bytes.
  std::mt19937 rng(1994);
  for (int round = 0; round < 400; ++round) {
    const auto file = random_document(rng, round % 3 == 0 ? 513 + round : 0);
    const Again a = extract_and_bind(file);
    ASSERT_EQ(a.diagnostics, "") << "round " << round << "\n" << a.source;
    ASSERT_THAT(a.warnings, ::testing::IsEmpty()) << round;
    ASSERT_TRUE(a.bound == file) << "round " << round << "\n" << a.source;
  }
}

TEST(RoundTrip, WhatTheSourcesCannotSayIsReported) {
  // Bytes between the table and the first text belong to no chapter.
  DocumentContents parts;
  parts.reserved = default_reserved();
  ChapterRecord r = default_settings().record;
  r.name = *pad_name("Sommaire");
  // With the first text at 3, "xyz" lies in front of it and "abc" begins the chapter, hence the 3
  // bytes in the warning.
  r.text_position = 3;
  parts.records.push_back(r);
  const std::string area = "xyzabc\r\xFE\r";
  parts.text_area = {reinterpret_cast<const uint8_t*>(area.data()), area.size()};
  const auto doc = write_document(parts, 0);
  const std::vector<uint8_t> file(doc->begin(), doc->end());
  const auto read = read_document(file);
  const auto x = extract_source(file, *read.document);
  ASSERT_EQ(x.warnings.size(), 1u);
  EXPECT_THAT(x.warnings[0], ::testing::HasSubstr("3 bytes between the chapter table"));
}

TEST(RoundTrip, TheSourceStreamsOutAChapterAtATime) {
  // About 2 MB of source: more than one piece of output.
  std::string source;
  for (int c = 0; c < 400; ++c) {
    source += "@@ Chapitre " + std::to_string(c) + "\n";
    for (int l = 0; l < 80; ++l)
      source += "Une ligne du chapitre, \u00e9l\u00e8ve " + std::to_string(l) + ".\n";
  }
  const auto file = bind_text(source, 700);
  const ReadResult read = read_document(file);
  ASSERT_TRUE(read.document);
  std::vector<std::string> pieces;
  std::vector<uint64_t> done;
  // Each piece is copied into a string of its own before the callback returns, so the test does
  // not depend on how long the view stays valid.
  const auto warnings = extract_source_to(
      file, *read.document, [&](std::string_view piece) { pieces.emplace_back(piece); },
      [&](uint64_t offset) { done.push_back(offset); });
  EXPECT_THAT(warnings, ::testing::IsEmpty());
  EXPECT_GT(pieces.size(), 1u);
  std::string joined;
  for (const std::string& p : pieces) joined += p;
  EXPECT_EQ(joined, extract_source(file, *read.document).source);
  // Two passes over the texts, each in file order, each ending at the end of the file.
  ASSERT_EQ(done.size(), 2 * read.document->records.size());
  for (const auto& half :
       {std::span(done).first(done.size() / 2), std::span(done).last(done.size() / 2)}) {
    EXPECT_TRUE(std::is_sorted(half.begin(), half.end()));
    EXPECT_EQ(half.back(), file.size());
  }
}

}  // namespace
}  // namespace paginor
