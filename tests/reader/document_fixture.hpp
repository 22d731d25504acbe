// Writes small bound documents for the reader's tests: an executable image (an MZ header
// giving its length, or any bytes taken as an image), the signature, the table and the texts.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "docformat/docformat.hpp"
#include "pc/little_endian.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader_fixture.hpp"

namespace volumina::testing {

struct FixtureChapter {
  std::string name;
  std::string text;  // plain text, lines separated by '\r'; the end line is added
  char kind = 'T';
  uint8_t background = 0;
  uint16_t frame_top = 2, frame_left = 1, frame_bottom = 24, frame_right = 80;
  uint8_t frame_style = 1, frame_shadow = 0;
  uint16_t upper = 0x1F, lower = 0x10, text_attribute = 0x1F;
  uint16_t selected = 0x4F, button = 0x1E;
  uint8_t print_allowed = 0;
  uint16_t status_row = 1, status_column = 2, status_attribute = 0x70;
  uint16_t title_row = 1, title_column = 40, title_attribute = 0x70;
  uint16_t open = '{', close = '}';
  uint8_t show_delimiters = 0;
  bool add_end_line = true;
};

inline void PutWord(std::string& s, size_t at, uint16_t v) {
  pc::le::put16(reinterpret_cast<uint8_t*>(&s[at]), v);
}
inline void PutLong(std::string& s, size_t at, uint32_t v) {
  pc::le::put32(reinterpret_cast<uint8_t*>(&s[at]), v);
}

// An MZ image of *length* bytes (at least 6).
inline std::string MzImage(uint32_t length) {
  std::string image(length, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  const uint16_t last = length % 512;
  PutWord(image, 2, last);
  PutWord(image, 4, static_cast<uint16_t>(length / 512 + (last ? 1 : 0)));
  return image;
}

inline std::string Scramble(const std::string& plain) {
  std::string out = plain;
  for (char& c : out) c = static_cast<char>(c ^ kTextKey);
  return out;
}

// The image followed by the document; chapters are sorted by name here.
inline std::string BuildDocument(
    const std::string& image, std::vector<FixtureChapter> chapters,
    const std::string& signature = "PAGINOR V2.43 (c) 1994 VOLUMINA.EXE") {
  std::sort(chapters.begin(), chapters.end(), [](const auto& a, const auto& b) {
    std::string x = a.name, y = b.name;
    x.resize(20, ' ');
    y.resize(20, ' ');
    return x < y;
  });
  const uint32_t table_start = static_cast<uint32_t>(image.size()) + kTableHeaderSize;
  const uint32_t table_end = table_start + static_cast<uint32_t>(chapters.size()) * 66;
  docformat::DocumentHeader header = docformat::make_header(table_end);
  header.signature.fill(0);  // the signature under test, cut to its 39 bytes
  std::copy_n(signature.begin(), std::min(signature.size(), header.signature.size()),
              header.signature.begin());
  const auto head_bytes = docformat::encode_header(header);
  const std::string head(head_bytes.begin(), head_bytes.end());
  std::string texts;
  std::string table;
  for (const auto& c : chapters) {
    docformat::ChapterRecord r;
    std::string name = c.name;
    name.resize(20, ' ');
    std::copy(name.begin(), name.end(), r.name.begin());
    r.text_position = table_end + static_cast<uint32_t>(texts.size());
    r.kind = static_cast<uint8_t>(c.kind);
    r.background = c.background;
    r.frame_style = c.frame_style;
    r.frame_shadow = c.frame_shadow;
    r.frame_top = c.frame_top;
    r.frame_left = c.frame_left;
    r.frame_bottom = c.frame_bottom;
    r.frame_right = c.frame_right;
    r.upper_attribute = c.upper;
    r.lower_attribute = c.lower;
    r.text_attribute = c.text_attribute;
    r.selected_attribute = c.selected;
    r.button_attribute = c.button;
    r.print_allowed = c.print_allowed;
    r.status_row = c.status_row;
    r.status_column = c.status_column;
    r.status_attribute = c.status_attribute;
    r.title_row = c.title_row;
    r.title_column = c.title_column;
    r.title_attribute = c.title_attribute;
    r.button_open = c.open;
    r.button_close = c.close;
    r.show_delimiters = c.show_delimiters;
    const auto bytes = docformat::encode_record(r);
    table.append(bytes.begin(), bytes.end());
    std::string plain = c.text;
    if (!plain.empty() && plain.back() != '\r') plain += '\r';
    if (c.add_end_line) plain += "\xFE\r";
    texts += Scramble(plain);
  }
  return image + head + table + texts;
}

// A file that lives as long as the object.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    char name[] = "/tmp/volumina-doc-XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    ::close(fd);
    Write(bytes);
  }
  ~TempFile() { std::remove(path_.c_str()); }
  void Write(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A fresh machine and reader state, with *path* as the running program's file.
inline ProbeHost* BootReader(std::string_view events, const std::string& program_path,
                             bool mouse = false) {
  FreePage();
  StartMemvVars();
  ProbeHost* host = BootHeadless(events, mouse);
  pc::machine().dos.set_environment({"PATH=/bin"}, program_path);
  return host;
}

// Boots and opens the document at *path* (which must be valid).
inline ProbeHost* OpenFixture(std::string_view events, const std::string& path,
                              bool mouse = false) {
  ProbeHost* host = BootReader(events, path, mouse);
  InitPage();
  OpenDocument(path.c_str());
  return host;
}

// Finds and opens a chapter as a link would, with a fresh page state.
inline bool OpenByName(const std::string& name) {
  uint32_t position = 0;
  if (!FindChapter(name, false, position)) return false;
  vars().Page.top_number = 1;
  vars().Page.button_row = vars().Page.button_column = 0;
  OpenChapter(position);
  return true;
}

// Every line node of the page, in order (after a complete load the last is the empty end line).
inline std::vector<std::string> PageLines() {
  std::vector<std::string> lines;
  for (PageLine n = vars().Page.head; n != kNoLine; n = NextLine(n))
    lines.push_back(ReadLine(n).c_str());
  return lines;
}

// Reader state released after each test, so that sanitizers see no lost line.
class ReaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FreePage();
    InitPage();
    vars().Page = PageState{};
    pc::reset_machine();
  }
};

}  // namespace volumina::testing
