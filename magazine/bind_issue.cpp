// Binds chapter sources to the bare reader: the reader's image, then the signature, the
// chapter table and the scrambled texts. Used by the build until the authoring tool binds the
// issue itself.
//
// A source is a file of header lines "key: value" up to a line "---", then the chapter's text
// (UTF-8; written in code page 437). Keys: nom, genre (T or E), cadre (top left bottom right),
// style, ombre, attributs (upper lower text selected button, hexadecimal), statut and titre
// (row column attribute), boutons (opening and closing characters), delimiteurs (0 or 1),
// fond, imprimer.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/cp437.hpp"

namespace {

struct Chapter {
  std::string name;
  std::map<std::string, std::string> keys;
  std::string text;  // code page 437, lines ended by CR
};

std::vector<long> Numbers(const std::string& value, int base = 10) {
  std::istringstream in(value);
  std::vector<long> out;
  std::string word;
  while (in >> word) out.push_back(std::stol(word, nullptr, base));
  return out;
}

std::string ToCp437(const std::string& utf8) {
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const auto cp = pc::cp437::decode_utf8(utf8, pos);
    const auto code = cp ? pc::cp437::from_unicode(*cp) : std::nullopt;
    out.push_back(static_cast<char>(code ? *code : '?'));
  }
  return out;
}

void Put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: bind_issue READER OUTPUT SOURCE...\n";
    return 2;
  }
  std::ifstream reader(argv[1], std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(reader)), {});
  if (image.empty()) {
    std::cerr << "bind_issue: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<Chapter> chapters;
  for (int a = 3; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    if (!in) {
      std::cerr << "bind_issue: cannot read " << argv[a] << "\n";
      return 1;
    }
    Chapter c;
    std::string line;
    while (std::getline(in, line) && line != "---") {
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      c.keys[line.substr(0, colon)] = value;
    }
    while (std::getline(in, line)) c.text += ToCp437(line) + "\r";
    c.name = ToCp437(c.keys["nom"]);
    c.name.resize(20, ' ');
    chapters.push_back(c);
  }
  std::sort(chapters.begin(), chapters.end(),
            [](const Chapter& a, const Chapter& b) { return a.name < b.name; });
  const uint32_t table_start = static_cast<uint32_t>(image.size()) + 59;
  const uint32_t table_end = table_start + static_cast<uint32_t>(chapters.size()) * 66;
  std::string doc = "PAGINOR V2.43 (c) 1994 VOLUMINA.EXE";
  doc.append(4, '\0');
  Put(doc, table_end, 4);
  doc.append(16, '/');
  std::string texts;
  for (const Chapter& c : chapters) {
    auto get = [&](const std::string& key, const std::string& fallback, int base = 10) {
      const auto it = c.keys.find(key);
      return Numbers(it == c.keys.end() ? fallback : it->second, base);
    };
    const auto frame = get("cadre", "2 1 24 80");
    const auto attributes = get("attributs", "1F 10 1F 4F 1E", 16);
    const auto status = get("statut", "1 2 112");  // row, column, attribute (decimal)
    const auto title = get("titre", "1 40 112");
    std::string buttons = c.keys.count("boutons") ? ToCp437(c.keys.at("boutons")) : "{}";
    std::string r = c.name;
    Put(r, table_end + static_cast<uint32_t>(texts.size()), 4);
    r.push_back(c.keys.count("genre") ? c.keys.at("genre")[0] : 'T');
    r.push_back(0);
    Put(r, static_cast<uint32_t>(get("fond", "0")[0]), 1);
    Put(r, static_cast<uint32_t>(get("style", "1")[0]), 1);
    Put(r, static_cast<uint32_t>(get("ombre", "0")[0]), 1);
    for (int i : {0, 1, 2, 3}) Put(r, static_cast<uint32_t>(frame[i]), 2);
    for (int i : {0, 1, 2, 3, 4}) Put(r, static_cast<uint32_t>(attributes[i]), 2);
    Put(r, static_cast<uint32_t>(get("imprimer", "0")[0]), 1);
    r.push_back(0);
    for (long v : status) Put(r, static_cast<uint32_t>(v), 2);
    for (long v : title) Put(r, static_cast<uint32_t>(v), 2);
    Put(r, static_cast<uint8_t>(buttons[0]), 2);
    Put(r, static_cast<uint8_t>(buttons.size() > 1 ? buttons[1] : buttons[0]), 2);
    Put(r, static_cast<uint32_t>(get("delimiteurs", "0")[0]), 1);
    doc += r;
    std::string plain = c.text + "\xFE\r";
    for (char& ch : plain) ch = static_cast<char>(ch ^ 0xA5);
    texts += plain;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << image << doc << texts;
  out.close();
  if (!out || chmod(argv[2], 0755) != 0) {
    std::cerr << "bind_issue: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
