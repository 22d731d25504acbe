#include "paginor/extract.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>

#include "paginor/header.hpp"
#include "paginor/notation.hpp"
#include "paginor/source.hpp"

namespace paginor {
namespace {

// True for an empty line as well, which the search for trailing blank lines relies on.
bool blank_only(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

struct Extracted {
  size_t table_index = 0;
  ChapterSettings settings;
  int owner = -1;  // index (in table order) of the chapter whose text this one shares, or -1
  uint64_t text_start = 0, text_end = 0;  // its stored text in the file (owners only)
};

// The chapters grouped by their settings but the name and text position (their header values are
// the same): a few groups stand for thousands of chapters. In the order of the first chapter of
// each, counting all the chapters, or only those with a text of their own.
struct Group {
  size_t first = 0;  // the chapter that stands for the group
  size_t count = 0;
};
std::vector<Group> groups_of(const std::vector<Extracted>& chapters, bool owners_only) {
  std::vector<Group> groups;
  std::unordered_map<std::string, size_t> index;
  for (size_t k = 0; k < chapters.size(); ++k) {
    const Extracted& e = chapters[k];
    if (owners_only && e.owner >= 0) continue;
    ChapterRecord r = e.settings.record;
    r.name = {};
    r.text_position = 0;
    const auto bytes = encode_record(r);
    std::string key(bytes.begin(), bytes.end());
    key += static_cast<char>(e.settings.end_line);
    key += static_cast<char>(e.settings.final_cr);
    const auto [it, added] = index.try_emplace(std::move(key), groups.size());
    if (added) groups.push_back({k, 0});
    ++groups[it->second].count;
  }
  return groups;
}

// The most frequent value of a key; ties go to the built-in default, then to the first seen.
std::string most_frequent(const std::vector<Extracted>& chapters, const std::vector<Group>& groups,
                          std::string_view key, const std::string& builtin) {
  std::map<std::string, size_t> counts;
  std::vector<std::string> first_seen;
  for (const Group& g : groups) {
    std::string v = header::value_of(key, chapters[g.first].settings);
    size_t& count = counts[v];
    if (count == 0) first_seen.push_back(v);
    count += g.count;
  }
  std::string best = builtin;
  size_t best_count = counts.count(builtin) ? counts[builtin] : 0;
  for (const std::string& v : first_seen) {
    if (counts[v] > best_count) {
      best = v;
      best_count = counts[v];
    }
  }
  return best;
}

// These two keys describe how a text ends, so they belong to the chapter that owns the text and
// not to those sharing it.
bool is_end_only_key(std::string_view key) { return key == "fin" || key == "cr-final"; }

// Whether every header value of a chapter would be the default's (the name and the text position
// give none).
bool same_values(const ChapterSettings& chapter, const ChapterSettings& defaults) {
  ChapterSettings c = chapter;
  c.record.name = defaults.record.name;
  c.record.text_position = defaults.record.text_position;
  return c == defaults;
}

// The piece of source being made: a buffer that the line encoder writes into directly.
class Piece {
 public:
  explicit Piece(size_t capacity) : bytes_(capacity) {}
  // Room for n more bytes at the end; grown() then says how many were written there.
  char* room(size_t n) {
    if (bytes_.size() - used_ < n) bytes_.resize(std::max(bytes_.size() * 2, used_ + n));
    return bytes_.data() + used_;
  }
  void grown(const char* end) { used_ = static_cast<size_t>(end - bytes_.data()); }
  Piece& operator+=(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    used_ += text.size();
    return *this;
  }
  Piece& operator+=(char c) {
    *room(1) = c;
    ++used_;
    return *this;
  }
  size_t size() const { return used_; }
  bool empty() const { return used_ == 0; }
  std::string_view view() const { return {bytes_.data(), used_}; }
  void clear() { used_ = 0; }

 private:
  std::vector<char> bytes_;
  size_t used_ = 0;
};

}  // namespace

namespace {

// Whether a chapter's stored text (bytes [pos, end) of the file) ends with a CR, and whether
// its last line is the end line: only its last three bytes tell.
void end_settings(std::span<const uint8_t> stored, ChapterSettings& settings) {
  const auto plain = [&](size_t from_end) { return stored[stored.size() - from_end] ^ kTextKey; };
  const size_t n = stored.size();
  settings.final_cr = n == 0 || plain(1) == kLineEnd;
  if (settings.final_cr) {
    settings.end_line = n >= 2 && plain(2) == kEndLineMark && (n == 2 || plain(3) == kLineEnd);
  } else {
    settings.end_line = plain(1) == kEndLineMark && (n == 1 || plain(2) == kLineEnd);
  }
}

}  // namespace

std::vector<std::string> extract_source_to(std::span<const uint8_t> file, const BoundDocument& doc,
                                           const std::function<void(std::string_view)>& write,
                                           const std::function<void(uint64_t)>& done) {
  std::vector<std::string> warnings;
  const size_t n = doc.records.size();
  const uint64_t size = file.size();

  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return doc.records[a].text_position < doc.records[b].text_position;
  });

  // Every chapter's settings and where its text lies; its lines are read only when it is
  // written, one chapter at a time.
  std::vector<Extracted> chapters(n);
  for (size_t k = 0; k < n; ++k) {
    const size_t i = order[k];
    Extracted& e = chapters[k];
    e.table_index = i;
    e.settings.record = doc.records[i];
    const uint32_t pos = doc.records[i].text_position;
    if (k > 0 && doc.records[order[k - 1]].text_position == pos) {
      e.owner = chapters[k - 1].owner >= 0 ? chapters[k - 1].owner : static_cast<int>(k - 1);
      continue;
    }
    uint64_t end = size;
    for (size_t j = k + 1; j < n; ++j) {
      if (doc.records[order[j]].text_position != pos) {
        end = doc.records[order[j]].text_position;
        break;
      }
    }
    e.text_start = pos;
    e.text_end = end;
    end_settings(file.subspan(pos, end - pos), e.settings);
    if (done) done(end);
  }
  if (n > 0) {
    const uint32_t first = doc.records[order[0]].text_position;
    if (first > doc.table_end) {
      warnings.push_back(std::to_string(first - doc.table_end) +
                         " bytes between the chapter table and the first text belong to no "
                         "chapter: a new bind leaves them out");
    }
  } else if (size > doc.table_end) {
    warnings.push_back("the document has no chapter, and its " +
                       std::to_string(size - doc.table_end) + " bytes of text are left out");
  }

  // File defaults: the most frequent value of every key.
  const ChapterSettings builtin = default_settings();
  ChapterSettings defaults = builtin;
  std::vector<std::string> preamble;
  const std::vector<Group> all_groups = groups_of(chapters, false);
  const std::vector<Group> owner_groups = groups_of(chapters, true);
  for (std::string_view key : header::chapter_keys()) {
    const std::string builtin_value = header::value_of(key, builtin);
    const std::string v = most_frequent(chapters, is_end_only_key(key) ? owner_groups : all_groups,
                                        key, builtin_value);
    if (v == builtin_value) continue;
    std::vector<notation::TextError> errors;
    header::apply(key, v, 1, defaults, errors);
    preamble.push_back("@" + std::string(key) + " " + v);
  }
  for (Extracted& e : chapters) {
    if (e.owner >= 0) {  // a shared text has no end settings of its own
      e.settings.end_line = defaults.end_line;
      e.settings.final_cr = defaults.final_cr;
    }
  }
  std::vector<std::pair<std::string_view, std::string>> default_values;
  for (std::string_view key : header::chapter_keys()) {
    default_values.emplace_back(key, header::value_of(key, defaults));
  }

  // The source goes out in pieces of about this size.
  constexpr size_t kPiece = size_t{1} << 20;
  Piece s(kPiece + (kPiece >> 2));
  s += "@# Extracted by paginor from a bound document: " + std::to_string(n) +
       " chapters, in the order of their texts.\n";
  s += "@# Bind it again with: paginor bind THIS_FILE --reader READER -o OUTPUT\n";
  if (doc.reserved != default_reserved()) {
    s += "@réservé " +
         notation::encode_value(
             {reinterpret_cast<const char*>(doc.reserved.data()), doc.reserved.size()}) +
         "\n";
  }
  if (doc.signature[36] || doc.signature[37] || doc.signature[38]) {
    s += "@signature " + std::to_string(doc.signature[36]) + " " +
         std::to_string(doc.signature[37]) + " " + std::to_string(doc.signature[38]) + "\n";
  }
  if (!preamble.empty()) {
    s += "@# Defaults of the chapters below:\n";
    for (const std::string& line : preamble) s += line + "\n";
  }
  s += "\n";

  std::string plain;  // one chapter's text, unscrambled
  std::vector<std::string_view> lines;
  for (const Extracted& e : chapters) {
    s += "@@ " + notation::encode_value(trimmed_name(e.settings.record.name)) + "\n";
    // Most chapters have the defaults' values: no need to compare them one by one.
    const bool as_defaults = same_values(e.settings, defaults);
    for (const auto& [key, default_value] : default_values) {
      if (as_defaults) break;
      if (e.owner >= 0 && is_end_only_key(key)) continue;
      const std::string v = header::value_of(key, e.settings);
      if (v != default_value) {
        s += '@';
        s += key;
        s += ' ';
        s += v;
        s += '\n';
      }
    }
    lines.clear();
    if (e.owner >= 0) {
      s += "@même-texte " +
           notation::encode_value(trimmed_name(chapters[e.owner].settings.record.name)) + "\n";
    } else {
      plain.resize(e.text_end - e.text_start);
      unscramble(file.subspan(e.text_start, plain.size()),
                 {reinterpret_cast<uint8_t*>(plain.data()), plain.size()});
      const std::string_view text = plain;
      size_t start = 0;
      for (const void* cr;
           (cr = std::memchr(text.data() + start, kLineEnd, text.size() - start));) {
        const size_t at = static_cast<size_t>(static_cast<const char*>(cr) - text.data());
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
      }
      if (start != text.size()) lines.push_back(text.substr(start));
      if (e.settings.end_line) lines.pop_back();
    }
    size_t trailing = lines.size();
    while (trailing > 0 && blank_only(lines[trailing - 1])) --trailing;
    for (size_t k = 0; k < lines.size(); ++k) {
      char* end = notation::encode_line_to(s.room(notation::encoded_line_room(lines[k].size()) + 1),
                                           lines[k], k >= trailing);
      *end++ = '\n';
      s.grown(end);
      // A long chapter goes out in pieces too.
      if (s.size() >= kPiece) {
        write(s.view());
        s.clear();
      }
    }
    s += '\n';
    if (s.size() >= kPiece) {
      write(s.view());
      s.clear();
    }
    if (done && e.owner < 0) done(e.text_end);
  }
  if (!s.empty()) write(s.view());
  return warnings;
}

ExtractResult extract_source(std::span<const uint8_t> file, const BoundDocument& doc) {
  ExtractResult out;
  out.warnings = extract_source_to(file, doc, [&](std::string_view piece) { out.source += piece; });
  return out;
}

// Rows follow the table's own order, unlike the extracted source, and show each record's stored
// values without defaults.
std::string list_table(const BoundDocument& doc) {
  std::string s;
  s += "# signature \"" + std::string(kSignatureText) + "\"";
  if (doc.signature[36] || doc.signature[37] || doc.signature[38]) {
    s += ", bytes 36-38: " + std::to_string(doc.signature[36]) + " " +
         std::to_string(doc.signature[37]) + " " + std::to_string(doc.signature[38]);
  }
  s += "\n# image: " + std::string(image_kind_name(doc.image.kind)) + ", " +
       std::to_string(doc.image.length) + " bytes\n";
  s += "# table: " + std::to_string(doc.table_start()) + " to " + std::to_string(doc.table_end) +
       ", " + std::to_string(doc.records.size()) + " chapters; texts to " +
       std::to_string(doc.file_size) + "\n";
  s += "# reserved: \"" +
       notation::encode_value(
           {reinterpret_cast<const char*>(doc.reserved.data()), doc.reserved.size()}) +
       "\"\n";
  s += "# name                 kind position fields\n";
  for (const ChapterRecord& r : doc.records) {
    std::string name = notation::encode_value(trimmed_name(r.name));
    const uint32_t width = notation::columns_of(name);
    // Padding goes by columns, not bytes, to keep the rows aligned. The test also stops the
    // unsigned subtraction from wrapping for a name whose notation is wider than the field.
    if (width < kNameSize) name.append(kNameSize - width, ' ');
    const auto h = [](uint32_t v) { return header::hex(v); };
    const auto d = [](uint32_t v) { return std::to_string(v); };
    // Visible ASCII is shown as it is, so 54h prints as T; a blank or a control code would be lost
    // in the row and is given in hexadecimal.
    std::string kind =
        (r.kind >= 0x21 && r.kind < 0x7F) ? std::string(1, static_cast<char>(r.kind)) : h(r.kind);
    std::string pos = d(r.text_position);
    // Right-aligned in nine places: 12345 gets four blanks in front.
    if (pos.size() < 9) pos.insert(0, 9 - pos.size(), ' ');
    s += "\"" + name + "\" " + kind + " " + pos;
    s += " fond=" + d(r.background);
    s += " cadre=" + d(r.frame_top) + "," + d(r.frame_left) + "," + d(r.frame_bottom) + "," +
         d(r.frame_right);
    s += " style=" + d(r.frame_style) + " ombre=" + d(r.frame_shadow);
    s += " attr-haut=" + h(r.upper_attribute) + " attr-bas=" + h(r.lower_attribute) +
         " attr-texte=" + h(r.text_attribute) + " attr-choisi=" + h(r.selected_attribute) +
         " attr-bouton=" + h(r.button_attribute);
    s += " statut=" + d(r.status_row) + "," + d(r.status_column) + "," + h(r.status_attribute);
    s += " titre=" + d(r.title_row) + "," + d(r.title_column) + "," + h(r.title_attribute);
    s += " boutons=" + h(r.button_open) + "," + h(r.button_close);
    s += " délimiteurs=" + d(r.show_delimiters) + " impression=" + d(r.print_allowed);
    s += " octet-25=" + d(r.reserved) + " octet-48=" + d(r.ignored);
    s += "\n";
  }
  return s;
}

}  // namespace paginor
