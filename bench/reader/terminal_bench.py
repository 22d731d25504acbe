#!/usr/bin/env python3
"""Whole-program figures of the reader beside less, in one run, in pseudo-terminals of 80x25.

Both programs show the same text: the reader (volumina-reader bound by paginor with one chapter)
and less on the same lines as a plain file. Figures, each a median over several rounds after a
warm-up round, with the spread (min-max) and the ratios to less and to less -n:
  - start to the first complete screen, 2,000-line and 100,000-line chapters, and to the first
    window's text alone (the reader shows it before the rest of a long chapter is read; the
    status total follows once the chapter's lines are counted);
  - End on the 100,000-line chapter, from the key to the complete last screen, then Home back
    to the complete first screen;
  - bytes written to the terminal for one one-line Down;
  - wakeups (context switches) and CPU seconds while waiting 5 s for a key;
  - peak resident memory (VmHWM) after opening the 100,000-line chapter and End.
The output is read into a small terminal model, so "complete screen" means the screen really
shows the expected lines, and a Down counts only when the screen moved by exactly one line; a
time is taken when the bytes that complete the screen were read, before the model parses them.
Each round starts with another program, so that none is always the one run on a cold machine.
Keys are sent as the terminal description says (keypad mode: Down is ESC O B).

Usage: bench/reader/terminal_bench.py [--bin DIR] [--rounds N]   (build first: cmake --build build)
"""
import argparse, codecs, curses, fcntl, os, pty, re, select, shutil, signal, statistics
import struct, subprocess, sys, tempfile, termios, time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROWS, COLS = 25, 80
ENV = dict(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")


def line(i):
    return "Ligne %d : un texte ordinaire, avec un mot de temps en temps." % i


# ---- a small terminal: enough of xterm for what ncurses and less write ----

class Screen:
    def __init__(self):
        self.grid = [[" "] * COLS for _ in range(ROWS)]
        self.y = self.x = 0
        self.top, self.bottom = 0, ROWS - 1
        self.wrap = False
        self.saved = (0, 0)
        self.bells = 0
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.pending = ""

    def row(self, y):
        return "".join(self.grid[y])

    def rows(self):
        return [self.row(y) for y in range(ROWS)]

    def _scroll_up(self, n=1, top=None):
        top = self.top if top is None else top
        for _ in range(n):
            del self.grid[top]
            self.grid.insert(self.bottom, [" "] * COLS)

    def _scroll_down(self, n=1, top=None):
        top = self.top if top is None else top
        for _ in range(n):
            del self.grid[self.bottom]
            self.grid.insert(top, [" "] * COLS)

    def _linefeed(self):
        if self.y == self.bottom:
            self._scroll_up()
        elif self.y < ROWS - 1:
            self.y += 1

    def _put(self, ch):
        if self.wrap:
            self.x = 0
            self._linefeed()
            self.wrap = False
        self.grid[self.y][self.x] = ch
        if self.x == COLS - 1:
            self.wrap = True
        else:
            self.x += 1

    def _clamp(self):
        self.y = max(0, min(ROWS - 1, self.y))
        self.x = max(0, min(COLS - 1, self.x))
        self.wrap = False

    def _csi(self, private, params, final):
        p = [int(v) if v.isdigit() else 0 for v in params.split(";")] if params else []
        a = p[0] if p else 0
        n = a or 1
        if private:
            if final in "hl" and a in (1049, 47, 1047):
                self.grid = [[" "] * COLS for _ in range(ROWS)]
            return
        if final in "Hf":
            self.y, self.x = (p[0] or 1) - 1 if p else 0, (p[1] or 1) - 1 if len(p) > 1 else 0
        elif final == "A":
            self.y -= n
        elif final == "B":
            self.y += n
        elif final == "C":
            self.x += n
        elif final == "D":
            self.x -= n
        elif final == "E":
            self.y, self.x = self.y + n, 0
        elif final == "F":
            self.y, self.x = self.y - n, 0
        elif final == "G" or final == "`":
            self.x = n - 1
        elif final == "d":
            self.y = n - 1
        elif final == "J":
            cells = [(y, x) for y in range(ROWS) for x in range(COLS)]
            here = self.y * COLS + self.x
            for y, x in cells:
                i = y * COLS + x
                if a == 2 or a == 3 or (a == 0 and i >= here) or (a == 1 and i <= here):
                    self.grid[y][x] = " "
            return
        elif final == "K":
            lo, hi = {0: (self.x, COLS), 1: (0, self.x + 1), 2: (0, COLS)}.get(a, (0, 0))
            for x in range(lo, hi):
                self.grid[self.y][x] = " "
            return
        elif final == "X":
            for x in range(self.x, min(COLS, self.x + n)):
                self.grid[self.y][x] = " "
            return
        elif final == "P":
            r = self.grid[self.y]
            del r[self.x:self.x + n]
            r.extend([" "] * (COLS - len(r)))
            return
        elif final == "@":
            r = self.grid[self.y]
            r[self.x:self.x] = [" "] * n
            del r[COLS:]
            return
        elif final == "L":
            if self.top <= self.y <= self.bottom:
                self._scroll_down(n, self.y)
            return
        elif final == "M":
            if self.top <= self.y <= self.bottom:
                self._scroll_up(n, self.y)
            return
        elif final == "S":
            self._scroll_up(n)
            return
        elif final == "T":
            self._scroll_down(n)
            return
        elif final == "r":
            self.top = (p[0] or 1) - 1 if p else 0
            self.bottom = (p[1] or ROWS) - 1 if len(p) > 1 else ROWS - 1
            self.y = self.x = 0
        elif final == "b":
            last = self.grid[self.y][self.x - 1] if self.x > 0 else " "
            for _ in range(n):
                self._put(last)
            return
        elif final == "s":
            self.saved = (self.y, self.x)
        elif final == "u":
            self.y, self.x = self.saved
        else:
            return  # m (colours) and anything else leave the characters alone
        self._clamp()

    def feed(self, data):
        text = self.pending + self.decoder.decode(data)
        self.pending = ""
        i, n = 0, len(text)
        while i < n:
            c = text[i]
            if c == "\x1b":
                if i + 1 >= n:
                    self.pending = text[i:]
                    return
                k = text[i + 1]
                if k == "[":
                    m = re.compile(r"\x1b\[([?>=]?)([0-9;]*)[ -/]*([@-~])").match(text, i)
                    if not m:
                        self.pending = text[i:]
                        return
                    self._csi(m.group(1), m.group(2), m.group(3))
                    i = m.end()
                    continue
                if k == "]":
                    m = re.compile(r"\x1b\][^\x07\x1b]*(\x07|\x1b\\)").match(text, i)
                    if not m:
                        self.pending = text[i:]
                        return
                    i = m.end()
                    continue
                if k in "()*+":
                    if i + 2 >= n:
                        self.pending = text[i:]
                        return
                    i += 3
                    continue
                if k == "7":
                    self.saved = (self.y, self.x)
                elif k == "8":
                    self.y, self.x = self.saved
                    self._clamp()
                elif k == "D":
                    self._linefeed()
                elif k == "E":
                    self.x = 0
                    self._linefeed()
                elif k == "M":
                    if self.y == self.top:
                        self._scroll_down()
                    elif self.y > 0:
                        self.y -= 1
                i += 2
                continue
            if c == "\r":
                self.x, self.wrap = 0, False
            elif c == "\n" or c == "\x0b" or c == "\x0c":
                self.wrap = False
                self._linefeed()
            elif c == "\b":
                self.x, self.wrap = max(0, self.x - 1), False
            elif c == "\t":
                self.x = min(COLS - 1, (self.x // 8 + 1) * 8)
            elif c == "\x07":
                self.bells += 1
            elif c >= " " and c != "\x7f":
                self._put(c)
            i += 1


# ---- running a program in a pseudo-terminal ----

class Session:
    def __init__(self, argv):
        self.started = time.perf_counter()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ.update(ENV)
            os.execv(argv[0], argv)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.screen = Screen()
        self.bytes = 0
        self.read_at = self.started

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            raise RuntimeError("the program ended; screen:\n" + "\n".join(self.screen.rows()))
        self.read_at = time.perf_counter()
        self.bytes += len(data)
        self.screen.feed(data)
        return True

    def wait_for(self, done, timeout=30.0):
        """Reads until done(screen) holds; returns the moment (perf_counter) the bytes that made
        it hold were read. The model's own parsing is left out: it is far slower than a real
        terminal's and would charge a program for every escape it sends."""
        limit = time.perf_counter() + timeout
        while not done(self.screen):
            if time.perf_counter() > limit:
                raise RuntimeError("never saw the screen; it shows:\n" + "\n".join(self.screen.rows()))
            self._read(0.05)
        return self.read_at

    def drain(self, quiet=0.15):
        while self._read(quiet):
            pass

    def send(self, keys):
        os.write(self.fd, keys)

    def status(self, field):
        total = 0
        for task in os.listdir("/proc/%d/task" % self.pid):
            with open("/proc/%d/task/%s/status" % (self.pid, task)) as f:
                total += int(re.search(field + r":\s+(\d+)", f.read()).group(1))
        return total

    def vm(self, field):
        with open("/proc/%d/status" % self.pid) as f:
            return int(re.search(field + r":\s+(\d+)", f.read()).group(1))

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def key(name):
    return curses.tigetstr(name) or b""


# What each program shows: the reader's window rows 2-22 with the status "n/ total" on row 0;
# less's rows 0-23 with its prompt on row 24.
class ReaderView:
    name = "reader"
    first_row, rows = 2, 21

    def __init__(self, argv):
        self.argv = argv

    def shows(self, s, top, total):
        return (("%d/" % top) in s.row(0).replace(" ", "") and ("/%d" % total) in s.row(0).replace(" ", "")
                and s.row(self.first_row).startswith("\u2502" + line(top) + " ")
                and s.row(self.first_row + self.rows - 1).startswith("\u2502" + line(top + self.rows - 1) + " ")
                and "Aide F1" in s.row(24))

    def shows_window(self, s, top):
        """The window's text rows, before the status total and the bar may be complete."""
        return (s.row(self.first_row).startswith("\u2502" + line(top) + " ")
                and s.row(self.first_row + self.rows - 1).startswith("\u2502" + line(top + self.rows - 1) + " "))

    def shows_end(self, s, total):
        return (("%d/%d" % (total, total)) in s.row(0).replace(" ", "")
                and s.row(self.first_row + self.rows - 1).startswith("\u2502" + line(total) + " ")
                and "Aide F1" in s.row(24))

    def top_after_downs(self, downs):
        return 1 + downs  # the first Down takes the hidden cursor to the bottom row and scrolls


class LessView:
    first_row, rows = 0, 24

    def __init__(self, argv, name):
        self.argv, self.name = argv, name

    def shows(self, s, top, total):
        return (s.row(0).startswith(line(top) + " ") and s.row(23).startswith(line(top + 23) + " ")
                and s.row(24).strip() != "")

    def shows_window(self, s, top):
        return s.row(0).startswith(line(top) + " ") and s.row(23).startswith(line(top + 23) + " ")

    def shows_end(self, s, total):
        return s.row(23).startswith(line(total) + " ") and "(END)" in s.row(24)

    def top_after_downs(self, downs):
        return 1 + downs


def first_screen_seconds(view, argv, total):
    """Seconds from the start to the first window's text, and to the complete first screen."""
    s = Session(argv)
    try:
        window = s.wait_for(lambda scr: view.shows_window(scr, 1))
        complete = s.wait_for(lambda scr: view.shows(scr, 1, total))
        return window - s.started, complete - s.started
    finally:
        s.close()


def end_figures(view, argv, total):
    s = Session(argv)
    try:
        s.wait_for(lambda scr: view.shows(scr, 1, total))
        s.drain()
        sent = time.perf_counter()
        s.send(key("kend"))
        at = s.wait_for(lambda scr: view.shows_end(scr, total))
        seconds = at - sent
        s.drain()
        hwm = s.vm("VmHWM") / 1024
        sent = time.perf_counter()
        s.send(key("khome"))
        home = s.wait_for(lambda scr: view.shows(scr, 1, total)) - sent
        return seconds, home, hwm
    finally:
        s.close()


def down_bytes(view, argv, total, downs=8):
    """Bytes of each of *downs* one-line Downs; each must move the screen by one line."""
    s = Session(argv)
    counts = []
    try:
        s.wait_for(lambda scr: view.shows(scr, 1, total))
        s.drain()
        for k in range(1, downs + 1):
            before = s.bytes
            s.send(key("kcud1"))
            top = view.top_after_downs(k)
            s.wait_for(lambda scr: scr.row(view.first_row).find(line(top) + " ") >= 0
                       and scr.row(view.first_row + view.rows - 1).find(line(top + view.rows - 1) + " ") >= 0)
            s.drain()
            rows = s.screen.rows()
            for r in range(view.rows):
                if line(top + r) + " " not in rows[view.first_row + r]:
                    raise RuntimeError("%s: Down %d did not move one line:\n%s" % (view.name, k, "\n".join(rows)))
            if s.screen.bells:
                raise RuntimeError("%s rang the bell on Down" % view.name)
            counts.append(s.bytes - before)
        return counts
    finally:
        s.close()


def idle_figures(view, argv, total, seconds=5.0):
    s = Session(argv)
    try:
        s.wait_for(lambda scr: view.shows(scr, 1, total))
        s.drain(0.5)
        switches = s.status("voluntary_ctxt_switches") + s.status("nonvoluntary_ctxt_switches")
        cpu = s.cpu_seconds()
        time.sleep(seconds)
        woke = s.status("voluntary_ctxt_switches") + s.status("nonvoluntary_ctxt_switches") - switches
        return woke, s.cpu_seconds() - cpu
    finally:
        s.close()


def summary(values):
    return statistics.median(values), min(values), max(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    parser.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()
    less = shutil.which("less")
    if not less:
        print("less is missing: run tools/setup.sh", file=sys.stderr)
        return 1
    curses.setupterm("xterm-256color")
    work = tempfile.mkdtemp()
    docs = {}
    try:
        for total in (2000, 100000):
            text = os.path.join(work, "long%d.txt" % total)
            with open(text, "w") as f:
                f.write("\n".join(line(i) for i in range(1, total + 1)) + "\n")
            source = os.path.join(work, "sommaire%d.pag" % total)
            with open(source, "w") as f:
                f.write("@@ Sommaire\n@statut 1 2 70h\n")
                f.write("\n".join(line(i) for i in range(1, total + 1)) + "\n")
            bound = os.path.join(work, "volumina%d" % total)
            subprocess.check_call([os.path.join(args.bin, "paginor"), "bind", source, "--reader",
                                   os.path.join(args.bin, "volumina-reader"), "-o", bound],
                                  stdout=subprocess.DEVNULL)
            docs[total] = (text, bound)
        print("bin: %s; chapters of 2,000 and 100,000 lines (%.1f MB); %d rounds after a warm-up"
              % (args.bin, os.path.getsize(docs[100000][0]) / 1e6, args.rounds))

        def views(total, turn=0):
            """The three programs, the first one moved on by *turn*: whoever runs first in a
            round runs on a colder machine, so each round starts with another one."""
            text, bound = docs[total]
            programs = [ReaderView([bound]), LessView([less, text], "less"),
                        LessView([less, "-n", text], "less -n")]
            return programs[turn % 3:] + programs[:turn % 3]

        figures = {}  # (figure, program) -> values

        def add(figure, program, value):
            figures.setdefault((figure, program), []).append(value)

        for round_ in range(args.rounds + 1):
            keep = round_ > 0  # round 0 warms the page cache and the programs' libraries
            for total in (2000, 100000):
                for view in views(total, round_):
                    window, complete = first_screen_seconds(view, view.argv, total)
                    if keep:
                        add("start, %d lines (ms)" % total, view.name, complete * 1000)
                        add("  text of it, %d (ms)" % total, view.name, window * 1000)
            for view in views(100000, round_):
                t, home, hwm = end_figures(view, view.argv, 100000)
                if keep:
                    add("End, 100000 lines (ms)", view.name, t * 1000)
                    add("Home after End (ms)", view.name, home * 1000)
                    add("peak RSS, open+End (MB)", view.name, hwm)
        for view in views(2000):
            for count in down_bytes(view, view.argv, 2000):
                add("bytes per Down", view.name, count)
        for view in views(2000)[:2]:
            woke, cpu = idle_figures(view, view.argv, 2000)
            add("idle 5 s: wakeups", view.name, woke)
            add("idle 5 s: CPU (s)", view.name, cpu)

        programs = ["reader", "less", "less -n"]
        print("%-26s %-22s %-22s %-22s %-12s %s" % ("figure", "reader med (min-max)", "less",
                                                  "less -n", "reader/less", "reader/less -n"))
        for figure in dict.fromkeys(f for f, _ in figures):
            cells = []
            for p in programs:
                values = figures.get((figure, p))
                if values:
                    med, lo, hi = summary(values)
                    cells.append("%.2f (%.2f-%.2f)" % (med, lo, hi))
                else:
                    cells.append("-")
            reader = statistics.median(figures[(figure, "reader")])
            ratios = []
            for p in programs[1:]:
                if (figure, p) not in figures:
                    ratios.append("-")
                    continue
                base = statistics.median(figures[(figure, p)])
                ratios.append("%.2f" % (reader / base) if base else ("=" if reader == base else "inf"))
            print("%-26s %-22s %-22s %-22s %-12s %s" % (figure, cells[0], cells[1], cells[2],
                                                      ratios[0], ratios[1]))
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
