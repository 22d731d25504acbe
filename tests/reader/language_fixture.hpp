// A script chapter's page built in memory, a small chapter table in a file for BOUTON, program
// starts recorded instead of run, and the DOS environment edited per test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pc/cp437.hpp"
#include "pc/machine.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/script/Language.hpp"
#include "reader/script/Loader.hpp"
#include "tests/reader/reader_fixture.hpp"

namespace volumina::testing {

// A UTF-8 text in code page 437, as the screen holds it.
inline std::string Cp437(std::string_view utf8) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const auto cp = pc::cp437::decode_utf8(utf8, at);
    out.push_back(static_cast<char>(pc::cp437::from_unicode(cp.value_or('?')).value_or('?')));
  }
  return out;
}

struct ProgramStart {
  std::string program;
  std::vector<std::string> arguments;
  bool operator==(const ProgramStart&) const = default;
};
inline std::vector<ProgramStart> recorded_starts;
inline uint16_t recorded_result = kChildRan;
inline uint16_t RecordStart(const std::string& program, const std::vector<std::string>& arguments) {
  recorded_starts.push_back({program, arguments});
  return recorded_result;
}

// The DOS environment's variables (name -> value), kept with the program path after them.
inline void SetDosVariable(const std::string& name, std::optional<std::string> value) {
  const std::vector<char>& block = pc::machine().dos.environment_block();
  std::vector<std::string> variables;
  size_t at = 0;
  while (at < block.size() && block[at] != '\0') {
    std::string entry(block.data() + at);
    at += entry.size() + 1;
    if (entry.rfind(name + "=", 0) != 0) variables.push_back(entry);
  }
  std::string path;
  if (at + 3 < block.size()) path = std::string(block.data() + at + 3);
  if (value) variables.push_back(name + "=" + *value);
  pc::machine().dos.set_environment(variables, path);
}

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short: script lines hold program names of at most 65 characters.
    static int count = 0;
    dir_ = std::filesystem::path("/tmp") /
           ("st" + std::to_string(getpid()) + "_" + std::to_string(++count));
    std::filesystem::create_directories(dir_);
    recorded_starts.clear();
    recorded_result = kChildRan;
  }
  void TearDown() override {
    FreePage();
    InitPage();
    if (vars().DocumentOpen) static_cast<void>(pc::machine().dos.close(vars().DocumentFile));
    vars().DocumentOpen = false;
    SetProgramStarter(nullptr);
    pc::reset_machine();
    std::filesystem::remove_all(dir_);
  }

  // A fresh machine fed by *events*; program starts are recorded unless *real_programs*.
  ProbeHost* Boot(std::string_view events, bool mouse = true, bool real_programs = false) {
    FreePage();  // a page left by an earlier case of the same test
    InitPage();
    ProbeHost* host = BootHeadless(events, mouse);
    recorded_starts.clear();
    StartMemvVars();
    StartLanguage();
    SetProgramStarter(real_programs ? nullptr : RecordStart);
    return host;
  }

  // The page as a complete load leaves it: one node a line, then the empty end-line node.
  void SetPage(const std::vector<std::string>& lines, uint32_t top_number = 1) {
    FreePage();
    InitPage();
    std::string stored;
    for (const std::string& text : lines) stored += text + "\r";
    stored += "\xFE\r";
    for (char& c : stored) c = static_cast<char>(c ^ kTextKey);
    ReadPageText({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()});
    vars().Page.top_number = top_number;
  }

  // A chapter table of the given names (sorted), chapter i at text position 1000 + i.
  void SetChapters(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string table;
    for (size_t i = 0; i < names.size(); ++i) {
      std::string record(kChapterRecordSize, '\0');
      std::string name = names[i];
      name.resize(kChapterNameLength, ' ');
      record.replace(0, kChapterNameLength, name);
      const uint32_t position = 1000 + static_cast<uint32_t>(i);
      for (int b = 0; b < 4; ++b) record[20 + b] = static_cast<char>(position >> (8 * b));
      record[24] = 'T';
      table += record;
    }
    const auto path = dir_ / "document.bin";
    std::ofstream(path, std::ios::binary) << table;
    const pc::DosResult opened = pc::machine().dos.open(path.string(), pc::OpenMode::read);
    ASSERT_TRUE(opened.ok());
    vars().DocumentFile = static_cast<uint16_t>(opened.value);
    vars().DocumentOpen = true;
    vars().TableStart = 0;
    vars().TableEnd = static_cast<uint32_t>(table.size());
  }

  // A file in the test's directory; *executable* sets the owner's execute bit.
  std::string MakeFile(const std::string& name, const std::string& body, bool executable) {
    const auto path = dir_ / name;
    std::ofstream(path) << body;
    std::filesystem::permissions(path, executable ? std::filesystem::perms::owner_all
                                                  : std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
    return path.string();
  }

  std::filesystem::path dir_;
};

}  // namespace volumina::testing
