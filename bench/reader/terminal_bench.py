#!/usr/bin/env python3
"""Whole-program figures of the reader in a pseudo-terminal of 80x25, beside less on the same text.

For a chapter of 100,000 lines: time from start to the first complete screen, time to open it
and show its end (End, or G in less), bytes written to the terminal for one Down and one PgDn,
resident memory with the chapter open, and CPU used while idle.
Usage: bench/reader/terminal_bench.py   (build first: cmake --build build)
"""
import fcntl, os, pty, re, select, shutil, struct, subprocess, sys, tempfile, termios, time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIN = os.path.join(ROOT, "build", "bin")
LINES = 100000


def line(i):
    return "Ligne %d : un texte ordinaire, avec un mot de temps en temps." % i


def spawn(argv):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        os.execv(argv[0], argv)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def read_until(fd, pattern, timeout=30.0):
    """Reads until the output so far matches *pattern*; returns (seconds, bytes read)."""
    start, data = time.monotonic(), b""
    while time.monotonic() - start < timeout:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                data += os.read(fd, 65536)
            except OSError:
                break
            if re.search(pattern, data):
                return time.monotonic() - start, data
    raise RuntimeError("never saw %r; last output %r" % (pattern, data[-300:]))


def drain(fd, quiet=0.4):
    data = b""
    while True:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return data
        try:
            data += os.read(fd, 65536)
        except OSError:
            return data


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(name, argv, first, end_key, end_pattern, down, pgdn, quit_keys):
    figures = {}
    pid, fd = spawn(argv)
    figures["first screen (s)"], _ = read_until(fd, first)
    drain(fd)
    os.write(fd, down)
    figures["bytes for Down"] = len(drain(fd))
    os.write(fd, pgdn)
    figures["bytes for PgDn"] = len(drain(fd))
    figures["RSS (MB)"] = rss_kb(pid) / 1024
    before = cpu_seconds(pid)
    time.sleep(3)
    figures["idle CPU (%)"] = (cpu_seconds(pid) - before) / 3 * 100
    os.write(fd, quit_keys)
    drain(fd)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    # Start and End at once.
    pid, fd = spawn(argv)
    start = time.monotonic()
    read_until(fd, first)
    os.write(fd, end_key)
    read_until(fd, end_pattern)
    figures["start + End (s)"] = time.monotonic() - start
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    print(name)
    for key, value in figures.items():
        print("  %-18s %10.3f" % (key, value))
    return figures


def main():
    work = tempfile.mkdtemp()
    text_path = os.path.join(work, "long.txt")
    with open(text_path, "w") as f:
        f.write("\n".join(line(i) for i in range(1, LINES + 1)) + "\n")
    source = os.path.join(work, "sommaire.pag")
    with open(source, "w") as f:
        f.write("@@ Sommaire\n@statut 1 2 70h\n")
        f.write("\n".join(line(i) for i in range(1, LINES + 1)) + "\n")
    bound = os.path.join(work, "volumina")
    subprocess.check_call([os.path.join(BIN, "paginor"), "bind", source, "--reader",
                           os.path.join(BIN, "volumina-reader"), "-o", bound])
    size_mb = os.path.getsize(text_path) / 1e6
    print("chapter: %d lines, %.1f MB of text" % (LINES, size_mb))
    reader = measure("volumina", [bound], rb"1/\s*100000", b"\x1b[F", rb"100000 : un",
                     b"\x1b[B", b"\x1b[6~", b"\x1bx")
    if shutil.which("less"):
        measure("less", [shutil.which("less"), text_path], rb"Ligne 24 ", b"G", rb"100000 : un",
                b"\x1b[B", b"\x1b[6~", b"q")
    print("target for resident memory: %.1f MB" % (2 * size_mb + 8))
    shutil.rmtree(work)
    return 0 if reader["idle CPU (%)"] < 1 else 1


if __name__ == "__main__":
    sys.exit(main())
