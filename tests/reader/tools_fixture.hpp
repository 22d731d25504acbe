// Small documents for the tools' tests: a file that holds only the appended document (image
// length 0), opened the way the reader opens its own program file, on a fresh headless PC.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/machine.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader_fixture.hpp"

namespace volumina::testing {

struct TestChapter {
  std::string name;
  std::vector<std::string> lines;  // plain text, code page 437
  bool printable = true;
  uint8_t button_open = '[';
  uint8_t button_close = ']';
};

inline void PutWord(std::string& out, size_t at, uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}
inline void PutLong(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The document bytes; chapters are sorted by name here.
inline std::string BuildDocument(std::vector<TestChapter> chapters) {
  std::sort(chapters.begin(), chapters.end(),
            [](const TestChapter& a, const TestChapter& b) { return a.name < b.name; });
  std::string out(kTableHeaderSize + chapters.size() * kChapterRecordSize, '\0');
  const std::string signature =
      std::string(kSignaturePrefix) + std::string(kVersionText) + std::string(kSignatureTail);
  std::copy(signature.begin(), signature.end(), out.begin());
  PutLong(out, kSignatureSize, static_cast<uint32_t>(out.size()));
  std::fill_n(out.begin() + kSignatureSize + 4, 16, '/');
  for (size_t i = 0; i < chapters.size(); ++i) {
    const TestChapter& c = chapters[i];
    const size_t r = kTableHeaderSize + i * kChapterRecordSize;
    std::string name = c.name;
    name.resize(kChapterNameLength, ' ');
    std::copy(name.begin(), name.end(), out.begin() + static_cast<std::ptrdiff_t>(r));
    PutLong(out, r + 20, static_cast<uint32_t>(out.size()));
    out[r + 24] = 'T';
    out[r + 27] = 1;  // frame style
    PutWord(out, r + 29, 2);
    PutWord(out, r + 31, 1);
    PutWord(out, r + 33, 24);
    PutWord(out, r + 35, 80);
    PutWord(out, r + 37, 0x1F);
    PutWord(out, r + 39, 0x1F);
    PutWord(out, r + 41, 0x17);
    PutWord(out, r + 43, 0x4F);
    PutWord(out, r + 45, 0x1E);
    out[r + 47] = c.printable ? 1 : 0;
    PutWord(out, r + 61, c.button_open);
    PutWord(out, r + 63, c.button_close);
    std::string text;
    for (const auto& line : c.lines) text += line + '\r';
    text += "\xFE\r";
    for (char& ch : text) ch = static_cast<char>(ch ^ kTextKey);
    out += text;
  }
  return out;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The screen's cells, without the mouse pointer that the dialogs leave shown.
inline std::string ScreenBytes() {
  if (PointerVisible()) HidePointer();
  std::string cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      cells.push_back(static_cast<char>(CharAt(row, column)));
      cells.push_back(static_cast<char>(AttrAt(row, column)));
    }
  }
  return cells;
}

// A temporary folder, the document written in it and opened on a fresh PC fed by *events*.
class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "tools-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    FreePage();
    StartMemvVars();
    pc::reset_machine();
    std::filesystem::remove_all(dir_);
  }

  ProbeHost* Open(const std::vector<TestChapter>& chapters, std::string_view events) {
    FreePage();  // the page of the case before
    ProbeHost* host = BootHeadless(events);
    StartMemvVars();
    const auto path = dir_ / "document.bin";
    std::ofstream(path, std::ios::binary) << BuildDocument(chapters);
    OpenDocument(path.c_str());
    return host;
  }

  // Shows *name* as the reader does when it opens a chapter.
  void ShowChapter(std::string_view name) {
    uint32_t position = 0;
    ASSERT_TRUE(FindChapter(name, false, position));
    Page.top_number = 1;
    OpenChapter(position);
  }

  std::filesystem::path dir_;
};

// Chapters "C01", "C02", ... of one line each.
inline std::vector<TestChapter> NumberedChapters(int count) {
  std::vector<TestChapter> chapters;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "C%02d", i);
    chapters.push_back({name, {std::string("Text of ") + name}});
  }
  return chapters;
}

}  // namespace volumina::testing
