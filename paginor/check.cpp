/*
 * Walks a compiled document twice and gathers diagnostics on what the reader would make of it. The
 * first pass checks each chapter's record, then its lines as the sources give them, then the same
 * text as model::page_lines cuts it, judged as a page or a script by the record's kind. The second
 * pass reduces each script chapter to the one chapter it leads to without a key, and follows these
 * hops to find cycles. Both read a plain text area by offset, and doc_.locate turns an offset back
 * into a place in the sources.
 */
#include "paginor/check.hpp"

#include <algorithm>
#include <cstdio>

#include "paginor/notation.hpp"
#include "paginor/reader_model.hpp"

namespace paginor {
namespace {

std::string shown(const Name& name) { return notation::encode_value(trimmed_name(name)); }
std::string shown_bytes(std::string_view bytes) { return notation::encode_value(bytes); }

// The text must be at most 20 bytes: pad_name gives nothing for a longer one, and the result is
// dereferenced untested.
Name name_of(std::string_view text) { return *pad_name(text); }

// Wording for messages about error code 1 only. Nothing here tests these limits, so they have to
// be kept in step with what model::script_line accepts.
std::string_view script_ranges(std::string_view word) {
  if (word == "ECRIT") return "row 1-25, column 1-80, attribute 0-256";
  if (word == "CADRE") return "top 1-25, left 1-80, height 1-25, width 1-80, attributes 0-255";
  if (word == "TEMPO") return "at most 500 ticks";
  if (word == "SCROLL") return "top 1-25, left 1-80, height 0-25, width 0-80, lines 0-25";
  return "";
}

std::string_view script_counts(std::string_view word) {
  if (word == "CLS") return "1 number (the attribute)";
  if (word == "ECRIT") return "3 numbers (row, column, attribute) and the text";
  if (word == "CADRE")
    return "9 numbers (top, left, height, width, three attributes, style, shadow)";
  if (word == "TEMPO") return "1 number (ticks)";
  if (word == "SCROLL") return "6 numbers (top, left, height, width, lines, direction)";
  return "";
}

// Holds references to the document and the callback and a view of the text, so all three must
// outlive run(). A Checker serves one run, because run() moves the collected diagnostics out.
class Checker {
 public:
  Checker(const Document& doc, std::span<const uint8_t> area,
          const std::function<void(size_t)>& done)
      : doc_(doc), area_(area), done_(done) {}

  std::vector<Diagnostic> run() {
    // A missing chapter has no heading to point to, so the message goes to the first character of
    // the first source file.
    if (!doc_.find(name_of("Sommaire"))) {
      add({0, 1, 1}, Severity::kError,
          "no chapter \"Sommaire\": the reader needs it and ends at once without it");
    }
    for (size_t i = 0; i < doc_.chapters.size(); ++i) {
      chapter(doc_.chapters[i]);
      if (done_) done_(i);
    }
    // Comes after the loop because it goes over all the chapters again from the first, calling
    // done_ a second time for each index.
    script_cycles();
    return std::move(out_);
  }

 private:
  void add(Location at, Severity s, std::string message) {
    out_.push_back({at, s, std::move(message)});
  }

  void chapter(const Chapter& c) {
    const ChapterRecord& r = c.settings.record;
    if (r.kind != 'T' && r.kind != 'E') {
      char buf[96];
      std::snprintf(buf, sizeof buf, "chapter kind %02Xh is neither T (a page) nor E (a script)",
                    r.kind);
      add(c.heading, Severity::kWarning, buf);
    }
    // Background 7 looks for "Fond007". The field is one byte, so the longest name is "Fond255",
    // which fits both the buffer and the 20 bytes that name_of accepts.
    if (r.background != 0) {
      char fond[16];
      std::snprintf(fond, sizeof fond, "Fond%03u", r.background);
      if (!doc_.find(name_of(fond))) {
        add(c.background_at, Severity::kError,
            "background " + std::to_string(r.background) + " needs a chapter \"" + fond +
                "\", and there is none");
      }
    }
    stored_lines(c);

    // A shared text is located at its owner's source lines, yet buttons and colours come from this
    // chapter's own record. The prefix therefore names the chapter whose view of the text raised
    // the message. It must be set before page() or script() runs, since both put it in front of
    // their messages.
    const bool shared = c.text_owner >= 0 && &doc_.chapters[c.text_owner] != &c;
    prefix_ = shared ? "in chapter \"" + shown(r.name) + "\", which shows this text: " : "";
    const auto lines = model::page_lines(area_, doc_.relative_position(c));
    if (r.kind == 'T') {
      page(c, lines);
    } else if (r.kind == 'E') {
      script(lines);
    }
  }

  // The lines as the sources give them (before the reader cuts them).
  void stored_lines(const Chapter& c) {
    bool text_seen = false;
    for (uint32_t k = c.first_line; k < c.first_line + c.line_count; ++k) {
      const BodyLine& l = doc_.lines[k];
      // Of a 250-character line the reader takes 220 and then the remaining 30 as another line, so
      // the message points at column 221. A longer line that is cut several times still gets one
      // message, at the first cut.
      if (l.size > kMaxLine) {
        add(doc_.locate(l.offset + kMaxLine), Severity::kError,
            "line of " + std::to_string(l.size) +
                " characters: the reader cuts lines after 220 characters, and the rest from here "
                "on becomes a line of its own");
      } else if (l.size == kMaxLine) {
        // next_stored_line looks for the CR within 220 bytes only. With exactly 220 characters the
        // CR is left over, and the next call finds it at once as a line of length 0.
        add(doc_.locate(l.offset), Severity::kWarning,
            "line of exactly 220 characters: the reader ends it there and reads an empty line "
            "after it");
      }
      // The size test comes first because an empty line has no byte of its own to look at. An
      // empty line takes the other branch and so counts as text seen.
      if (l.size > 0 && area_[l.offset] == kEndLineMark) {
        add(doc_.locate(l.offset), Severity::kWarning,
            text_seen ? "a line that begins with FEh (\u25A0) is an end line: the reader ends the "
                        "chapter here and never reads the lines after it"
                      : "a line that begins with FEh (\u25A0) before the first line of text: the "
                        "reader skips it");
      } else {
        text_seen = true;
      }
    }
  }

  void page(const Chapter& c, const std::vector<model::PageLine>& lines) {
    const ChapterRecord& r = c.settings.record;
    // Only the low bytes are compared, as the reader uses no more of these fields: 017Bh and 007Bh
    // count as the same character.
    if ((r.button_open & 0xFF) == (r.button_close & 0xFF)) {
      add(c.heading, Severity::kWarning,
          "the opening and the closing characters of buttons are the same: the reader also "
          "takes each closing character for the start of a new button");
    }
    for (const model::PageLine& pl : lines) {
      const auto bytes = area_.subspan(pl.offset, pl.size);
      const model::RenderedLine cells = model::render_line(bytes, r);
      // The width counts cells, not bytes, so the place to report comes from cut_at, an index into
      // the line's bytes. The other indexes into the line are negative when there is nothing to
      // report, because 0 is a valid position.
      if (cells.width > model::kPageWidth) {
        add(doc_.locate(pl.offset + static_cast<uint32_t>(cells.cut_at)), Severity::kWarning,
            prefix_ + "this line takes " + std::to_string(cells.width) +
                " cells: a page line has 132, and the rest from here on is not shown");
      }
      if (cells.cut_code_at >= 0) {
        const uint8_t code = bytes[cells.cut_code_at];
        add(doc_.locate(pl.offset + static_cast<uint32_t>(cells.cut_code_at)), Severity::kWarning,
            prefix_ + (code == 0x03 ? "a run code" : "an attribute code") +
                " cut short by the end of the line");
      }
      if (cells.nul_at >= 0) {
        add(doc_.locate(pl.offset + static_cast<uint32_t>(cells.nul_at)), Severity::kWarning,
            prefix_ + "a 00h byte ends the line's text for the reader: nothing after it is shown");
      }
      for (const model::Button& b : model::buttons(cells, r)) {
        // A negative source is taken as the start of the line. Unclamped, -1 would become
        // FFFFFFFFh and the sum would wrap to the byte before the line.
        const Location at = doc_.locate(pl.offset + static_cast<uint32_t>(std::max(0, b.source)));
        if (!b.closed) {
          add(at, Severity::kError,
              prefix_ +
                  "button not closed on its line: the reader would take its label from "
                  "the line below");
        } else if (b.label.empty() || b.label.front() == '\0') {
          add(at, Severity::kError, prefix_ + "empty button: it leads to no chapter");
        } else if (!doc_.find(b.target)) {
          std::string message =
              prefix_ + "button \"" + shown_bytes(b.label) + "\" names no chapter";
          // The lookup uses the 20-byte target, not the label, so a label of 25 characters can
          // look right in the source and still miss. The message then shows what was really looked
          // up.
          if (b.label.size() > kNameSize) {
            message +=
                " (the reader looks up its first 20 characters, \"" + shown(b.target) + "\")";
          }
          add(at, Severity::kError, message);
        }
      }
    }
  }

  void script(const std::vector<model::PageLine>& lines) {
    for (const model::PageLine& pl : lines) {
      const std::string_view text(reinterpret_cast<const char*>(area_.data()) + pl.offset, pl.size);
      const model::ScriptLine s = model::script_line(text);
      // Skips the indentation so that the reported column is that of the first word.
      uint32_t first = 0;
      while (first < text.size() && text[first] == ' ') ++first;
      const Location at = doc_.locate(pl.offset + first);
      switch (s.action) {
        case model::ScriptAction::kError: {
          std::string why;
          switch (s.error_code) {
            case 1:
              why = std::string(s.word) + " value out of range (" +
                    std::string(script_ranges(s.word)) + ")";
              break;
            case 2:
              why = "ECRIT without a text to write";
              break;
            case 4:
              why = std::string(s.word) + " takes " + std::string(script_counts(s.word)) +
                    ", separated by blanks";
              break;
            case 5:
              why = "BOUTON without the name of the chapter to call";
              break;
          }
          add(at, Severity::kError,
              prefix_ + "script line rejected: " + why + "; the reader shows \"" +
                  std::string(model::script_error_text(s.error_code)) + "\"");
          break;
        }
        case model::ScriptAction::kIgnoredCls:
          add(at, Severity::kWarning,
              prefix_ + "CLS with an attribute of 256 or more does nothing");
          break;
        case model::ScriptAction::kLink:
          if (!doc_.find(s.target)) {
            add(at, Severity::kError,
                prefix_ + "BOUTON names no chapter: \"" + shown(s.target) + "\"");
          }
          break;
        // Running a program is legitimate in a script, so this is a note and not an error.
        case model::ScriptAction::kProgram: {
          std::string message =
              s.program.starts_with("*")
                  ? (s.arguments.empty() ? std::string("opens the command processor")
                                         : "runs \"" + shown_bytes(s.arguments) +
                                               "\" through the command processor")
                  : "runs the program \"" + shown_bytes(s.program) + "\"";
          if (!s.program.starts_with("*") && !s.arguments.empty()) {
            message += " with the arguments \"" + shown_bytes(s.arguments) + "\"";
          }
          add(at, Severity::kNote, prefix_ + "not a command word: " + message);
          break;
        }
        default:
          break;
      }
    }
  }

  // Where a script chapter leads when it reads no key on the way: the chapter its first BOUTON
  // calls, when that is a script chapter too (or itself, for a "Sommaire" that calls nothing). A
  // PAUSE, an error box, a program or BREAKON before it hears the keyboard, so the chain stops
  // there.
  struct Hop {
    const Chapter* to = nullptr;
    Location at;  // the BOUTON line
  };
  // The first line that decides ends the search: later lines do not matter once a key is awaited
  // or a chapter is called. Other commands, and a CLS that is ignored, let it go on.
  Hop silent_hop(const Chapter& c) const {
    if (c.settings.record.kind != 'E') return {};
    for (const model::PageLine& pl : model::page_lines(area_, doc_.relative_position(c))) {
      const std::string_view text(reinterpret_cast<const char*>(area_.data()) + pl.offset, pl.size);
      const model::ScriptLine s = model::script_line(text);
      switch (s.action) {
        case model::ScriptAction::kError:
        case model::ScriptAction::kProgram:
          return {};
        case model::ScriptAction::kCommand:
          if (s.word == "PAUSE" || s.word == "BREAKON") return {};
          break;
        case model::ScriptAction::kLink: {
          const Chapter* to = doc_.find(s.target);
          // A missing target or a page ends the chain as well; script() has already reported the
          // missing one.
          if (!to || to->settings.record.kind != 'E') return {};
          uint32_t first = 0;
          while (first < text.size() && text[first] == ' ') ++first;
          return {to, doc_.locate(pl.offset + first)};
        }
        default:
          break;
      }
    }
    // A script that calls nothing goes back; with an empty history back from "Sommaire" is
    // "Sommaire" again.
    if (c.settings.record.name == name_of("Sommaire")) return {&c, c.heading};
    return {};
  }

  // Script chapters that lead to each other round a cycle without reading a key: the reader goes
  // round at once and only Esc or Alt-X get out. Said once per cycle, at its first chapter.
  void script_cycles() {
    const size_t n = doc_.chapters.size();
    std::vector<Hop> hops(n);
    // All hops are found first, in chapter order. The walk below then works on pointers and
    // locations alone and needs no text.
    for (size_t i = 0; i < n; ++i) {
      hops[i] = silent_hop(doc_.chapters[i]);
      if (done_) done_(i);
    }
    // Pointer subtraction is valid only while every hop points into doc_.chapters itself, not to a
    // copy of a chapter.
    auto index = [&](const Chapter* c) { return static_cast<size_t>(c - doc_.chapters.data()); };
    // 0 not seen, 1 on the walk in progress, 2 done.
    std::vector<uint8_t> state(n, 0);
    // Each chapter has at most one hop, so a walk meets at most one cycle. With hops 0 to 2, 2 to
    // 1 and 1 to 2, the walk from 0 is 0, 2, 1 and comes back to 2. The cycle is 2, 1, its lowest
    // index is 1, and the message reads 1 -> 2 -> 1, leaving out 0, which merely leads in.
    for (size_t start = 0; start < n; ++start) {
      std::vector<size_t> walk;
      size_t i = start;
      while (state[i] == 0) {
        state[i] = 1;
        walk.push_back(i);
        if (!hops[i].to) break;
        i = index(hops[i].to);
      }
      // A walk that stopped for want of a hop also ends on state 1, hence the second test. Ending
      // on state 2 means joining an earlier walk, whose cycle, if it had one, is already reported.
      if (state[i] == 1 && hops[i].to) {
        // i is on this walk and leads on: the walk from i is a cycle.
        const auto from = std::find(walk.begin(), walk.end(), i);
        const size_t first = *std::min_element(from, walk.end());
        std::string names;
        size_t k = first;
        do {
          names += "\"" + shown(doc_.chapters[k].settings.record.name) + "\" -> ";
          k = index(hops[k].to);
        } while (k != first);
        names += "\"" + shown(doc_.chapters[first].settings.record.name) + "\"";
        add(hops[first].at, Severity::kWarning,
            "script chapters that lead to each other and read no key: " + names +
                "; the reader goes round them at once until Esc or Alt-X");
      }
      // Marks the whole walk, lead-in included, so that no later start reports the same cycle
      // again.
      for (size_t w : walk) state[w] = 2;
    }
  }

  const Document& doc_;
  std::span<const uint8_t> area_;
  const std::function<void(size_t)>& done_;
  std::vector<Diagnostic> out_;
  std::string prefix_;
};

}  // namespace

std::vector<Diagnostic> check(const Document& doc) {
  return check(doc, {reinterpret_cast<const uint8_t*>(doc.text_area.data()), doc.text_area.size()});
}

// The area must hold plain bytes, not the scrambled stored form, at the same offsets that the
// document's lines use.
std::vector<Diagnostic> check(const Document& doc, std::span<const uint8_t> text_area,
                              const std::function<void(size_t)>& done) {
  return Checker(doc, text_area, done).run();
}

}  // namespace paginor
