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

#include "document_fixture.hpp"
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

// The document bytes (image length 0); chapters are sorted by name there.
inline std::string BuildDocument(const std::vector<TestChapter>& chapters) {
  std::vector<FixtureChapter> records;
  for (const TestChapter& c : chapters) {
    FixtureChapter r;
    r.name = c.name;
    for (const auto& line : c.lines) r.text += line + '\r';
    r.lower = 0x1F;
    r.text_attribute = 0x17;
    r.print_allowed = c.printable ? 1 : 0;
    r.status_row = r.status_column = r.status_attribute = 0;
    r.title_row = r.title_column = r.title_attribute = 0;
    r.open = c.button_open;
    r.close = c.button_close;
    records.push_back(std::move(r));
  }
  return BuildDocument(std::string(), std::move(records));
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
    vars().Page.top_number = 1;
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
