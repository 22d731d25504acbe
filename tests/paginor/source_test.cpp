// The source format: notation, code page conversion, header keys, bodies, end lines.
#include "paginor/source.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "paginor/notation.hpp"
#include "paginor/reader_model.hpp"
#include "test_support.hpp"

namespace paginor {
namespace {

using testing::compile_text;
using ::testing::HasSubstr;

// Returns the stored bytes, then one "<error column: message>" per problem, so a single string
// comparison checks both. A source that raises an error cannot pass for its expected bytes, even
// if the bytes written before the error match.
std::string decoded(std::string_view text) {
  std::string out;
  std::vector<notation::TextError> errors;
  notation::decode(text, 1, out, &errors);
  for (const auto& e : errors) out += "<error " + std::to_string(e.column) + ": " + e.message + ">";
  return out;
}

TEST(Notation, DecodesToCodePage437) {
  struct Case {
    std::string_view source, stored;
  };
  // Stored byte 3 opens a repeat and is followed by the count and the character. A count of 13 is
  // the exception: its byte would be CR, the line end, so {13*-} is stored with 0xFF, exactly like
  // {255*-}. For {44*─} the count is 0x2C and the character 0xC4. The repeated character may
  // itself be a brace or a blank. Expected values holding a NUL byte need an explicit length, or
  // the literal would end there.
  const Case cases[] = {
      {"Bonjour", "Bonjour"},
      {"été", "\x82t\x82"},
      {"─═│", "\xC4\xCD\xB3"},
      {"\t", "\t"},
      {"{{", "{"},
      {"a}b", "a}b"},
      {"{}", ""},
      {"a{}", "a"},
      {"{FF}{00}{40}{fe}", std::string_view("\xFF\x00\x40\xFE", 4)},
      {"{13*-}", "\x03\xFF-"},
      {"{255*-}", "\x03\xFF-"},
      {"{0*=}", std::string_view("\x03\x00=", 3)},
      {"{5*}}", "\x03\x05}"},
      {"{5*{}", "\x03\x05{"},
      {"{5* }", "\x03\x05 "},
      {"{44*─}", "\x03\x2C\xC4"},
      {"☺♥", "\x01\x03"},
      {"\u00A0", "\xFF"},
      {"`112x", "`112x"},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.source), c.stored) << c.source;
}

TEST(Notation, ErrorsCarryTheirColumn) {
  struct Case {
    std::string_view source;
    uint32_t column;
    std::string_view message;
  };
  // Columns start at 1 and count characters, not bytes: in "été ✓" the check mark is character 5
  // although it begins at byte 7. A faulty notation is reported at its opening brace. The note
  // sign is refused as a line end because its place in code page 437 is 0x0D, the same byte as
  // {0D}.
  const Case cases[] = {
      {"ab€", 3, "has no place in code page 437"},
      {"été ✓", 5, "U+2713"},
      {"a\x01", 2, "control character U+0001"},
      {"x{0D}", 2, "line end"},
      {"é♪", 2, "line end"},
      {"{zz}", 1, "unknown notation"},
      {"{", 1, "unknown notation"},
      {"{300*x}", 1, "above 255"},
      {"ab\xFF", 3, "invalid UTF-8"},
  };
  for (const Case& c : cases) {
    std::string out;
    std::vector<notation::TextError> errors;
    EXPECT_FALSE(notation::decode(c.source, 1, out, &errors)) << c.source;
    // Exactly one error is required, and the assertion stops the test before errors[0] is read
    // from an empty vector.
    ASSERT_EQ(errors.size(), 1u) << c.source;
    EXPECT_EQ(errors[0].column, c.column) << c.source;
    EXPECT_THAT(errors[0].message, HasSubstr(std::string(c.message))) << c.source;
  }
}

TEST(Notation, EveryByteComesBackThroughTheSource) {
  // One line holding every byte but CR, in every position, encodes to a source that decodes back.
  std::string line;
  for (int b = 0; b < 256; ++b) {
    // CR ends a stored line, so it cannot occur inside one. That leaves 255 bytes.
    if (b != 0x0D) line += static_cast<char>(b);
  }
  // Rotating the line puts different bytes first and last, the places where the encoder has
  // special cases for "@" and for blanks. The step of 7 gives 37 rotations.
  for (size_t shift = 0; shift < line.size(); shift += 7) {
    const std::string l = line.substr(shift) + line.substr(0, shift);
    for (bool keep : {false, true}) {
      const std::string src = notation::encode_line(l, keep);
      EXPECT_EQ(src.find('\n'), std::string::npos);
      EXPECT_EQ(decoded(src), l);
    }
  }
  // With the flag set, an empty line is written {}, which decodes to nothing but keeps the source
  // line from counting as empty and being dropped at the end of a body.
  EXPECT_EQ(notation::encode_line("", true), "{}");
  // A plain "@" at the start would be read as a header line, and a trailing blank would be
  // invisible in the source, so both are written in hexadecimal. Elsewhere in a line they need no
  // such care.
  EXPECT_EQ(notation::encode_line("@x", false), "{40}x");
  EXPECT_EQ(notation::encode_line("a ", false), "a{20}");
  EXPECT_EQ(notation::encode_line("\x03\xFF-", false), "{13*-}");
  // A value follows its key on the same line, so its leading blank needs the notation as well as
  // its trailing one; a text line keeps its leading blanks as they are.
  EXPECT_EQ(notation::encode_value(" a "), "{20}a{20}");
}

TEST(Notation, TheQuickLineDecoderStoresWhatDecodeStores) {
  // Lines that it must take (the common ones) and lines it may refuse (decode() then reports
  // them), each with every way a line can end.
  struct Case {
    std::string_view line;
    // True demands that the quick decoder accept the line. False permits a refusal, but an
    // accepted line is still compared with decode(), whose error text would make a faulty line
    // fail.
    bool taken;
  };
  const Case cases[] = {
      {"Bonjour", true},
      {"  été, à l'écran", true},
      {"─═│", true},
      {"\tTAB\t", true},
      {"{{ {} a}b", true},
      {"{FF}{00}{40}{fe}", true},
      {"{13*-}{255*-}", true},
      {"{0*=}{5*}}{5*{}{5* }", true},
      {"{44*─}", true},
      {"☺♥\u00A0", true},
      {"", true},
      {"   ", true},
      {std::string_view("a\0b", 3), false},
      {"ab€", false},
      {"a\x01", false},
      {"x{0D}", false},
      {"é♪", false},
      {"{zz}", false},
      {"{", false},
      {"{300*x}", false},
      {"{5*x", false},
      {"ab\xFF", false},
      {"a\rb", false},
      {"{1234*x}", false},
      {"\xF0\x9F\x98\x80", false},
  };
  for (const Case& c : cases) {
    // The decoder must stop at the first line end and ignore what follows it. A lone CR at the
    // very end of the text counts as an ending too, whereas the CR inside "a\rb" makes the line
    // one to refuse.
    for (std::string_view ending : {"", "\n", "\r\n", "\r", "\nnext", "\r\nnext"}) {
      const std::string text = std::string(c.line) + std::string(ending);
      // The 32 spare bytes keep a lack of room from being the reason for a refusal here; the room
      // limit has its own checks below.
      std::vector<char> out(text.size() + 32);
      const auto quick = notation::decode_line_quick(text, out.data(), out.size());
      const std::string label = text + " | " + std::string(ending);
      if (c.taken) {
        EXPECT_TRUE(quick) << label;
      }
      if (!quick) continue;
      // line_size is measured in source bytes without the ending, while stored counts the bytes
      // written. The two differ as soon as a line holds a notation or an accented letter.
      EXPECT_EQ(quick->line_size, c.line.size()) << label;
      EXPECT_EQ(std::string(out.data(), quick->stored), decoded(c.line)) << label;
    }
  }
  // A line that does not fit the room is refused, whatever its length.
  const std::string long_line(100, 'x');
  std::vector<char> room(200);
  // The buffer really has 200 bytes and only the size passed is smaller, so a decoder that ignored
  // the limit would fail the test without writing outside the vector.
  EXPECT_FALSE(notation::decode_line_quick(long_line, room.data(), 64));
  EXPECT_FALSE(notation::decode_line_quick(long_line, room.data(), 8));
  EXPECT_TRUE(notation::decode_line_quick(long_line, room.data(), room.size()));
}

TEST(Notation, TheDirectEncoderWritesWhatAppendEncodedLineWrites) {
  // These are stored bytes, not source text: the accented entry reaches the encoder as separate
  // UTF-8 bytes. The others place blanks, "@" and braces at the edges of a line, and cut repeats
  // short after byte 3 or after the count.
  std::vector<std::string> lines = {
      "",          " ",         "  ",   "a ",       " a",           "@",    "@@ x",         "x@",
      "\xFE",      "a\xFE",     "\t",   "a\t",      "\ta",          "{",    "a{{",          "ab  ",
      "\x03\xFF-", "\x03\x0D-", "\x03", "\x03\x05", "\x03\x05\xFF", "\x7F", "\x03\x05\x82", "é à ─",
      "\x01\x02"};
  std::string every;
  for (int b = 0; b < 256; ++b) {
    if (b != 0x0D) every += static_cast<char>(b);
  }
  for (size_t shift = 0; shift < every.size(); shift += 5) {
    lines.push_back(every.substr(shift) + every.substr(0, shift));
  }
  for (const std::string& line : lines) {
    for (const bool keep : {false, true}) {
      // The encoder receives no size, so the caller must provide encoded_line_room() bytes for the
      // line beforehand. It returns the end of what it wrote, without a terminating NUL.
      std::vector<char> out(notation::encoded_line_room(line.size()));
      const char* end = notation::encode_line_to(out.data(), line, keep);
      EXPECT_EQ(std::string(out.data(), static_cast<size_t>(end - out.data())),
                notation::encode_line(line, keep))
          << line;
    }
  }
}

TEST(Source, APlainPageNeedsOnlyItsNameAndText) {
  const auto c = compile_text("@@ Sommaire\nBonjour\nà tous\n");
  ASSERT_TRUE(c.ok()) << format_diagnostics(c.diagnostics, {"t.pag"});
  ASSERT_EQ(c.document.chapters.size(), 1u);
  const Chapter& ch = c.document.chapters[0];
  EXPECT_EQ(std::string(trimmed_name(ch.settings.record.name)), "Sommaire");
  // The whole settings are compared with the defaults, the name alone replaced, so a field changed
  // by accident fails here even if no other test looks at it.
  EXPECT_EQ(ch.settings, [] {
    ChapterSettings s = default_settings();
    s.record.name = *pad_name("Sommaire");
    return s;
  }());
  // Each source line is stored with a CR, and the chapter closes with an end line of its own, 0xFE
  // and CR. The "à" has become the single byte 0x85.
  EXPECT_EQ(c.document.text_area, "Bonjour\r\x85 tous\r\xFE\r");
}

TEST(Source, HeaderKeysSetTheRecord) {
  // @attr-texte stands before the first "@@" and so sets a default for the file's chapters.
  // Numbers are given in each accepted form: 112 in decimal, 70h and 0FEh with a suffix, 0x7F with
  // a prefix.
  const auto c = compile_text(
      "@attr-texte 70h\n"
      "@@ Page\n"
      "@type E\n"
      "@cadre 1 2 3 4\n"
      "@style 8\n"
      "@ombre oui\n"
      "@attr-haut 0x7F\n"
      "@attr-bas 112\n"
      "@attr-choisi 4Fh\n"
      "@attr-bouton 0FEh\n"
      "@statut 25 70 1Ah\n"
      "@titre non\n"
      "@boutons « »\n"
      "@délimiteurs visibles\n"
      "@impression non\n"
      "@fond 7\n"
      "@octet-25 9\n"
      "@octet-48 1\n"
      "x\n");
  ASSERT_TRUE(c.ok()) << format_diagnostics(c.diagnostics, {"t.pag"});
  const ChapterRecord& r = c.document.chapters[0].settings.record;
  EXPECT_EQ(r.kind, 'E');
  EXPECT_EQ(r.frame_top, 1);
  EXPECT_EQ(r.frame_left, 2);
  EXPECT_EQ(r.frame_bottom, 3);
  EXPECT_EQ(r.frame_right, 4);
  EXPECT_EQ(r.frame_style, 8);
  EXPECT_EQ(r.frame_shadow, 1);
  EXPECT_EQ(r.upper_attribute, 0x7F);
  EXPECT_EQ(r.lower_attribute, 112);
  EXPECT_EQ(r.text_attribute, 0x70);  // the file's default
  EXPECT_EQ(r.selected_attribute, 0x4F);
  EXPECT_EQ(r.button_attribute, 0xFE);
  EXPECT_EQ(r.status_row, 25);
  EXPECT_EQ(r.status_column, 70);
  EXPECT_EQ(r.status_attribute, 0x1A);
  // For the title, "non" is stored as row 0.
  EXPECT_EQ(r.title_row, 0);
  EXPECT_EQ(r.button_open, 0xAE);
  EXPECT_EQ(r.button_close, 0xAF);
  EXPECT_EQ(r.show_delimiters, 1);
  EXPECT_EQ(r.print_allowed, 0);
  EXPECT_EQ(r.background, 7);
  EXPECT_EQ(r.reserved, 9);
  EXPECT_EQ(r.ignored, 1);
}

TEST(Source, DefaultsBelongToTheirFile) {
  // Both files are compiled into one document. The default of a.pag must not reach chapter B,
  // which keeps the built-in 0x1F.
  const auto c = compile({{"a.pag", "@attr-texte 70h\n@@ A\na\n"}, {"b.pag", "@@ B\nb\n"}});
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.document.chapters[0].settings.record.text_attribute, 0x70);
  EXPECT_EQ(c.document.chapters[1].settings.record.text_attribute, 0x1F);
}

TEST(Source, BodiesEndLinesAndBlanks) {
  struct Case {
    std::string_view what, source, area;
  };
  // The two switches remove different bytes from "x\r\xFE\r". "@fin non" drops the end line and
  // leaves "x\r"; "@cr-final non" drops only the very last CR and leaves "x\r\xFE"; together they
  // leave "x". A line of blanks alone counts as empty at the end of a body, but blanks after text
  // are kept.
  const Case cases[] = {
      {"trailing empty lines go", "@@ A\nx\n\n  \n\n@@ B\ny\n", "x\r\xFE\ry\r\xFE\r"},
      {"leading and inner empty lines stay", "@@ A\n\nx\n\ny\n", "\rx\r\ry\r\xFE\r"},
      {"{} keeps a last empty line", "@@ A\nx\n{}\n", "x\r\r\xFE\r"},
      {"no body", "@@ A\n@@ B\n", "\xFE\r\xFE\r"},
      {"fin non", "@@ A\n@fin non\nx\n", "x\r"},
      {"cr-final non", "@@ A\n@cr-final non\nx\n", "x\r\xFE"},
      {"fin and cr-final non", "@@ A\n@fin non\n@cr-final non\nx\n", "x"},
      {"CRLF line ends", "@@ A\r\nx\r\n", "x\r\xFE\r"},
      {"byte order mark", "\xEF\xBB\xBF@@ A\nx\n", "x\r\xFE\r"},
      {"comments", "@# c\n@@ A\n@# c\nx\n@# c\ny\n", "x\ry\r\xFE\r"},
      {"trailing blanks kept", "@@ A\nx  \ny\n", "x  \ry\r\xFE\r"},
      {"a shared text has none of its own", "@@ A\nx\n@@ B\n@même-texte A\n", "x\r\xFE\r"},
  };
  for (const Case& c : cases) {
    const auto r = compile_text(c.source);
    EXPECT_TRUE(r.ok()) << c.what << ": " << format_diagnostics(r.diagnostics, {"t.pag"});
    EXPECT_EQ(r.document.text_area, c.area) << c.what;
  }
}

TEST(Source, SharedTextsTakeTheirTargetsPosition) {
  // B points forward to C, which points back to A, so the chain has to be followed to a chapter
  // with text of its own. Both spellings of the key are accepted.
  const auto r = compile_text("@@ A\nx\n@@ B\n@meme-texte C\n@@ C\n@même-texte A\n@@ D\ny\n");
  ASSERT_TRUE(r.ok()) << format_diagnostics(r.diagnostics, {"t.pag"});
  const auto& ch = r.document.chapters;
  EXPECT_EQ(r.document.relative_position(ch[1]), 0u);
  EXPECT_EQ(r.document.relative_position(ch[2]), 0u);
  // A's text "x\r\xFE\r" takes 4 bytes and the two sharing chapters add none, so D starts at 4.
  EXPECT_EQ(r.document.relative_position(ch[3]), 4u);
}

TEST(Source, SyntaxErrorsWithFileLineAndColumn) {
  struct Case {
    std::string_view source, expected;
  };
  // A missing value is reported just past the end of the line: "@cadre 1 2 3" has 12 characters,
  // hence column 13. Accented letters in a key count as one column each, and a circle of shared
  // texts is reported at the first chapter in it.
  const Case cases[] = {
      {"texte\n@@ A\n", "t.pag:1:1: error: text before the first chapter"},
      {"@@ A\nx\n@cadre 1 1 1 1\n",
       "t.pag:3:1: error: a line beginning with \"@\" inside the text"},
      {"@@ A\n@couleur 7\n", "t.pag:2:2: error: unknown header key \"@couleur\""},
      {"@@ A\n@style 1\n@style 2\n",
       "t.pag:3:2: error: @style is given twice here (first at line 2)"},
      {"@@ A\n@style 300\n", "t.pag:2:8: error: 300 is above 255"},
      {"@@ A\n@cadre 1 2 3\n", "t.pag:2:13: error: expected top, left, bottom and right"},
      {"@@ A\n@cadre 1 2 x 4\n", "t.pag:2:12: error: \"x\" is not a number"},
      {"@@ A\n@type X\n", "t.pag:2:7: error: expected T (a page) or E (a script)"},
      {"@@ A\n@ombre peut-être\n", "t.pag:2:8: error: expected oui, non or a number"},
      {"@@ A\n@boutons [\n", "t.pag:2:11: error: expected the opening and the closing character"},
      {"@@ A\n@boutons ab ]\n", "t.pag:2:10: error: expected one character"},
      {"@@ \n", "t.pag:1:4: error: a chapter needs a name"},
      {"@@ 123456789012345678901\n",
       "t.pag:1:4: error: name of 21 characters: names have at most 20"},
      {"@@ A\n@fin peut-être\n", "t.pag:2:6: error: expected oui or non"},
      {"@@ A\n@réservé abc\n", "t.pag:2:2: error: @réservé is a key of the whole document"},
      {"@réservé abc\n", "t.pag:1:10: error: @réservé holds exactly 16 characters, not 3"},
      {"@signature 1 2\n", "t.pag:1:12: error: @signature holds three numbers"},
      {"@même-texte A\n", "t.pag:1:2: error: @même-texte belongs to a chapter"},
      {"@@ A\n@même-texte Z\n", "t.pag:2:13: error: @même-texte names no chapter"},
      {"@@ A\n@même-texte B\n@@ B\n@même-texte A\n", "t.pag:2:13: error: @même-texte goes round"},
      {"@@ A\n@même-texte B\nx\n@@ B\n",
       "t.pag:3:1: error: a chapter with @même-texte has no text"},
      {"@@ A\n  prix : 5 €\n",
       "t.pag:2:12: error: character \"€\" (U+20AC) has no place in code page 437"},
      {"@@ Café ✓\n", "t.pag:1:9: error: character \"✓\""},
      {"@@ A\n@@ B\n@@ A\n",
       "t.pag:3:4: error: chapter \"A\" is defined twice (names are compared on 20 characters); "
       "first at t.pag:1"},
      {"@@ 12345678901234567890\n@@ 12345678901234567890\n",
       "t.pag:2:4: error: chapter \"12345678901234567890\" is defined twice"},
  };
  for (const Case& c : cases) {
    const auto r = compile_text(c.source);
    EXPECT_FALSE(r.ok()) << c.source;
    // Only a part of the output is matched, so an entry may cut its message short, and further
    // diagnostics do not fail it.
    EXPECT_THAT(format_diagnostics(r.diagnostics, {"t.pag"}), HasSubstr(std::string(c.expected)))
        << c.source;
  }
}

TEST(Source, DocumentKeysMustAgreeAcrossFiles) {
  // The second file has no chapter at all; a file may hold document keys alone, and repeating the
  // same value is no error.
  const auto ok = compile({{"a.pag", "@signature 1 2 3\n@@ A\n"}, {"b.pag", "@signature 1 2 3\n"}});
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.document.signature_tail, (std::array<uint8_t, 3>{1, 2, 3}));
  const auto bad =
      compile({{"a.pag", "@signature 1 2 3\n@@ A\n"}, {"b.pag", "@signature 1 2 4\n"}});
  EXPECT_THAT(format_diagnostics(bad.diagnostics, {"a.pag", "b.pag"}),
              HasSubstr("b.pag:1:12: error: @signature differs from the value given in a.pag:1"));
  // The length is counted after conversion: ten digits and six notations make the 16 characters
  // required, the last one a blank.
  const auto reserved = compile_text("@réservé 0123456789{41}{42}{43}{44}{45}{20}\n@@ A\n");
  ASSERT_TRUE(reserved.ok()) << format_diagnostics(reserved.diagnostics, {"t.pag"});
  EXPECT_EQ(std::string(reserved.document.reserved.begin(), reserved.document.reserved.end()),
            "0123456789ABCDE ");
}

// ReadPageText's line split over stored texts.
std::vector<std::string> reader_lines(std::string_view area, uint32_t start = 0) {
  std::vector<std::string> out;
  const std::span<const uint8_t> a(reinterpret_cast<const uint8_t*>(area.data()), area.size());
  // The offsets are relative to the whole area, not to start, so they can be used on area
  // directly.
  for (const auto& l : model::page_lines(a, start)) out.emplace_back(area.substr(l.offset, l.size));
  return out;
}

// Compiled chapter by chapter, the sources give the same texts, records and diagnostics, each
// chapter's text handed out whole, and every source let go to its end once parsed.
TEST(Source, CompilingChapterByChapterGivesTheSameDocument) {
  // Each inner list is one document, one string per file. The first compiles without a shared
  // text; the others bring in errors, among them a duplicate chapter, a circle across two files, a
  // broken UTF-8 sequence and an empty file, so that diagnostics are compared too.
  const std::vector<std::vector<std::string>> cases = {
      {"@@ Sommaire\nun\n\n\n@@ B\n@fin non\n@dernier-cr non\ndeux\n  \n"},
      {"@attr-texte 70h\n@@ A\na {zz}\n@@ A\n", "@signature 1 2 3\n@@ C\n@même-texte A\nx\n"},
      {"@@ A\n@même-texte B\n", "@@ B\n@même-texte A\n@@ C\n\xC3\n@ x\n", ""},
  };
  for (const auto& texts : cases) {
    std::vector<SourceFile> files;
    std::vector<std::string> paths;
    std::vector<std::string_view> views;
    for (size_t i = 0; i < texts.size(); ++i) {
      paths.push_back(std::to_string(i) + ".pag");
      files.push_back({paths.back(), texts[i]});
      views.push_back(texts[i]);
    }
    const CompileResult whole = compile(files);
    std::vector<std::string> pieces;
    std::vector<uint64_t> released(texts.size(), 0);
    Streaming out;
    // Each piece is copied, so the comparisons below do not depend on how long the view stays
    // valid.
    out.text = [&](std::string_view piece) { pieces.emplace_back(piece); };
    // Each call overwrites the last, so what remains is the final position reported for that file,
    // which must be its full size.
    out.release = [&](uint32_t file, uint64_t done) { released.at(file) = done; };
    const CompileResult streamed = compile_streaming(paths, views, out);

    std::string joined;
    for (const std::string& p : pieces) joined += p;
    EXPECT_EQ(joined, whole.document.text_area);
    EXPECT_EQ(streamed.document.text_streamed, whole.document.text_area.size());
    EXPECT_EQ(format_diagnostics(streamed.diagnostics, paths),
              format_diagnostics(whole.diagnostics, paths));
    EXPECT_EQ(document_head(streamed.document, 100), document_head(whole.document, 100));
    ASSERT_EQ(streamed.document.chapters.size(), whole.document.chapters.size());
    size_t k = 0;
    for (const Chapter& c : whole.document.chapters) {
      // A chapter without stored text hands out no piece, so k advances only for those that have
      // some; the check after the loop rules out extra pieces.
      if (c.text_size == 0) continue;
      ASSERT_LT(k, pieces.size());
      EXPECT_EQ(pieces[k++], whole.document.text_area.substr(c.text_offset, c.text_size));
    }
    EXPECT_EQ(k, pieces.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(released[i], texts[i].size());
  }
}

TEST(PageLines, SplitAt220AndEndLines) {
  const std::string l220(220, 'x'), l221(221, 'y');
  // The cut at 220 comes before the CR is seen, so that CR then ends a second, empty line. With
  // 221 characters the CR ends the one-character remainder and no empty line appears.
  EXPECT_EQ(reader_lines(l220 + "\r\xFE\r"), (std::vector<std::string>{l220, ""}));
  EXPECT_EQ(reader_lines(l221 + "\r\xFE\r"),
            (std::vector<std::string>{std::string(220, 'y'), "y"}));
  // Reading stops at the first end line, so "c" belongs to the next text.
  EXPECT_EQ(reader_lines("a\rb\r\xFE\rc\r"), (std::vector<std::string>{"a", "b"}));
  // A text position on the previous chapter's end line: the end line is skipped.
  EXPECT_EQ(reader_lines("a\r\xFE\rb\r\xFE\r", 2), (std::vector<std::string>{"b"}));
  // The end of the area ends the text; a last piece without CR is dropped.
  EXPECT_EQ(reader_lines("a\rb"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(reader_lines(""), (std::vector<std::string>{}));
  // A 220-character piece at the very end is a complete line.
  EXPECT_EQ(reader_lines(l220), (std::vector<std::string>{l220}));
}

TEST(PageLines, SourceLinesOverTwoHundredTwentyAreStoredAsWritten) {
  const std::string long_line(300, 'z');
  const auto r = compile_text("@@ A\n" + long_line + "\n");
  ASSERT_TRUE(r.ok());
  // The compiler does not split long lines. The cut is made on reading, here into 220 and 80
  // characters.
  EXPECT_EQ(r.document.text_area, long_line + "\r\xFE\r");
  EXPECT_EQ(reader_lines(r.document.text_area),
            (std::vector<std::string>{std::string(220, 'z'), std::string(80, 'z')}));
}

}  // namespace
}  // namespace paginor
