/*
 * Plays a scripted list of events to the emulated machine, on a clock that moves only when the
 * program waits. parse_events checks the whole text first, so a bad line stops it before any event
 * is played. After that, poll hands events over through take_events, while wait only moves
 * clock_ticks_ on; a wait event holds back those after it until a later poll finds the clock far
 * enough along. Once the list is used up, a program that still asks for input ends up in
 * on_starved.
 */
#include "pc/hosts/headless.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/cp437.hpp"
#include "pc/machine.hpp"
#include "pc/settings.hpp"
#include "pc/snapshot.hpp"

namespace pc {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Succeeds only if the number fills the whole of s and lies in min..max: "12x" fails because
// from_chars stops at the x. On failure *out keeps its old value.
bool parse_int(std::string_view s, int min, int max, int* out) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

std::optional<std::vector<Event>> parse_events(std::string_view text, std::string* error) {
  std::vector<Event> events;
  int line_no = 0;
  size_t start = 0;
  // The <= gives the text after the last newline a pass of its own. An empty text is one empty
  // line, so it yields an empty list and not a failure.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++line_no;
    std::string_view line = trim(raw);
    const auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(line_no) + ": " + why + ": " + std::string(line);
      return std::nullopt;
    };
    if (line.empty() || line.front() == '#') {
      if (end == text.size()) break;
      continue;
    }
    Event ev;
    ev.line = line_no;
    const size_t sp = line.find_first_of(" \t");
    const std::string_view verb = line.substr(0, sp);
    const std::string_view rest =
        sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
    const auto args = words(rest);
    if (verb == "key") {
      if (args.size() != 1) return fail("key takes one key name");
      const auto key = parse_key_name(args[0]);
      if (!key) return fail("unknown key");
      ev.kind = Event::Kind::key;
      ev.key = *key;
    } else if (verb == "type") {
      // The rest of the line after one blank, as written (UTF-8 turned into the code page).
      std::string_view t = raw.substr(raw.find("type") + 4);
      // Only one blank goes, and t comes from raw, not from the trimmed line, so "type" followed
      // by two blanks types one blank.
      if (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
      if (!t.empty() && t.back() == '\r') t.remove_suffix(1);
      ev.kind = Event::Kind::type;
      for (size_t i = 0; i < t.size();) {
        const auto cp = cp437::decode_utf8(t, i);
        const auto byte = cp ? cp437::from_unicode(*cp) : std::nullopt;
        if (!byte) return fail("a character the code page does not hold");
        ev.text += static_cast<char>(*byte);
      }
      // take_events reads text[typed_] before it compares typed_ with the size, so an empty text
      // would send it past the end.
      if (ev.text.empty()) return fail("type needs a text");
    } else if (verb == "mouse") {
      if (args.size() < 2 || args.size() > 4) return fail("mouse takes X Y [left] [right]");
      ev.kind = Event::Kind::mouse;
      if (!parse_int(args[0], 0, 32767, &ev.x) || !parse_int(args[1], 0, 32767, &ev.y))
        return fail("bad mouse position");
      // A mouse line gives the whole button state: "mouse 5 5 left" and then "mouse 5 5" make a
      // press and a release.
      for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "left")
          ev.buttons |= 1;
        else if (args[i] == "right")
          ev.buttons |= 2;
        else
          return fail("mouse buttons are left and right");
      }
    } else if (verb == "wait") {
      int n = 0;
      if (args.size() != 1 || !parse_int(args[0], 0, 1 << 30, &n))
        return fail("wait takes a number of ticks");
      ev.kind = Event::Kind::wait;
      ev.ticks = static_cast<uint32_t>(n);
    } else if (verb == "snap") {
      if (args.size() != 1 || !snapshot_format_known(args[0]))
        return fail("snap takes a file ending in .bin, .txt or .png");
      ev.kind = Event::Kind::snap;
      ev.text = std::string(args[0]);
    } else {
      return fail("unknown event");
    }
    events.push_back(std::move(ev));
    if (end == text.size()) break;
  }
  return events;
}

HeadlessHost::HeadlessHost(std::vector<Event> events, bool mouse)
    : events_(std::move(events)), mouse_(mouse) {
  on_starved = [](Machine& m) {
    std::fprintf(stderr, "headless: the program waits for input and no event is left\n");
    m.terminate(kExitNoEventLeft);
  };
}

uint64_t HeadlessHost::now_ns() { return clock_ticks_ * kTickNs; }

void HeadlessHost::take_events(Machine& m) {
  // Snapshots and waits are dealt with in passing; the first key, character or mouse event ends
  // the call, so a call gives the program at most one input.
  while (next_ < events_.size() && due_tick_ <= clock_ticks_) {
    const Event& ev = events_[next_];
    last_event_tick_ = clock_ticks_;
    polls_since_wait_ = 0;
    switch (ev.kind) {
      case Event::Kind::snap:
        if (!write_snapshot(m, ev.text))
          std::fprintf(stderr, "headless: line %d: cannot write %s\n", ev.line, ev.text.c_str());
        ++next_;
        continue;
      case Event::Kind::wait:
        // Counted from the tick at which the wait is reached: reached at tick 100, "wait 18" holds
        // the next event back until tick 118.
        due_tick_ = clock_ticks_ + ev.ticks;
        ++next_;
        continue;
      case Event::Kind::key:
        m.keyboard.press(ev.key);
        ++next_;
        break;
      case Event::Kind::type: {
        // next_ stays on the event until its last character. For "ab" the first call presses a and
        // sets typed_ to 1; the second presses b, sets typed_ back to 0 and moves on.
        const uint8_t ch = static_cast<uint8_t>(ev.text[typed_]);
        m.keyboard.press(bios_key_for_char(ch, {}).value_or(BiosKey{0, ch}));
        if (++typed_ == ev.text.size()) {
          typed_ = 0;
          ++next_;
        }
        break;
      }
      case Event::Kind::mouse:
        m.mouse.host_update(ev.x, ev.y, ev.buttons, m.video);
        ++next_;
        break;
    }
    m.input_arrived();
    return;
  }
}

void HeadlessHost::poll(Machine& m, PollKind kind) {
  // A program busy between its polls never blocks; one that only repeats what a held button
  // asks (following a link, loading a chapter) would so run for ever when no event is left.
  if (!events_left() && ++polls_since_wait_ > polls_after_last_event) {
    // For an on_starved that returns: it is called again only after another full count of polls.
    polls_since_wait_ = 0;
    on_starved(m);
  }
  if (kind == PollKind::keyboard && !m.keyboard.empty()) return;
  if (kind == PollKind::mouse && mouse_unseen_) {
    // A mouse event taken by a keyboard poll is seen by one mouse read before the next is
    // taken, so a press and its release in a row are both seen.
    mouse_unseen_ = false;
    return;
  }
  // take_events may pass snapshots and waits before a mouse event but stops right after it, so the
  // event just before next_ is then the one given.
  const size_t before = next_;
  take_events(m);
  if (kind == PollKind::keyboard && next_ != before &&
      events_[next_ - 1].kind == Event::Kind::mouse)
    mouse_unseen_ = true;
}

void HeadlessHost::wait(Machine& m, uint64_t deadline_ns, WaitKind kind) {
  polls_since_wait_ = 0;
  // A wait for input with no event left can't be answered, so it counts as starved at once; other
  // waits may go on until ticks_after_last_event ticks have passed.
  if (!events_left() &&
      (kind == WaitKind::input || clock_ticks_ - last_event_tick_ >= ticks_after_last_event)) {
    on_starved(m);
    last_event_tick_ = clock_ticks_;
  }
  // Rounded up, so the program does not wake before its deadline: 2.5 ticks becomes tick 3. The
  // clock then moves at least one tick, even for a deadline already past, so repeated waits still
  // get on.
  const uint64_t deadline_tick = (deadline_ns + kTickNs - 1) / kTickNs;
  clock_ticks_ = std::max(clock_ticks_ + 1, deadline_tick);
}

std::unique_ptr<HeadlessHost> make_headless_host(std::string_view events_text, bool mouse) {
  std::string error;
  auto events = parse_events(events_text, &error);
  if (!events) return nullptr;
  return std::make_unique<HeadlessHost>(std::move(*events), mouse);
}

namespace {

// Reads an events file whole. A directory is a bad setting; a device or a pipe is read like a
// file, within kMaxEventsBytes and kMaxEventLine, so /dev/zero cannot eat the memory.
std::string read_events_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) bad_setting("PC_EVENTS", path, "a readable events file");
  struct stat st {};
  // A directory can be opened for reading without an error, so it takes fstat to tell.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    bad_setting("PC_EVENTS", path, "a readable events file, not a directory");
  }
  const auto fail = [&](const std::string& why) {
    ::close(fd);
    std::fprintf(stderr, "PC_EVENTS=%s: %s\n", path.c_str(), why.c_str());
    std::exit(kExitBadSetting);
  };
  std::string text;
  size_t line = 1, line_start = 0;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(std::strerror(errno));
    }
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > kMaxEventsBytes) {
      fail("more than " + std::to_string(kMaxEventsBytes >> 20) +
           " MiB: no events file is that large");
    }
    const size_t from = text.size();
    text.append(chunk, static_cast<size_t>(n));
    // i goes up to text.size() itself, the end of what has been read so far, so an unfinished line
    // is measured too. Input without newlines is thus stopped soon after kMaxEventLine bytes, not
    // at kMaxEventsBytes. line_start outlives the chunk, so a line split between two reads is
    // measured whole.
    for (size_t i = from; i <= text.size(); ++i) {
      const bool ends = i < text.size() && text[i] == '\n';
      if (!ends && i < text.size()) continue;
      if (i - line_start > kMaxEventLine) {
        fail("line " + std::to_string(line) + ": longer than " + std::to_string(kMaxEventLine) +
             " bytes: no event line is that long");
      }
      if (ends) {
        ++line;
        line_start = i + 1;
      }
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

// An empty path leaves the text empty, which parses to no events: the first wait for input then
// starves.
std::unique_ptr<Host> make_headless_host_from_file(const std::string& path) {
  std::string text;
  if (!path.empty()) text = read_events_file(path);
  std::string error;
  auto events = parse_events(text, &error);
  if (!events) {
    std::fprintf(stderr, "PC_EVENTS=%s: %s\n", path.c_str(), error.c_str());
    std::exit(kExitBadSetting);
  }
  return std::make_unique<HeadlessHost>(std::move(*events));
}

}  // namespace pc
