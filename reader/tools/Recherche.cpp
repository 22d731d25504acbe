#include "reader/tools/Recherche.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "docformat/docformat.hpp"
#include "pc/machine.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/input/SOURIS.hpp"
#include "reader/input/Saisie.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"
#include "reader/screen/Virtual.hpp"
#include "reader/tools/ListDialogs.hpp"
#include "reader/tools/MemvMore.hpp"
#include "reader/tools/Printing.hpp"

namespace volumina {

namespace {

// Code page 437's letters folded: A-Z to a-z, the accented letters to their plain one.
constexpr std::array<uint8_t, 256> MakeFoldTable() {
  std::array<uint8_t, 256> table = {};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<uint8_t>(c - 'A' + 'a');
  constexpr struct {
    uint8_t code;
    char plain;
  } kAccented[] = {
      {0x80, 'c'}, {0x81, 'u'}, {0x82, 'e'}, {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'}, {0x86, 'a'},
      {0x87, 'c'}, {0x88, 'e'}, {0x89, 'e'}, {0x8A, 'e'}, {0x8B, 'i'}, {0x8C, 'i'}, {0x8D, 'i'},
      {0x8E, 'a'}, {0x8F, 'a'}, {0x90, 'e'}, {0x93, 'o'}, {0x94, 'o'}, {0x95, 'o'}, {0x96, 'u'},
      {0x97, 'u'}, {0x98, 'y'}, {0x99, 'o'}, {0x9A, 'u'}, {0xA0, 'a'}, {0xA1, 'i'}, {0xA2, 'o'},
      {0xA3, 'u'}, {0xA4, 'n'}, {0xA5, 'n'},
  };
  for (const auto& a : kAccented) table[a.code] = static_cast<uint8_t>(a.plain);
  table[0x92] = 0x91;  // Æ as æ
  return table;
}
constexpr std::array<uint8_t, 256> kFold = MakeFoldTable();

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(kFold[static_cast<uint8_t>(c)]);
  return out;
}

// The occurrences of *needle* (folded) in *text* (folded), one after the other.
template <typename Found>
void EachOccurrence(std::string_view text, std::string_view needle, Found found) {
  uint32_t rank = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    if (!found(rank++, static_cast<uint32_t>(at))) return;
  }
}

// Plain bytes that printing does not copy as they are: the attribute code's backquote, the run
// code, and the NUL that ends a page line's text early.
constexpr uint8_t kAttributeCode = '`';
constexpr uint8_t kRunCode = 0x03;
constexpr std::array<uint8_t, 3> kMarkupBytes = {kAttributeCode, kRunCode, 0};

using PrintBuffer = std::array<char, kPrintBufferSize>;

// The cleaned text of a stored line (at most kMaxLineLength bytes), as printing writes it, in
// *text*; gives its length.
size_t CleanLine(std::span<const uint8_t> stored, uint8_t open, uint8_t close, PrintBuffer& text) {
  const size_t length = std::min(stored.size(), text.size() - 2);
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(stored[i] ^ kTextKey);
  text[length] = text[length + 1] = 0;
  CleanPrintText(text, open, close);
  return strnlen(text.data(), text.size());
}

std::string CleanedLine(std::span<const uint8_t> stored, uint8_t open, uint8_t close) {
  PrintBuffer text;
  return std::string(text.data(), CleanLine(stored, open, close, text));
}

// Finds the needle in stored text without unscrambling it: a Horspool search whose tables take
// the stored byte and see it as the printed, folded one. Buttons print in braces, one byte for
// one, so only lines with markup bytes need cleaning first.
class StoredMatcher {
 public:
  explicit StoredMatcher(std::string_view folded) : needle_(folded) {}

  // The tables for a chapter with these button characters.
  void ForButtons(uint8_t open, uint8_t close) {
    const size_t n = needle_.size();
    for (int b = 0; b < 256; ++b) {
      uint8_t plain = static_cast<uint8_t>(b ^ kTextKey);
      if (plain == open) plain = '{';
      if (plain == close) plain = '}';
      fold_[b] = kFold[plain];
    }
    std::array<uint8_t, 256> shift_of_folded;
    shift_of_folded.fill(static_cast<uint8_t>(n));
    for (size_t i = 0; i + 1 < n; ++i) {
      shift_of_folded[static_cast<uint8_t>(needle_[i])] = static_cast<uint8_t>(n - 1 - i);
    }
    for (int b = 0; b < 256; ++b) shift_[b] = shift_of_folded[fold_[b]];
  }

  // Where the needle starts in stored[from, end), or *end*.
  size_t Find(const uint8_t* stored, size_t from, size_t end) const {
    const size_t n = needle_.size();
    const auto* needle = reinterpret_cast<const uint8_t*>(needle_.data());
    const uint8_t last = needle[n - 1];
    for (size_t at = from; at + n <= end; at += shift_[stored[at + n - 1]]) {
      if (fold_[stored[at + n - 1]] != last) continue;
      size_t i = 0;
      while (i + 1 < n && fold_[stored[at + i]] == needle[i]) ++i;
      if (i + 1 == n) return at;
    }
    return end;
  }

  std::string_view needle() const { return needle_; }

 private:
  std::string needle_;
  std::array<uint8_t, 256> fold_ = {};
  std::array<uint8_t, 256> shift_ = {};
};

// Reads a chapter's stored text in growing blocks, so that a small chapter costs a small read.
class ChapterReader {
 public:
  // *buffer* is kept from one chapter (and one search) to the next: no allocation each time.
  ChapterReader(uint16_t file, uint32_t position, std::vector<uint8_t>& buffer)
      : file_(file), next_read_(position), start_(position), buffer_(buffer) {}

  // Keeps the bytes from *keep_from* on at the start of the buffer and reads the next block
  // after them; false when nothing more could be read.
  bool Refill(size_t keep_from) {
    const size_t kept = filled_ - keep_from;
    if (kept > 0) std::memmove(buffer_.data(), buffer_.data() + keep_from, kept);
    start_ += static_cast<uint32_t>(keep_from);
    filled_ = kept;
    if (end_of_file_) return false;
    if (buffer_.size() < kept + block_) buffer_.resize(kept + block_);
    auto& dos = pc::machine().dos;
    pc::DosResult got{};
    if (next_read_ <= static_cast<uint32_t>(INT32_MAX) &&
        dos.seek(file_, static_cast<int32_t>(next_read_), pc::SeekFrom::start).ok()) {
      got = dos.read(file_, buffer_.data() + kept, static_cast<uint32_t>(block_));
    }
    const size_t read = got.ok() ? got.value : 0;
    end_of_file_ = read < block_;
    next_read_ += static_cast<uint32_t>(read);
    filled_ += read;
    block_ = std::min(block_ * 4, kMaxBlock);
    return read > 0;
  }

  const uint8_t* data() const { return buffer_.data(); }
  size_t filled() const { return filled_; }
  // Whether the bytes read reach the end of the file.
  bool end_of_file() const { return end_of_file_; }
  // The file position of buffer byte *i*.
  uint32_t PositionOf(size_t i) const { return start_ + static_cast<uint32_t>(i); }

 private:
  static constexpr size_t kMaxBlock = size_t{1} << 20;
  uint16_t file_;
  uint32_t next_read_;
  uint32_t start_;  // file position of buffer_[0]
  size_t block_ = 4096;
  size_t filled_ = 0;
  bool end_of_file_ = false;
  std::vector<uint8_t>& buffer_;
};

// Searches one chapter's page text, from its stored text at *position*.
void SearchChapter(uint32_t k, const docformat::ChapterRecord& record, uint32_t position,
                   StoredMatcher& matcher, std::vector<uint8_t>& buffer,
                   std::vector<SearchHit>& hits, size_t max_hits) {
  const auto open = static_cast<uint8_t>(record.button_open);
  const auto close = static_cast<uint8_t>(record.button_close);
  matcher.ForButtons(open, close);
  const std::string_view needle = matcher.needle();
  const size_t n = needle.size();
  SearchHit hit;
  hit.chapter = k;
  hit.button_open = open;
  hit.button_close = close;
  std::memcpy(hit.name.data(), record.name.data(), kChapterNameLength);

  // The page lines as ReadPageText numbers them.
  ChapterReader reader(vars().DocumentFile, position, buffer);
  PrintBuffer cleaned;
  uint32_t number = 0;
  size_t keep = 0;
  while (reader.Refill(keep)) {
    const uint8_t* stored = reader.data();
    const size_t filled = reader.filled();
    // The next markup byte of each kind, and the next fast hit, from where the lines stand.
    std::array<size_t, kMarkupBytes.size()> markup;
    auto next_markup = [&](size_t m, size_t from) {
      const void* at = std::memchr(stored + from, kMarkupBytes[m] ^ kTextKey, filled - from);
      markup[m] =
          at == nullptr ? filled : static_cast<size_t>(static_cast<const uint8_t*>(at) - stored);
    };
    for (size_t m = 0; m < markup.size(); ++m) next_markup(m, 0);
    size_t found = matcher.Find(stored, 0, filled);
    size_t at = 0;
    for (;;) {
      const docformat::StoredLine line =
          docformat::next_stored_line(std::span<const uint8_t>(stored + at, filled - at));
      if (!line.complete && !reader.end_of_file()) break;  // read again with the next block
      if (!line.complete) return;  // an unterminated last piece, left out as the page leaves it
      const std::span<const uint8_t> text(stored + at, line.length);
      if (docformat::is_end_line(text)) {
        if (number > 0) return;
        at += line.taken;
        if (found < at) found = matcher.Find(stored, at, filled);
        continue;
      }
      ++number;
      const size_t line_end = at + line.length;
      bool clean = false;
      for (size_t m = 0; m < markup.size(); ++m) {
        if (markup[m] < at) next_markup(m, at);
        clean |= markup[m] < line_end;
      }
      hit.line = number;
      hit.line_position = reader.PositionOf(at);
      hit.line_length = static_cast<uint8_t>(line.length);
      if (clean) {
        const size_t length = CleanLine(text, open, close, cleaned);
        for (size_t i = 0; i < length; ++i) {
          cleaned[i] = static_cast<char>(kFold[static_cast<uint8_t>(cleaned[i])]);
        }
        EachOccurrence(std::string_view(cleaned.data(), length), needle,
                       [&](uint32_t rank, uint32_t column) {
                         hit.occurrence = rank;
                         hit.column = column;
                         hits.push_back(hit);
                         return hits.size() < max_hits;
                       });
      } else {
        uint32_t rank = 0;
        while (found + n <= line_end && hits.size() < max_hits) {
          hit.occurrence = rank++;
          hit.column = static_cast<uint32_t>(found - at);
          hits.push_back(hit);
          found = matcher.Find(stored, found + n, filled);
        }
      }
      if (hits.size() >= max_hits) return;
      at += line.taken;
      if (found < at) found = matcher.Find(stored, at, filled);
    }
    keep = at;
  }
}

}  // namespace

uint8_t FoldChar(uint8_t c) { return kFold[c]; }

std::vector<SearchHit> SearchDocument(std::string_view needle_text, size_t max_hits) {
  std::vector<SearchHit> hits;
  SearchDocument(needle_text, hits, max_hits);
  return hits;
}

void SearchDocument(std::string_view needle_text, std::vector<SearchHit>& hits, size_t max_hits) {
  hits.clear();
  const std::string needle = Folded(needle_text);
  if (needle.empty() || needle.size() > kMaxLineLength || !vars().DocumentOpen ||
      vars().TableEnd <= vars().TableStart) {
    return;
  }
  static std::vector<uint8_t> text_buffer;  // the read buffer of every chapter
  auto& dos = pc::machine().dos;
  const pc::DosResult here = dos.seek(vars().DocumentFile, 0, pc::SeekFrom::current);
  const uint32_t count = (vars().TableEnd - vars().TableStart) / kChapterRecordSize;
  StoredMatcher matcher(needle);
  // The table is read a slice of records at a time.
  constexpr uint32_t kSlice = 1024;
  std::vector<uint8_t> table(size_t{std::min(count, kSlice)} * kChapterRecordSize);
  for (uint32_t first = 1; first <= count && hits.size() < max_hits; first += kSlice) {
    const uint32_t records = std::min(kSlice, count - first + 1);
    const uint32_t at = vars().TableStart + (first - 1) * kChapterRecordSize;
    const uint32_t size = records * kChapterRecordSize;
    if (!dos.seek(vars().DocumentFile, static_cast<int32_t>(at), pc::SeekFrom::start).ok()) break;
    const pc::DosResult got = dos.read(vars().DocumentFile, table.data(), size);
    if (!got.ok()) break;
    const uint32_t whole = got.value / kChapterRecordSize;
    for (uint32_t r = 0; r < whole && hits.size() < max_hits; ++r) {
      const docformat::ChapterRecord record =
          docformat::decode_record(std::span<const uint8_t, docformat::kRecordSize>(
              table.data() + r * kChapterRecordSize, docformat::kRecordSize));
      if (record.kind == 'E') continue;
      const uint32_t k = first + r;
      const std::string_view name = docformat::trimmed_name(record.name);
      EachOccurrence(Folded(name), needle, [&](uint32_t rank, uint32_t column) {
        SearchHit hit;
        hit.chapter = k;
        hit.occurrence = rank;
        hit.column = column;
        std::memcpy(hit.name.data(), record.name.data(), kChapterNameLength);
        hits.push_back(hit);
        return hits.size() < max_hits;
      });
      if (hits.size() < max_hits) {
        SearchChapter(k, record, record.text_position, matcher, text_buffer, hits, max_hits);
      }
    }
    if (whole < records) break;
  }
  // Back where the page's reading was; it was read from there, so nothing new can go wrong.
  if (here.ok())
    static_cast<void>(
        dos.seek(vars().DocumentFile, static_cast<int32_t>(here.value), pc::SeekFrom::start));
}

std::string HitText(const SearchHit& hit) {
  if (hit.line == 0) {
    const std::string_view name(hit.name.data(), hit.name.size());
    return std::string(name.substr(0, name.find_last_not_of(' ') + 1));
  }
  std::array<uint8_t, kMaxLineLength> stored = {};
  auto& dos = pc::machine().dos;
  const pc::DosResult here = dos.seek(vars().DocumentFile, 0, pc::SeekFrom::current);
  size_t length = 0;
  if (hit.line_position <= static_cast<uint32_t>(INT32_MAX) &&
      dos.seek(vars().DocumentFile, static_cast<int32_t>(hit.line_position), pc::SeekFrom::start)
          .ok()) {
    const pc::DosResult got = dos.read(vars().DocumentFile, stored.data(), hit.line_length);
    if (got.ok()) length = got.value;
  }
  // Back where the page's reading was; it was read from there, so nothing new can go wrong.
  if (here.ok())
    static_cast<void>(
        dos.seek(vars().DocumentFile, static_cast<int32_t>(here.value), pc::SeekFrom::start));
  return CleanedLine(std::span<const uint8_t>(stored.data(), length), hit.button_open,
                     hit.button_close);
}

namespace {

constexpr size_t kNoneShown = static_cast<size_t>(-1);

// The last search: its text, its hits and the one shown last.
struct LastSearch {
  std::string text;  // as typed, code page 437
  std::vector<SearchHit> hits;
  size_t shown = kNoneShown;
};
LastSearch Last;

constexpr int kTextWidth = 40;
constexpr ListLayout kHitList = {
    .marker_column = 3, .entry_column = 4, .entry_width = 74, .inside_width = 76};

// Asks for the text in a box like the file-name entry; false after Esc or an empty text.
bool AskText(std::string& text) {
  constexpr int kRow = 12, kCentre = 40;
  SetPointerVisible(false);
  SaveKeyStates();
  const int left = kCentre - (kTextWidth / 2 + 2);
  DrawFrame({.top = kRow - 1, .left = left, .height = 5, .width = kTextWidth + 4});
  WriteRepeated(' ', kRow, left + 1, 0x00, kTextWidth + 2);
  constexpr std::string_view kTitle = "Texte \x85 rechercher ?";
  WriteString(kTitle, kRow, kCentre - static_cast<int>(kTitle.size()) / 2, 0x0F);
  WriteRepeated(' ', kRow + 2, kCentre - kTextWidth / 2, 0x0E, kTextWidth);
  DisableAllKeys();
  for (const char* key : {"HOME", "FIN", "GAUCHE", "DROIT", "DEL", "BKS"}) EnableKey(key);
  std::array<char, kTextWidth + 1> typed = {};
  int field_index = 1;
  uint16_t exit_key = 0;
  // Letters keep their case: the text is shown as typed, the search ignores case anyway.
  EditField(1, 1, kTextWidth, kRow + 2, kCentre - kTextWidth / 2, 0x0F, text, "a", typed,
            field_index, exit_key);
  RestoreKeyStates();
  SetPointerVisible(true);
  if (exit_key == 0x1B) return false;
  const std::string result(typed.data(), strnlen(typed.data(), typed.size()));
  if (result.find_first_not_of(' ') == std::string::npos) return false;
  text = result;
  return true;
}

std::string NameText(const SearchHit& hit) { return std::string(hit.name.data(), hit.name.size()); }

// One row of the hit list: the chapter's name, then the line from a little before the hit.
void ShowHit(uint32_t k) {
  const SearchHit& hit = Last.hits[k - 1];
  const std::string text = HitText(hit);
  constexpr size_t kShown = kHitList.entry_width - kChapterNameLength - 1;
  size_t from = 0;
  const size_t end = hit.column + Last.text.size();
  if (end > kShown) from = std::min<size_t>(hit.column, end - kShown + 10);
  std::string row = NameText(hit) + ' ';
  if (from < text.size()) row += text.substr(from, kShown);
  row.resize(kHitList.entry_width, ' ');
  WriteString(row, vars().ListRow, kHitList.entry_column, 0x70);
}

// The inverse of a cell's colours (nothing blinks).
uint8_t Inverse(uint8_t attribute) {
  if (vars().MonoMode) return 0x70;
  return static_cast<uint8_t>(((attribute & 0x07) << 4) | ((attribute >> 4) & 0x07));
}

// Puts the hit, on the window's first row, in inverse; the horizontal offset moves when the
// hit would be outside the window.
void PaintHit(const SearchHit& hit) {
  if (hit.line == 0) return;
  const std::string needle = Folded(Last.text);
  // The row as the search saw it: the button characters as the braces they print as.
  std::string row(kPageColumns, ' ');
  for (int c = 0; c < kPageColumns; ++c) {
    uint8_t shown = vars().PageBuffer[c * 2];
    if (shown == hit.button_open) shown = '{';
    if (shown == hit.button_close) shown = '}';
    row[c] = static_cast<char>(kFold[shown]);
  }
  int start = -1;
  EachOccurrence(row, needle, [&](uint32_t rank, uint32_t at) {
    if (rank < hit.occurrence) return true;
    start = static_cast<int>(at);
    return false;
  });
  if (start < 0) return;
  const int length = static_cast<int>(needle.size());
  for (int c = start; c < start + length && c < kPageColumns; ++c) {
    vars().PageBuffer[c * 2 + 1] = Inverse(vars().PageBuffer[c * 2 + 1]);
  }
  const int width = vars().Window.width;
  if (start < vars().Page.horizontal_offset ||
      start + length > vars().Page.horizontal_offset + width) {
    vars().Page.horizontal_offset =
        static_cast<uint16_t>(std::clamp(start + length - width, 0, kPageColumns - width));
    if (start < vars().Page.horizontal_offset)
      vars().Page.horizontal_offset = static_cast<uint16_t>(start);
  }
  ShowPage();
}

// Shows hit number *index* with its line at the top of the window; *follow* opens its chapter
// as a link even when it is on screen.
void OpenHit(size_t index, bool follow) {
  const SearchHit& hit = Last.hits[index];
  Last.shown = index;
  const uint32_t top = std::max<uint32_t>(hit.line, 1);
  const bool here =
      std::memcmp(vars().CurrentChapter.name, hit.name.data(), kChapterNameLength) == 0;
  if (follow || !here) {
    if (!FindChapter(NameText(hit), true, vars().Page.link_target_position)) {
      RedrawWindow();
      return;
    }
    GoToChapter(top);
  } else if (top != vars().Page.top_number) {
    // The page is read again from that line, as going back to a chapter does.
    uint32_t position = 0;
    if (!FindChapter(NameText(hit), true, position)) return;
    DeselectButton();
    vars().Page.top_number = top;
    vars().Page.button_column = vars().Page.button_row = vars().Page.horizontal_offset = 0;
    OpenChapter(position);
    SetCursor(vars().Window.left, vars().Window.top);
    SelectButton(false);
  } else {
    RedrawWindow();  // the hit shown before goes back to plain
  }
  PaintHit(hit);
  ShowStatus(vars().Page.cursor_number, vars().Page.line_count);
}

// A box that waits, then the screen as it was.
void Tell(const std::string& text) {
  static ScreenImage saved;
  CopyScreen(saved, 0);
  MessageBox(text, 'E');
  CopyScreen(saved, 1);
}

}  // namespace

void SearchCommand() {
  PushCursor();
  static ScreenImage saved;
  CopyScreen(saved, 0);
  std::string text = Last.text;
  const bool asked = AskText(text);
  CopyScreen(saved, 1);
  if (!asked) {
    PopCursor();
    return;
  }
  WriteString("Recherche en cours, Patientez... ", 25, 24, 0x7F);
  Last.text = text;
  SearchDocument(text, Last.hits);  // the list of the search before is used again
  Last.shown = kNoneShown;
  DrawBarLine();
  if (Last.hits.empty()) {
    Tell("Texte introuvable : " + text);
    PopCursor();
    return;
  }
  std::string title = " Recherche : " + text + " (" + std::to_string(Last.hits.size()) + ") ";
  if (title.size() > static_cast<size_t>(kHitList.entry_width)) title.resize(kHitList.entry_width);
  const uint32_t chosen = RunListDialog(
      title, static_cast<uint32_t>(Last.hits.size()), ShowHit,
      [](uint32_t k) { return NameText(Last.hits[k - 1]); }, kHitList);
  PopCursor();
  if (chosen != 0) OpenHit(chosen - 1, true);
}

void NextHitCommand() {
  if (Last.hits.empty()) {
    SearchCommand();
    return;
  }
  // The first hit when none was opened yet (the index wraps to 0).
  if (Last.shown + 1 >= Last.hits.size()) {
    Tell("Pas d'autre occurrence de : " + Last.text);
    return;
  }
  OpenHit(Last.shown + 1, false);
}

void ResetSearch() { Last = LastSearch{}; }

}  // namespace volumina
