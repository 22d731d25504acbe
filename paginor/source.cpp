/*
 * Compiles source files into one Document. A parser per file reads line by line through preamble,
 * header and body, appending stored bytes to a shared text area and an entry per body line and
 * chapter. Once all files are read, link_chapters() sorts the names and resolves shared texts;
 * only then do find() and the writing functions at the end have what they need. A streaming
 * compile hands each chapter's text out as it ends, so offsets count the bytes already handed out
 * plus those still in the area. Errors become diagnostics and parsing goes on.
 */
#include "paginor/source.hpp"

#include <algorithm>
#include <cstring>
#include <map>

#include "paginor/header.hpp"
#include "paginor/notation.hpp"

namespace paginor {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool blank_only(std::string_view s) { return std::all_of(s.begin(), s.end(), is_blank); }

// leading receives the number of blanks cut at the front, from which heading() works out the
// column of the name. A text of blanks alone gives an empty view.
std::string_view trim_blanks(std::string_view s, size_t* leading = nullptr) {
  size_t a = 0;
  while (a < s.size() && is_blank(s[a])) ++a;
  size_t b = s.size();
  while (b > a && is_blank(s[b - 1])) --b;
  if (leading) *leading = a;
  return s.substr(a, b - a);
}

std::string shown_name(const Name& name) { return notation::encode_value(trimmed_name(name)); }

// Reads one file. The result and document_keys_ are shared with the parsers of the other files;
// the state, the header defaults and the waiting blank lines are not, so defaults set in one
// file's preamble do not reach the next file. Outside the preamble, doc_.chapters.back() is the
// chapter being read.
class FileParser {
 public:
  FileParser(CompileResult& result, uint32_t file_index, std::string_view text,
             std::map<std::string, Location>& document_keys, const Streaming* streaming)
      : res_(result),
        doc_(result.document),
        file_(file_index),
        text_(text),
        document_keys_(document_keys),
        streaming_(streaming) {}

  void run() {
    const std::string_view text = text_;
    size_t pos = 0;
    // Skipping the mark through pos keeps offsets counted from the true start of the file, while
    // columns on the first line do not count it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;  // a byte order mark
    uint32_t line_number = 0;
    while (pos < text.size()) {
      // Lines beginning with "@" are left to take_line(), which tells headings, comments and
      // errors apart. When the quick way declines, pos has not moved and the line goes on below
      // under the same number.
      ++line_number;
      // Body lines, nearly all of a text, are found and stored in one pass.
      if (state_ == State::kBody && text[pos] != '@' && quick_body_line(pos, line_number)) continue;
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Source text is given back in steps of at least 1 MiB. Waiting blank lines may still point
      // into it, but finish_chapter(), which the heading calls first, drops them without reading
      // them.
      if (streaming_ && line.starts_with("@@") && pos >= released_ + (size_t{1} << 20)) {
        // A heading ends the chapter before it: nothing before this line is looked at again.
        streaming_->release(file_, pos);
        released_ = pos;
      }
      take_line(line, line_number, static_cast<uint32_t>(pos));
      pos = end + 1;
    }
    // No heading follows the last chapter of a file, so it is closed here.
    finish_chapter();
  }

 private:
  enum class State { kPreamble, kHeader, kBody };

  void error(uint32_t line, uint32_t column, std::string message) {
    res_.diagnostics.push_back({{file_, line, column}, Severity::kError, std::move(message)});
  }
  void errors(uint32_t line, const std::vector<notation::TextError>& list) {
    for (const auto& e : list) error(line, e.column, e.message);
  }

  // take_line() for a line of the body at *pos* that is blank or that notation::decode_line_quick
  // can store, without looking for its end first; *pos* then moves to the next line. False (and
  // nothing done) for any other line.
  bool quick_body_line(size_t& pos, uint32_t number) {
    // The view handed to decode_line_quick() runs to the end of the file, so the line end is
    // worked out from the size it returns. A CR counts as a line end only before LF or at the end
    // of the text.
    const std::string_view text = text_;
    const size_t size = text.size();
    // The end of a line: LF, CR LF, or a CR or nothing at the end of the text.
    const auto line_end = [&](size_t at) {
      return at == size || text[at] == '\n' ||
             (text[at] == '\r' && (at + 1 == size || text[at + 1] == '\n'));
    };
    const auto next_line = [&](size_t at) {
      if (at < size && text[at] == '\r') ++at;
      return at < size ? at + 1 : size;
    };
    size_t blanks_end = pos;
    while (blanks_end < size && is_blank(text[blanks_end])) ++blanks_end;
    if (line_end(blanks_end)) {
      // A blank line waits until a line with text follows it; at the end of a chapter the waiting
      // ones are dropped.
      pending_blank_.push_back(
          {text.substr(pos, blanks_end - pos), number, static_cast<uint32_t>(pos)});
      pos = next_line(blanks_end);
      return true;
    }
    if (quick_.empty()) quick_.resize(kQuickRoom);
    const auto quick = notation::decode_line_quick(text.substr(pos), quick_.data(), quick_.size());
    // The blank lines are still waiting at this point, so take_line() can store them itself before
    // this line.
    if (!quick) return false;
    // This must come before the offset below is taken, since the waiting lines are stored ahead of
    // this one and move the end of the area.
    for (const Pending& p : pending_blank_) body_line(p.text, p.number, p.offset);
    pending_blank_.clear();
    std::string& area = doc_.text_area;
    BodyLine b;
    b.offset = static_cast<uint32_t>(doc_.text_streamed + area.size());
    b.size = static_cast<uint32_t>(quick->stored);
    b.file = file_;
    b.line = number;
    b.source_offset = static_cast<uint32_t>(pos);
    // The CR is put in the buffer behind the line so that one append copies both; b.size does not
    // count it.
    quick_[quick->stored] = static_cast<char>(kLineEnd);
    area.append(quick_.data(), quick->stored + 1);
    doc_.lines.push_back(b);
    pos = next_line(pos + quick->line_size);
    return true;
  }

  // The tests go from the longest prefix to the shortest, as "@@" and "@#" would also pass for a
  // header line. A comment changes no state, so it can stand between header lines without ending
  // the header.
  void take_line(std::string_view line, uint32_t number, uint32_t offset) {
    if (line.substr(0, 2) == "@@") {
      heading(line, number);
      return;
    }
    if (line.substr(0, 2) == "@#") return;  // a comment, anywhere
    if (!line.empty() && line[0] == '@') {
      // The line is reported and left out of the text; the body goes on with the next one.
      if (state_ == State::kBody) {
        error(number, 1,
              "a line beginning with \"@\" inside the text: header lines come right after the "
              "\"@@\" line; write {40} for a text line that begins with \"@\"");
        return;
      }
      key_line(line, number);
      return;
    }
    if (state_ == State::kPreamble) {
      if (!blank_only(line)) {
        error(number, 1, "text before the first chapter: a chapter begins with a line \"@@ name\"");
      }
      return;
    }
    // Any line without "@", even a blank one, ends the header, so a key after a blank line is an
    // error. That blank line is part of the text if a line with text follows.
    state_ = State::kBody;
    if (blank_only(line)) {
      pending_blank_.push_back({line, number, offset});
      return;
    }
    for (const Pending& p : pending_blank_) body_line(p.text, p.number, p.offset);
    pending_blank_.clear();
    body_line(line, number, offset);
  }

  void heading(std::string_view line, uint32_t number) {
    // The chapter before must be closed first: closing it may still add an end line or take off a
    // CR, and the new text_offset is read from the end of the area.
    finish_chapter();
    size_t leading = 0;
    const std::string_view raw = trim_blanks(line.substr(2), &leading);
    // Column of the first character of the name: in "@@  NAME" two blanks are cut, so the name is
    // at column 5.
    const uint32_t column = 3 + static_cast<uint32_t>(leading);
    Chapter c;
    // A copy, so keys in this chapter's header change its own settings and leave the defaults for
    // the next chapter as they were.
    c.settings = defaults_;
    c.heading = {file_, number, column};
    c.background_at = background_default_at_ ? *background_default_at_ : c.heading;
    std::string bytes;
    std::vector<notation::TextError> errs;
    notation::decode(raw, column, bytes, &errs, nullptr, false);
    errors(number, errs);
    // A nameless chapter is still added, under a blank name, so that the lines after it have a
    // chapter to go to and are checked as well.
    if (raw.empty()) error(number, column, "a chapter needs a name (write {} for a blank name)");
    if (bytes.size() > kNameSize) {
      error(number, column,
            "name of " + std::to_string(bytes.size()) + " characters: names have at most 20");
      bytes.resize(kNameSize);
    }
    c.settings.record.name = *pad_name(bytes);
    // Position in the whole text, not in the area: with 1000 bytes already streamed and an empty
    // area the chapter starts at 1000.
    c.text_offset = static_cast<uint32_t>(doc_.text_streamed + doc_.text_area.size());
    c.first_line = static_cast<uint32_t>(doc_.lines.size());
    doc_.chapters.push_back(c);
    in_chapter_ = true;
    state_ = State::kHeader;
    // A key may appear once in each header, and once in the preamble.
    keys_seen_.clear();
  }

  // Called in the preamble or a header only, as take_line() turns away "@" lines in a body.
  void key_line(std::string_view line, uint32_t number) {
    size_t key_end = 1;
    while (key_end < line.size() && !is_blank(line[key_end])) ++key_end;
    const std::string_view key = line.substr(1, key_end - 1);
    size_t value_start = key_end;
    while (value_start < line.size() && is_blank(line[value_start])) ++value_start;
    std::string_view value = line.substr(value_start);
    while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
    // Columns count characters, not bytes: "@même-texte" with one blank after it is 12 characters
    // in 13 bytes, so the value is at column 13.
    const uint32_t value_column = 1 + notation::columns_of(line.substr(0, value_start));

    const auto canon = header::canonical(key);
    if (!canon) {
      error(number, 2, "unknown header key \"@" + std::string(key) + "\"");
      return;
    }
    const std::string k(*canon);
    if (const auto seen = keys_seen_.find(k); seen != keys_seen_.end()) {
      error(number, 2,
            "@" + k + " is given twice here (first at line " + std::to_string(seen->second) + ")");
      return;
    }
    // Noted before the value is looked at, so a key with a bad value counts as given and a second
    // one is still reported. Keys are compared in the form canonical() returns, not as typed.
    keys_seen_[k] = number;
    const bool preamble = state_ == State::kPreamble;
    std::vector<notation::TextError> errs;

    if (k == "réservé" || k == "signature") {
      if (!preamble) {
        error(number, 2,
              "@" + k + " is a key of the whole document: it goes before the first chapter");
        return;
      }
      document_key(k, value, value_column, number);
      return;
    }
    if (k == "même-texte") {
      if (preamble) {
        error(number, 2, "@même-texte belongs to a chapter, after its \"@@\" line");
        return;
      }
      std::string bytes;
      notation::decode(value, value_column, bytes, &errs, nullptr, false);
      errors(number, errs);
      if (bytes.size() > kNameSize) {
        error(number, value_column, "a name has at most 20 characters");
        bytes.resize(kNameSize);
      }
      Chapter& c = doc_.chapters.back();
      // Only the name is kept here. The chapter it means may come later or in another file, so
      // link_chapters() looks it up once everything is read.
      c.same_text_as = *pad_name(bytes);
      c.same_text_at = {file_, number, value_column};
      return;
    }
    // In the preamble a key changes the defaults that later headings of this file copy; after a
    // heading it changes that chapter alone.
    ChapterSettings& target = preamble ? defaults_ : doc_.chapters.back().settings;
    header::apply(k, value, value_column, target, errs);
    errors(number, errs);
    // Moves the place recorded for the background from the heading, or the preamble's key, to this
    // value, but only when the value was accepted.
    if (k == "fond" && errs.empty()) {
      const Location at{file_, number, value_column};
      if (preamble) {
        background_default_at_ = at;
      } else {
        doc_.chapters.back().background_at = at;
      }
    }
  }

  void document_key(const std::string& k, std::string_view value, uint32_t value_column,
                    uint32_t number) {
    const Location at{file_, number, value_column};
    std::vector<notation::TextError> errs;
    if (k == "réservé") {
      std::string bytes;
      notation::decode(value, value_column, bytes, &errs, nullptr, false);
      errors(number, errs);
      // A value with errors is not stored, unlike a chapter name, where the "?" put in for a bad
      // character is kept.
      if (!errs.empty()) return;
      // The size must match before the copy below, which reads exactly kReservedSize bytes.
      if (bytes.size() != kReservedSize) {
        error(number, value_column,
              "@réservé holds exactly 16 characters, not " + std::to_string(bytes.size()));
        return;
      }
      std::array<uint8_t, kReservedSize> reserved;
      std::memcpy(reserved.data(), bytes.data(), kReservedSize);
      set_document_value(k, at, reserved, doc_.reserved);
    } else {
      const auto toks = header::tokens(value, value_column);
      if (toks.size() != 3) {
        error(number, value_column,
              "@signature holds three numbers: bytes 36 to 38 of the signature");
        return;
      }
      std::array<uint8_t, 3> tail{};
      // The three numbers are gathered apart and stored only when all are good, so an error leaves
      // the document's value alone.
      for (size_t i = 0; i < 3; ++i) {
        const auto v = header::parse_number(toks[i].text);
        if (!v || *v > 255) {
          error(number, toks[i].column, "expected a number from 0 to 255");
          return;
        }
        tail[i] = static_cast<uint8_t>(*v);
      }
      set_document_value(k, at, tail, doc_.signature_tail);
    }
  }

  // The first file to give a valid value sets it; later files may repeat it, but a different value
  // is an error and the first one stays. A rejected value never gets here, so it does not count as
  // the first.
  template <typename T>
  void set_document_value(const std::string& key, Location at, const T& value, T& field) {
    auto& seen = document_keys_;
    if (const auto it = seen.find(key); it != seen.end()) {
      if (field != value) {
        error(at.line, at.column,
              "@" + key + " differs from the value given in " + doc_.files[it->second.file].path +
                  ":" + std::to_string(it->second.line));
      }
      return;
    }
    seen[key] = at;
    field = value;
  }

  // Stores a line the full way, decoding straight onto the end of the area. A line with errors is
  // stored too, with "?" for its bad characters, so chapter offsets and line counts still hold.
  // source_offset lets Document::locate() decode the line again later.
  void body_line(std::string_view line, uint32_t number, uint32_t offset) {
    std::string& area = doc_.text_area;
    BodyLine b;
    const size_t start = area.size();
    b.offset = static_cast<uint32_t>(doc_.text_streamed + start);
    b.file = file_;
    b.line = number;
    b.source_offset = offset;
    // The list is a member so that its memory is used again from line to line; it must be emptied
    // here or old errors would be reported twice.
    errs_.clear();
    notation::decode(line, 1, area, &errs_);
    if (!errs_.empty()) errors(number, errs_);
    b.size = static_cast<uint32_t>(area.size() - start);
    area += static_cast<char>(kLineEnd);
    doc_.lines.push_back(b);
  }

  void finish_chapter() {
    // The first heading of a file has no open chapter before it: chapters may be empty, or its
    // last entry may belong to the file before.
    if (!in_chapter_) return;
    in_chapter_ = false;
    pending_blank_.clear();
    Chapter& c = doc_.chapters.back();
    std::string& area = doc_.text_area;
    c.line_count = static_cast<uint32_t>(doc_.lines.size() - c.first_line);
    // The chapter's own lines are reported once, at the first, then taken back: lines and area
    // return to their sizes at the heading.
    if (c.same_text_as) {
      if (c.line_count > 0) {
        const BodyLine& first = doc_.lines[c.first_line];
        error(first.line, 1, "a chapter with @même-texte has no text of its own");
        doc_.lines.resize(c.first_line);
        area.resize(c.text_offset - doc_.text_streamed);
        c.line_count = 0;
      }
      c.text_size = 0;
      stream_out();
      return;
    }
    // The end line gets no entry in doc_.lines, which is why Document::locate() answers with the
    // chapter's heading for its bytes.
    if (c.settings.end_line) {
      area += static_cast<char>(kEndLineMark);
      area += static_cast<char>(kLineEnd);
    }
    const size_t start = c.text_offset - doc_.text_streamed;
    // This comes after the end line is added, so the CR dropped is the very last one of the
    // chapter. The size test keeps an empty chapter from taking the CR of the chapter before it in
    // the shared area.
    if (!c.settings.final_cr && area.size() > start &&
        static_cast<uint8_t>(area.back()) == kLineEnd) {
      area.pop_back();
    }
    c.text_size = static_cast<uint32_t>(area.size() - start);
    stream_out();
  }

  // A streaming compile hands the finished chapter's text out and keeps none of its lines.
  void stream_out() {
    if (!streaming_) return;
    std::string& area = doc_.text_area;
    if (!area.empty()) streaming_->text(area);
    // Added before the area is emptied, so text_streamed plus the area's size stays the position
    // of the next byte.
    doc_.text_streamed += area.size();
    area.clear();
    if (streaming_->keep_lines) return;
    doc_.lines.clear();
    // The lines are gone, so the chapter's range is set to empty; the old index would point
    // outside the table.
    doc_.chapters.back().first_line = 0;
    doc_.chapters.back().line_count = 0;
  }

  // A blank body line not yet stored. The text is a view into the source and is decoded only if a
  // line with text follows.
  struct Pending {
    std::string_view text;
    uint32_t number;
    uint32_t offset;
  };

  CompileResult& res_;
  Document& doc_;
  uint32_t file_;
  std::string_view text_;
  std::map<std::string, Location>& document_keys_;
  const Streaming* streaming_;
  // Byte position up to which the source text has been given back; stays 0 without streaming.
  size_t released_ = 0;
  State state_ = State::kPreamble;
  // True from a heading until finish_chapter() has closed that chapter.
  bool in_chapter_ = false;
  ChapterSettings defaults_ = default_settings();
  std::optional<Location> background_default_at_;
  std::map<std::string, uint32_t> keys_seen_;
  std::vector<Pending> pending_blank_;
  std::vector<notation::TextError> errs_;
  // Where decode_line_quick() stores a line: lines longer than this take the slow way.
  static constexpr size_t kQuickRoom = size_t{64} << 10;
  std::vector<char> quick_;
};

}  // namespace

// The frame itself takes one cell on each side: rows 2 and 24 leave rows 3-23 for text, and
// columns 1 and 80 leave columns 2-79. FileParser starts every file from these values, then
// applies the preamble's keys to them.
ChapterSettings default_settings() {
  ChapterSettings s;
  ChapterRecord& r = s.record;
  r.name.fill(' ');
  r.kind = 'T';
  r.reserved = 0;
  r.background = 0;
  r.frame_style = 1;
  r.frame_shadow = 0;
  // The reader's own default window: rows 3-23, columns 2-79 inside the frame.
  r.frame_top = 2;
  r.frame_left = 1;
  r.frame_bottom = 24;
  r.frame_right = 80;
  r.upper_attribute = 0x1F;
  r.lower_attribute = 0x17;
  r.text_attribute = 0x1F;
  r.selected_attribute = 0x70;
  r.button_attribute = 0x1E;
  r.print_allowed = 1;
  r.ignored = 0;
  r.status_row = 24;
  r.status_column = 60;
  r.status_attribute = 0x1F;
  r.title_row = 2;
  r.title_column = 3;
  r.title_attribute = 0x1E;
  r.button_open = '[';
  r.button_close = ']';
  r.show_delimiters = 0;
  return s;
}

// link_chapters() sets text_owner to a chapter with its own text, or to the chapter itself on an
// error, so one step is enough. A negative owner falls back to the chapter's own offset.
uint32_t Document::relative_position(const Chapter& c) const {
  if (c.text_owner >= 0) return chapters[c.text_owner].text_offset;
  return c.text_offset;
}

// A binary search that needs by_name_ sorted with the same name_less(). Among chapters of one name
// it returns the first in the sources. The pointer is into chapters, so it lasts only until that
// table changes.
const Chapter* Document::find(const Name& name) const {
  const auto it = std::lower_bound(
      by_name_.begin(), by_name_.end(), name,
      [&](uint32_t i, const Name& n) { return name_less(chapters[i].settings.record.name, n); });
  if (it == by_name_.end() || chapters[*it].settings.record.name != name) return nullptr;
  return &chapters[*it];
}

// Finds the source place of a stored byte: the last line starting at or before it, then that line
// decoded again to get the column. Lines are added in order of offset, which the search relies on.
// Without kept lines the answer is the heading of the chapter.
Location Document::locate(uint32_t area_offset) const {
  const auto it = std::upper_bound(lines.begin(), lines.end(), area_offset,
                                   [](uint32_t off, const BodyLine& l) { return off < l.offset; });
  if (it != lines.begin()) {
    const BodyLine& l = *(it - 1);
    // The size is included so that the line's CR belongs to it. With a line at 100 of 5 bytes,
    // offset 105 is the CR, which has no entry in columns and gets the column just past the text.
    if (area_offset <= l.offset + l.size) {
      // After a streaming compile the files hold no text, and the views kept in texts are used
      // instead.
      std::string_view text = l.file < texts.size() ? texts[l.file] : files[l.file].text;
      text = text.substr(l.source_offset);
      text = text.substr(0, text.find('\n'));
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      std::string bytes;
      std::vector<uint32_t> columns;
      notation::decode(text, 1, bytes, nullptr, &columns);
      const uint32_t k = area_offset - l.offset;
      const uint32_t column = k < columns.size() ? columns[k] : notation::columns_of(text) + 1;
      return {l.file, l.line, column};
    }
  }
  // An end line: the heading of the chapter whose text holds it.
  const auto c =
      std::upper_bound(chapters.begin(), chapters.end(), area_offset,
                       [](uint32_t off, const Chapter& ch) { return off < ch.text_offset; });
  if (c != chapters.begin()) return (c - 1)->heading;
  // No chapter starts at or before the offset: the start of the first file stands in.
  return {0, 1, 1};
}

namespace {

// document_keys lives across all files, so a whole-document key given in two files can be
// compared. Everything else a parser remembers goes away with its file.
void parse_all(CompileResult& res, const std::vector<std::string_view>& texts,
               const Streaming* streaming) {
  std::map<std::string, Location> document_keys;
  for (uint32_t i = 0; i < texts.size(); ++i) {
    FileParser(res, i, texts[i], document_keys, streaming).run();
    if (streaming) streaming->release(i, texts[i].size());
  }
}

void link_chapters(CompileResult& res);

}  // namespace

CompileResult compile(std::vector<SourceFile> files) {
  CompileResult res;
  Document& doc = res.document;
  // Moved in before any view is taken: texts points into these strings, and the parser works on
  // those views.
  doc.files = std::move(files);
  size_t total = 0;
  for (const SourceFile& f : doc.files) total += f.text.size();
  doc.text_area.reserve(total + total / 16 + 64);
  // Every stored line is a source line: reserving them all saves the copies (and the doubled
  // memory) of a growing table.
  size_t line_ends = doc.files.size();
  // One for each LF, on top of the one per file counted above for a last line without LF.
  for (const SourceFile& f : doc.files) line_ends += std::count(f.text.begin(), f.text.end(), '\n');
  doc.lines.reserve(line_ends);
  std::vector<std::string_view> texts;
  texts.reserve(doc.files.size());
  for (const SourceFile& f : doc.files) texts.push_back(f.text);
  parse_all(res, texts, nullptr);
  // Must wait for all files, as a chapter can share the text of one in a later file.
  link_chapters(res);
  return res;
}

CompileResult compile_streaming(const std::vector<std::string>& paths,
                                const std::vector<std::string_view>& texts, const Streaming& out) {
  CompileResult res;
  Document& doc = res.document;
  doc.files.reserve(paths.size());
  for (const std::string& p : paths) doc.files.push_back({p, {}});
  // These are views, not copies: the caller's texts must stay in place for as long as
  // Document::locate() is used on the result.
  if (out.keep_lines) doc.texts = texts;
  parse_all(res, texts, &out);
  link_chapters(res);
  return res;
}

namespace {

// Names sorted, names twice, shared texts followed to their owner, the size limit.
void link_chapters(CompileResult& res) {
  Document& doc = res.document;
  // Names in byte order; a name twice cannot go in the table.
  doc.by_name_.resize(doc.chapters.size());
  for (uint32_t i = 0; i < doc.by_name_.size(); ++i) doc.by_name_[i] = i;
  // A stable sort keeps chapters of equal name in source order, so the later one is reported as
  // the duplicate and find() returns the earlier.
  std::stable_sort(doc.by_name_.begin(), doc.by_name_.end(), [&](uint32_t a, uint32_t b) {
    return name_less(doc.chapters[a].settings.record.name, doc.chapters[b].settings.record.name);
  });
  for (size_t k = 1; k < doc.by_name_.size(); ++k) {
    const Chapter& first = doc.chapters[doc.by_name_[k - 1]];
    const Chapter& again = doc.chapters[doc.by_name_[k]];
    if (first.settings.record.name == again.settings.record.name) {
      res.diagnostics.push_back(
          {again.heading, Severity::kError,
           "chapter \"" + shown_name(again.settings.record.name) +
               "\" is defined twice (names are compared on 20 characters); first at " +
               doc.files[first.heading.file].path + ":" + std::to_string(first.heading.line)});
    }
  }

  // Shared texts: follow @même-texte to a chapter with a text of its own.
  for (uint32_t i = 0; i < doc.chapters.size(); ++i) {
    Chapter& c = doc.chapters[i];
    if (!c.same_text_as) {
      c.text_owner = static_cast<int32_t>(i);
      continue;
    }
    const Chapter* target = &c;
    size_t steps = 0;
    // A chain that does not loop passes each chapter once at most, so being still on a sharing
    // chapter after that many steps means a circle. With only A and B naming each other, the loop
    // stops after three steps.
    while (target && target->same_text_as && steps <= doc.chapters.size()) {
      target = doc.find(*target->same_text_as);
      ++steps;
    }
    if (!target) {
      res.diagnostics.push_back(
          {c.same_text_at, Severity::kError, "@même-texte names no chapter of the sources"});
      // The chapter becomes its own owner despite the error, so text_owner is a valid index for
      // relative_position().
      c.text_owner = static_cast<int32_t>(i);
    } else if (target->same_text_as) {
      res.diagnostics.push_back(
          {c.same_text_at, Severity::kError, "@même-texte goes round in a circle"});
      c.text_owner = static_cast<int32_t>(i);
    } else {
      c.text_owner = static_cast<int32_t>(target - doc.chapters.data());
    }
  }
  // Offsets were already cut to 32 bits during parsing, so the limit is checked on the full total,
  // stopping 1 MiB short of the largest 32-bit value.
  if (doc.text_streamed + doc.text_area.size() > UINT32_MAX - (1u << 20)) {
    res.diagnostics.push_back(
        {{0, 1, 1}, Severity::kError, "the texts pass 4 GiB: text positions are 32 bits"});
  }
}

}  // namespace

namespace {
// Gathers what the writer needs, with records in source order rather than by name. Needs
// link_chapters() to have run, for the positions of shared texts. The text is a view into doc,
// which must outlive the result.
DocumentContents parts_of(const Document& doc) {
  DocumentContents parts;
  parts.signature_tail = doc.signature_tail;
  parts.reserved = doc.reserved;
  parts.records.reserve(doc.chapters.size());
  for (const Chapter& c : doc.chapters) {
    // Works on a copy, so the text position is filled in without changing the document.
    ChapterRecord r = c.settings.record;
    r.text_position = doc.relative_position(c);
    parts.records.push_back(r);
  }
  parts.text_area = {reinterpret_cast<const uint8_t*>(doc.text_area.data()), doc.text_area.size()};
  parts.text_streamed = doc.text_streamed;
  return parts;
}
}  // namespace

std::optional<std::vector<uint8_t>> document_bytes(const Document& doc, uint64_t image_length) {
  return write_document(parts_of(doc), image_length);
}

std::optional<std::vector<uint8_t>> document_head(const Document& doc, uint64_t image_length) {
  return write_document_head(parts_of(doc), image_length);
}

}  // namespace paginor
