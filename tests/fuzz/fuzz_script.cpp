// Page scripts are outside input: any chapter text runs to its end without a crash, a hang or
// a program start (starts are recorded), whatever its commands, numbers and run codes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

size_t starts = 0;

uint16_t RecordStart(const std::string& program, const std::vector<std::string>& arguments) {
  starts += program.size() + arguments.size();
  return starts % 3 == 0 ? 8 : volumina::kChildRan;  // now and then a start that fails
}

// The stored form of one page line (a CR inside the text starts another line).
void AppendLine(std::string& stored, std::string_view text) {
  for (char c : text) stored.push_back(static_cast<char>(c ^ volumina::kTextKey));
  stored.push_back(static_cast<char>('\r' ^ volumina::kTextKey));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace volumina;
  if (size == 0) return 0;
  pc::reset_machine();
  auto host = pc::make_headless_host("");
  // Every wait for a key or a click gets an Enter.
  host->on_starved = [](pc::Machine& m) {
    m.keyboard.press(*pc::parse_key_name("Enter"));
    m.input_arrived();
  };
  pc::machine().attach_host(std::move(host));
  pc::machine().dos.set_environment({"PATH="}, "");
  StartModules();
  ResetMouse();
  StartLanguage();
  SetProgramStarter(RecordStart);

  // The first byte chooses the top number; the rest are lines as the page reader splits them.
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  vars().Page.top_number = data[0] % 8;
  std::string stored;
  size_t start = 0;
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at == text.size() || text[at] == '\r' || text[at] == '\n' ||
        at - start == static_cast<size_t>(kMaxLineLength)) {
      AppendLine(stored, text.substr(start, at - start));
      start = at < text.size() && (text[at] == '\r' || text[at] == '\n') ? at + 1 : at;
    }
  }
  AppendLine(stored, "");
  ReadPageText({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()});
  const int32_t result = RunScript();
  if (result != 0 && result != 300) __builtin_trap();
  FreePage();
  InitPage();
  return 0;
}
