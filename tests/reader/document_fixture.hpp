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
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void PutLong(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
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
  std::string doc = image;
  std::string head(kTableHeaderSize, '\0');
  std::copy(signature.begin(), signature.end(), head.begin());
  const uint32_t table_start = static_cast<uint32_t>(image.size()) + kTableHeaderSize;
  const uint32_t table_end = table_start + static_cast<uint32_t>(chapters.size()) * 66;
  PutLong(head, kSignatureSize, table_end);
  for (int i = 0; i < 16; ++i) head[kSignatureSize + 4 + i] = '/';
  doc += head;
  std::string texts;
  std::string table;
  for (const auto& c : chapters) {
    std::string r(66, '\0');
    std::string name = c.name;
    name.resize(20, ' ');
    std::copy(name.begin(), name.end(), r.begin());
    PutLong(r, 20, table_end + static_cast<uint32_t>(texts.size()));
    r[24] = c.kind;
    r[26] = static_cast<char>(c.background);
    r[27] = static_cast<char>(c.frame_style);
    r[28] = static_cast<char>(c.frame_shadow);
    PutWord(r, 29, c.frame_top);
    PutWord(r, 31, c.frame_left);
    PutWord(r, 33, c.frame_bottom);
    PutWord(r, 35, c.frame_right);
    PutWord(r, 37, c.upper);
    PutWord(r, 39, c.lower);
    PutWord(r, 41, c.text_attribute);
    PutWord(r, 43, c.selected);
    PutWord(r, 45, c.button);
    r[47] = static_cast<char>(c.print_allowed);
    PutWord(r, 49, c.status_row);
    PutWord(r, 51, c.status_column);
    PutWord(r, 53, c.status_attribute);
    PutWord(r, 55, c.title_row);
    PutWord(r, 57, c.title_column);
    PutWord(r, 59, c.title_attribute);
    PutWord(r, 61, c.open);
    PutWord(r, 63, c.close);
    r[65] = static_cast<char>(c.show_delimiters);
    table += r;
    std::string plain = c.text;
    if (!plain.empty() && plain.back() != '\r') plain += '\r';
    if (c.add_end_line) plain += "\xFE\r";
    texts += Scramble(plain);
  }
  return doc + table + texts;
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
  Page.top_number = 1;
  Page.button_row = Page.button_column = 0;
  OpenChapter(position);
  return true;
}

// Every line node of the page, in order (after a complete load the last is the empty end line).
inline std::vector<std::string> PageLines() {
  std::vector<std::string> lines;
  for (LineNode* n = Page.head; n != nullptr; n = n->next) lines.push_back(n->Text());
  return lines;
}

// Reader state released after each test, so that sanitizers see no lost line.
class ReaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FreePage();
    InitPage();
    Page = PageState{};
    pc::reset_machine();
  }
};

}  // namespace volumina::testing
