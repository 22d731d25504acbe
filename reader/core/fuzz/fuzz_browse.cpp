// Fuzz target: the reader at work on random documents. The input makes up to six chapters
// (pages and scripts, with frames, backgrounds and links among them) and the keys and mouse
// actions of a user; the reader browses, follows links, runs scripts, prints and quits, and
// every input ends once its keys are used up.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/hosts/headless.hpp"
#include "pc/machine.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/Fonction.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/input/Saisie.hpp"
#include "reader/screen/Qvideo.hpp"
#include "reader/script/Language.hpp"
#include "reader/script/Loader.hpp"

namespace {

struct KeysUsedUp : std::runtime_error {
  KeysUsedUp() : std::runtime_error("no key left") {}
};

constexpr std::array<std::string_view, 6> kNames = {"Sommaire", "Introduction", "A",
                                                    "B",        "Aide/Help",    "Fond001"};
constexpr std::array<std::string_view, 16> kKeys = {
    "Enter", "Tab",  "BackTab", "Esc", "PgDn",  "PgUp", "Down", "Up",
    "Right", "Left", "Alt-P",   "I",   "Alt-X", "O",    "N",    "F1"};

void PutWord(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

void PutLong(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The first byte of a body holds the chapter's flags: bit 0 script, bit 1 printable, bit 2 a
// background, bits 3-4 the frame (the default one, the whole screen, the empty 0 0 0 0, a small
// one).
std::string Record(std::string_view name, uint8_t flags, uint32_t text_position) {
  std::string r(volumina::kChapterRecordSize, '\0');
  std::string padded(name);
  padded.resize(volumina::kChapterNameLength, ' ');
  std::copy(padded.begin(), padded.end(), r.begin());
  PutLong(r, 20, text_position);
  r[24] = (flags & 1) ? 'E' : 'T';
  r[26] = (flags & 4) ? 1 : 0;
  r[27] = 1;
  static constexpr uint16_t kFrames[4][4] = {
      {2, 1, 24, 80}, {0, 0, 26, 81}, {0, 0, 0, 0}, {10, 30, 14, 50}};
  for (int i = 0; i < 4; ++i) PutWord(r, 29 + 2 * i, kFrames[(flags >> 3) & 3][i]);
  for (const auto& [at, value] : {std::pair{37, 0x1F},
                                  {39, 0x17},
                                  {41, 0x1F},
                                  {43, 0x70},
                                  {45, 0x1E},
                                  {49, 24},
                                  {51, 60},
                                  {53, 0x1F},
                                  {55, 2},
                                  {57, 3},
                                  {59, 0x1E},
                                  {61, '['},
                                  {63, ']'}})
    PutWord(r, at, static_cast<uint16_t>(value));
  r[47] = (flags & 2) ? 1 : 0;
  return r;
}

// An MZ image of 32 bytes, then the signature, the sorted table and the texts.
std::string Document(const std::vector<std::pair<std::string_view, std::string>>& chapters) {
  std::string doc(32, '\0');
  doc[0] = 'M';
  doc[1] = 'Z';
  PutWord(doc, 2, 32);
  PutWord(doc, 4, 1);
  std::vector<size_t> order(chapters.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    std::string x(chapters[a].first), y(chapters[b].first);
    x.resize(20, ' ');
    y.resize(20, ' ');
    return x < y;
  });
  std::string head(volumina::kTableHeaderSize, '\0');
  constexpr std::string_view kSignature = "PAGINOR V2.43 (c) 1994 VOLUMINA.EXE";
  std::copy(kSignature.begin(), kSignature.end(), head.begin());
  const uint32_t table_end = static_cast<uint32_t>(doc.size() + head.size() +
                                                   chapters.size() * volumina::kChapterRecordSize);
  PutLong(head, volumina::kSignatureSize, table_end);
  std::string table, texts;
  for (size_t i : order) {
    const std::string& body = chapters[i].second;
    const uint8_t flags = body.empty() ? 0 : static_cast<uint8_t>(body[0]);
    table += Record(chapters[i].first, flags, table_end + static_cast<uint32_t>(texts.size()));
    std::string plain = body.empty() ? std::string() : body.substr(1);
    std::replace(plain.begin(), plain.end(), '\n', '\r');
    plain += "\r\xFE\r";
    for (char& c : plain) c = static_cast<char>(c ^ volumina::kTextKey);
    texts += plain;
  }
  return doc + head + table + texts;
}

const std::string& Directory() {
  static const std::string path = [] {
    std::string p = "/tmp/fuzz_browse." + std::to_string(getpid());
    mkdir(p.c_str(), 0700);
    return p;
  }();
  return path;
}

uint16_t NoStart(const std::string&, const std::vector<std::string>&) { return 2; }

// The user: one action each time the reader waits with nothing to do.
std::string_view Actions;

void Act(pc::Machine& m) {
  if (Actions.empty()) throw KeysUsedUp();
  const auto byte = static_cast<uint8_t>(Actions.front());
  Actions.remove_prefix(1);
  if (byte >= 0xF0 && Actions.size() >= 2) {
    // A mouse action: the pointer somewhere on the screen, buttons from the low bits.
    const int x = static_cast<uint8_t>(Actions[0]) * 640 / 256;
    const int y = static_cast<uint8_t>(Actions[1]) * 200 / 256;
    Actions.remove_prefix(2);
    m.mouse.host_update(x, y, byte & 3, m.video);
  } else {
    m.mouse.host_update(m.mouse.x(), m.mouse.y(), 0, m.video);
    m.keyboard.press(*pc::parse_key_name(kKeys[byte % kKeys.size()]));
  }
  m.input_arrived();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace volumina;
  if (size > 1 << 16) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The chapters' bodies first, separated by NUL bytes; what follows the sixth is the user.
  // An empty body leaves its chapter out, but "Sommaire" is always there.
  std::vector<std::pair<std::string_view, std::string>> chapters;
  size_t start = 0;
  for (size_t n = 0; n < kNames.size(); ++n) {
    const size_t end = std::min(input.find('\0', start), input.size());
    if (n == 0 || end > start) chapters.emplace_back(kNames[n], input.substr(start, end - start));
    start = std::min(end + 1, input.size());
    if (end == input.size()) break;
  }
  Actions = input.substr(start);
  const std::string path = Directory() + "/VOLUMINA.EXE";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    const std::string doc = Document(chapters);
    std::fwrite(doc.data(), 1, doc.size(), file);
    std::fclose(file);
  } else {
    return 0;
  }
  // Printing goes nowhere, and an export lands in the scratch directory; the fuzzer's own
  // directory is taken back afterwards, since its corpus and artifact paths may be relative.
  setenv("PC_PRINTER", "/dev/null", 1);
  static const std::string home = [] {
    char* cwd = getcwd(nullptr, 0);
    std::string dir = cwd ? cwd : ".";
    std::free(cwd);
    return dir;
  }();
  if (chdir(Directory().c_str()) != 0) return 0;

  FreePage();
  StartMemvVars();
  pc::reset_machine();
  // Bit 5 of the first chapter's flags takes the mouse away.
  const bool mouse = chapters[0].second.empty() || (chapters[0].second[0] & 0x20) == 0;
  auto host = pc::make_headless_host("", mouse);
  host->on_starved = Act;
  // The user's next action comes soon after one the reader only repeats (a button held over a
  // link follows it again and again): the defaults, ten minutes of such hops or a million polls,
  // make an input take longer than any timeout, with nothing new to see.
  host->ticks_after_last_event = 36;
  host->polls_after_last_event = 2000;
  pc::machine().attach_host(std::move(host));
  pc::machine().dos.set_environment({"PATH="}, path);
  StartSOURIS();
  StartQvideo();
  StartSaisie();
  StartFonction();
  StartLanguage();
  SetProgramStarter(NoStart);
  try {
    RunReader();
  } catch (const KeysUsedUp&) {
  }
  FreePage();
  InitPage();
  if (chdir(home.c_str()) != 0) std::abort();
  return 0;
}
