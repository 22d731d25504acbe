/*
 * Works out how the reader treats a chapter: cuts its text area into lines, draws a line into a
 * row of 132 cells, finds the buttons in that row, and tells what a script line would do. The
 * steps chain through plain values: page_lines() gives offsets into the area, render_line() takes
 * the bytes of one line, and buttons() reads the cells it drew, not the bytes. The script half is
 * separate: script_line() matches a command word, then small lexer functions eat the front of a
 * working string in place. Nothing is kept between calls.
 */
#include "paginor/reader_model.hpp"

#include <algorithm>
#include <cstring>

namespace paginor::model {

// The search for a CR covers kMaxLine bytes at most, so a line of exactly 220 bytes followed by
// its CR gives two entries: the 220 bytes, then an empty line for the CR left over. A start at or
// past the end gives no lines.
std::vector<PageLine> page_lines(std::span<const uint8_t> area, uint32_t start) {
  std::vector<PageLine> out;
  size_t pos = start;
  const size_t end = area.size();
  while (pos < end) {
    const size_t limit = std::min(end, pos + kMaxLine);
    const void* cr = std::memchr(area.data() + pos, kLineEnd, limit - pos);
    size_t line_end, next;
    if (cr) {
      line_end = static_cast<const uint8_t*>(cr) - area.data();
      next = line_end + 1;
    } else if (limit - pos == kMaxLine) {
      line_end = next = limit;
    } else {
      break;  // a last piece without CR is not kept
    }
    // Only the first byte is tested, so whatever follows the mark on an end line is ignored. The
    // size test comes first because on an empty line area[pos] is already the CR.
    if (line_end > pos && area[pos] == kEndLineMark) {
      if (out.empty()) {
        pos = next;  // an end line before the chapter's first line (the chapter before's)
        continue;
      }
      break;
    }
    out.push_back({static_cast<uint32_t>(pos), static_cast<uint32_t>(line_end - pos)});
    pos = next;
  }
  return out;
}

// Walks the bytes once with two attributes in hand: the current one, and the one to go back to
// after a button. Each cell remembers the index of the byte that started it, so a code that draws
// many cells gives them all the same source.
RenderedLine render_line(std::span<const uint8_t> line, const ChapterRecord& chapter) {
  RenderedLine r;
  r.source.fill(-1);
  const size_t n = line.size();
  const uint8_t normal = static_cast<uint8_t>(chapter.text_attribute);
  const uint8_t button = static_cast<uint8_t>(chapter.button_attribute);
  const uint8_t open = static_cast<uint8_t>(chapter.button_open);
  const uint8_t close = static_cast<uint8_t>(chapter.button_close);
  // Copies the background half of the attribute over the foreground half, so the delimiter takes
  // its cell but cannot be seen: 1Eh becomes 11h.
  const auto hidden = [](uint8_t a) { return static_cast<uint8_t>((a & 0xF0) | (a >> 4)); };
  uint8_t attribute = normal;
  uint8_t outside = normal;
  size_t cells = 0;
  // Cells past the width are counted but not stored, which lets width tell how long the line
  // wanted to be. Only the first lost cell sets cut_at.
  const auto put = [&](uint8_t ch, uint8_t attr, size_t from) {
    if (cells < kPageWidth) {
      r.chars[cells] = ch;
      r.attributes[cells] = attr;
      r.source[cells] = static_cast<int32_t>(from);
    } else if (cells == kPageWidth) {
      r.cut_at = static_cast<int32_t>(from);
    }
    ++cells;
  };
  size_t i = 0;
  while (i < n) {
    const uint8_t b = line[i];
    // Tested only where a new character or code begins; the operand bytes of a code are skipped
    // over below and never reach this test.
    if (b == 0) {
      r.nul_at = static_cast<int32_t>(i);  // the node's text ends at its 0
      break;
    }
    if (b == '`') {
      if (i + 1 >= n) {
        r.cut_code_at = static_cast<int32_t>(i);
        break;
      }
      const uint8_t d1 = line[i + 1];
      // A backquote before 0, 1 or 2 takes three digits as an attribute; before any other byte it
      // draws that byte as it is. A delimiter drawn this way does not change the attribute, yet
      // buttons() still finds it, as it looks at the cells alone.
      if (d1 >= '0' && d1 <= '2') {
        if (i + 3 >= n) {
          r.cut_code_at = static_cast<int32_t>(i);
          break;
        }
        // "031" gives 31, which is 1Fh. The last two bytes are not checked to be digits, so v can
        // be negative or pass 255; the double modulo brings it into 0-255, as 299 becomes 43.
        const int v = (d1 - '0') * 100 + (line[i + 2] - '0') * 10 + (line[i + 3] - '0');
        attribute = static_cast<uint8_t>(((v % 256) + 256) % 256);
        i += 4;
      } else {
        put(d1, attribute, i);
        i += 2;
      }
    } else if (b == 0x09) {
      for (int k = 0; k < 4; ++k) put(' ', attribute, i);
      ++i;
    } else if (b == 0x03) {
      if (i + 2 >= n) {
        r.cut_code_at = static_cast<int32_t>(i);
        break;
      }
      const uint8_t count = line[i + 1];
      const uint8_t ch = line[i + 2];
      // A count of 0 fills the row up to its last cell and no further, so it never sets cut_at by
      // itself, but any character after it is cut.
      if (count == 0) {
        while (cells < kPageWidth) put(ch, attribute, i);
      } else {
        // 13 cannot stand in a line as a count, because that byte is the CR that ends it; FFh
        // takes its place.
        const int times = count == 0xFF ? 13 : count;
        for (int k = 0; k < times; ++k) put(ch, attribute, i);
      }
      i += 3;
    } else if (b == open) {
      // The opening character is drawn with the attribute in force before it, and the button
      // attribute starts with the next cell. The closing character likewise is already drawn with
      // the outside attribute.
      outside = attribute;
      put(b, chapter.show_delimiters ? outside : hidden(outside), i);
      attribute = button;
      ++i;
    } else if (b == close) {
      put(b, chapter.show_delimiters ? outside : hidden(outside), i);
      attribute = outside;
      ++i;
    } else {
      put(b, attribute, i);
      ++i;
    }
  }
  r.width = static_cast<uint32_t>(cells);
  // The rest of the row takes the last attribute in force, so a colour change at the end of a line
  // shows up to the margin. source stays -1 in these cells.
  for (size_t c = cells; c < kPageWidth; ++c) {
    r.chars[c] = ' ';
    r.attributes[c] = attribute;
  }
  return r;
}

// Each opening character is taken on its own, even inside another label: "[A[B]" gives the labels
// "A[B" and "B".
std::vector<Button> buttons(const RenderedLine& line, const ChapterRecord& chapter) {
  std::vector<Button> out;
  const uint8_t open = static_cast<uint8_t>(chapter.button_open);
  const uint8_t close = static_cast<uint8_t>(chapter.button_close);
  for (size_t i = 0; i < kPageWidth; ++i) {
    if (line.chars[i] != open) continue;
    Button b;
    b.cell = static_cast<uint32_t>(i);
    b.source = line.source[i];
    size_t j = i + 1;
    while (j < kPageWidth && line.chars[j] != close) {
      // The label stops growing at kLabelMax, but the search for the closing character goes on to
      // the end of the row. Without one, the filling blanks run into the label.
      if (b.label.size() < kLabelMax) b.label += static_cast<char>(line.chars[j]);
      ++j;
    }
    b.closed = j < kPageWidth;
    std::string_view name = b.label;
    // A cell can hold 0 when a run code repeats that byte. The name is cut there, then to
    // kNameSize, before pad_name(), whose result is used without a test.
    name = name.substr(0, name.find('\0'));  // the label buffer is 0-terminated
    name = name.substr(0, kNameSize);
    b.target = *pad_name(name);
    out.push_back(std::move(b));
  }
  return out;
}

// --- Page scripts --------------------------------------------------------------------------

uint16_t skip_blanks(std::string& text) {
  // Only spaces are skipped; a TAB stays and makes a following read_number() fail.
  size_t k = 0;
  while (k < text.size() && text[k] == ' ') ++k;
  text.erase(0, k);
  return static_cast<uint16_t>(text.size());
}

// Takes five digits at most, so "123456" reads as 12345 and leaves "6" in the text. On failure
// value is 0, but digits already read are gone from the text, as with 70000.
bool read_number(std::string& text, uint16_t& value, uint16_t& rest) {
  skip_blanks(text);
  value = 0;
  rest = 0;
  size_t digits = 0;
  while (digits < 5 && digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    ++digits;
  }
  uint32_t v = 0;
  for (size_t k = 0; k < digits; ++k) v = v * 10 + (text[k] - '0');
  text.erase(0, digits);
  rest = static_cast<uint16_t>(text.size());
  if (digits == 0 || v > 65535) return false;
  value = static_cast<uint16_t>(v);
  return true;
}

// Fills entries 1 to count, so count must stay below the 36 entries of Params. 99 means failure
// and differs from every count script_line() asks for. On success text holds what follows the last
// number, without its leading blanks.
uint16_t read_parameters(std::string& text, uint16_t count, Params& params) {
  params.value.fill(0);
  for (uint16_t i = 1; i <= count; ++i) {
    uint16_t rest;
    if (!read_number(text, params.value[i], rest)) return 99;
    skip_blanks(text);
    if (text.empty() && i < count) return 99;
  }
  return count;
}

// Replaces each run code by its characters: 03h, 5, "-" between A and B gives "A-----B". Counts
// are held to 78, and text pushed past capacity is lost from the end.
void expand_runs(std::string& text, size_t capacity) {
  size_t from = 0;
  while (true) {
    const size_t m = text.find('\x03', from);
    if (m == std::string::npos) return;
    int c = m + 1 < text.size() ? static_cast<uint8_t>(text[m + 1]) : 0;
    if (c == 255) c = 13;
    if (c > 78) c = 78;
    if (m + 2 >= text.size() && c > 0) {
      text.resize(m);  // the character to repeat is the string's end: nothing follows
      return;
    }
    const char ch = m + 2 < text.size() ? text[m + 2] : ' ';
    text.erase(m, std::min<size_t>(3, text.size() - m));
    for (int k = 0; k < c; ++k) {
      if (m + k >= capacity) break;
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(m + k), ch);
      if (text.size() > capacity) text.resize(capacity);
    }
    // Going on after the copies keeps a repeated 03h from being read as a new code.
    from = std::min(text.size(), m + static_cast<size_t>(c));
  }
}

std::string_view script_error_text(int code) {
  switch (code) {
    case 1:
      return "Valeur(s) Hors-Limites autorisées";
    case 2:
      return "Nombre de Paramètres incorrect";
    case 3:
      return "Programme Externe non-trouvé !";
    case 4:
      return "Erreur de syntaxe";
    case 5:
      return "Chapitre à appeler non précisé !";
  }
  return "";
}

// Command words match as prefixes in any letter case, with no blank needed after them: "cls7" is
// CLS with 7, and "REMARK" is a comment. Names and program lines are taken from stored, not from
// the upper-case copy, to keep their case.
ScriptLine script_line(std::string_view stored) {
  ScriptLine out;
  stored = stored.substr(0, stored.find('\0'));
  std::string work(stored);
  for (char& c : work) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  skip_blanks(work);
  if (work.empty()) return out;

  static constexpr std::string_view kWords[] = {"REM",       "PAUSE",    "CLS",     "ECRIT",
                                                "CADRE",     "TEMPO",    "SCROLL",  "BOUTON",
                                                "SOURISOFF", "SOURISON", "BREAKON", "BREAKOFF"};
  std::string_view word;
  for (std::string_view w : kWords) {
    if (work.compare(0, w.size(), w) == 0) {
      word = w;
      break;
    }
  }
  out.word = word;
  const auto fail = [&](int code) {
    out.action = ScriptAction::kError;
    out.error_code = code;
    return out;
  };
  Params p;
  const auto& v = p.value;
  if (word == "REM") {
    out.action = ScriptAction::kComment;
    return out;
  }
  if (word == "PAUSE" || word == "SOURISOFF" || word == "SOURISON" || word == "BREAKON" ||
      word == "BREAKOFF") {
    out.action = ScriptAction::kCommand;
    return out;
  }
  if (word == "CLS") {
    work.erase(0, 3);
    if (read_parameters(work, 1, p) != 1) return fail(4);
    out.action = v[1] >= 256 ? ScriptAction::kIgnoredCls : ScriptAction::kCommand;
    return out;
  }
  if (word == "ECRIT") {
    work.erase(0, 5);
    if (read_parameters(work, 3, p) != 3) return fail(4);
    // The range is checked before the missing text: "ECRIT 26 1 7" gives error 1, while "ECRIT 5 1
    // 7" gives error 2.
    if (v[1] < 1 || v[1] > 25 || v[2] < 1 || v[2] > 80 || v[3] > 256) return fail(1);
    if (work.empty()) return fail(2);
    out.action = ScriptAction::kCommand;
    return out;
  }
  if (word == "CADRE") {
    work.erase(0, 5);
    if (read_parameters(work, 9, p) != 9) return fail(4);
    // Parameters 8 and 9 must be present but may have any value.
    if (v[1] < 1 || v[1] > 25 || v[2] < 1 || v[2] > 80 || v[3] < 1 || v[3] > 25 || v[4] < 1 ||
        v[4] > 80 || v[5] > 255 || v[6] > 255 || v[7] > 255) {
      return fail(1);
    }
    out.action = ScriptAction::kCommand;
    return out;
  }
  if (word == "TEMPO") {
    work.erase(0, 5);
    if (read_parameters(work, 1, p) != 1) return fail(4);
    if (v[1] > 500) return fail(1);
    out.action = ScriptAction::kCommand;
    return out;
  }
  if (word == "SCROLL") {
    work.erase(0, 6);
    if (read_parameters(work, 6, p) != 6) return fail(4);
    if (v[1] < 1 || v[1] > 25 || v[2] < 1 || v[2] > 80 || v[3] > 25 || v[4] > 80 || v[5] > 25) {
      return fail(1);
    }
    out.action = ScriptAction::kCommand;
    return out;
  }
  if (word == "BOUTON") {
    std::string name(stored);
    skip_blanks(name);
    name.erase(0, std::min<size_t>(6, name.size()));
    skip_blanks(name);
    expand_runs(name);
    // Blanks are skipped before runs are expanded, so a name made of a run of blanks is not empty
    // and passes.
    if (name.empty()) return fail(5);
    out.action = ScriptAction::kLink;
    out.target = *pad_name(std::string_view(name).substr(0, kNameSize));
    return out;
  }
  // Any other line starts a program.
  std::string line(stored);
  // Here runs are expanded first, so blanks coming from a run at the start are skipped too.
  expand_runs(line);
  skip_blanks(line);
  constexpr size_t kProgramMax = 65;
  // A blank within the first 65 characters ends the program name and is dropped. Otherwise a long
  // line is cut at 65 and the arguments start with the very next character.
  const size_t blank = line.find(' ');
  if (blank != std::string::npos && blank < kProgramMax) {
    out.program = line.substr(0, blank);
    out.arguments = line.substr(blank + 1);
  } else if (line.size() >= kProgramMax) {
    out.program = line.substr(0, kProgramMax);
    out.arguments = line.substr(kProgramMax);
  } else {
    out.program = line;
  }
  if (line.starts_with('*')) {
    // The command processor gets all the line after the star (and one blank after it).
    out.arguments = line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1);
    out.program.resize(1);  // the star alone
  }
  out.action = ScriptAction::kProgram;
  return out;
}

}  // namespace paginor::model
