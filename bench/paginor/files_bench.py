#!/usr/bin/env python3
"""paginor bind and extract of a large document beside cp, in one run, from the page cache.

The document: 10,000 chapters of 100 lines (about 55 MB of sources). Each round, after a
warm-up round, runs `paginor bind` (sources to a bound reader), `paginor extract` (the bound
reader back to a source) and `cp` of the bound reader, and takes each one's wall time and peak
resident memory (/usr/bin/time). Each writes over its output of the round before; bind-new and
cp-new do the same to a name removed first (ext4 writes a file out when it replaces another one,
and cp pays that too), each beside its own cp; bind-check is `bind --check`. Both paginor steps are checked: the bound copy
lists every chapter, binding to a new name gives the same bytes, and the extracted source binds
again to the same bytes. Figures are medians with the spread (min-max); speed is the bound file's
size over the time.

Needs /usr/bin/time (tools/setup.sh installs it).
Usage: bench/paginor/files_bench.py [--bin DIR] [--rounds N]   (build first: cmake --build build)
"""
import argparse, filecmp, os, shutil, statistics, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def source_text(chapters=10000, lines=100):
    parts = ["@attr-texte 1Fh\n\n"]
    for c in range(chapters):
        parts.append("@@ Chapitre %d\n" % c)
        if c % 10 == 0:
            parts.append("@titre 2 30 1Eh\n")
        for n in range(lines):
            if n % 25 == 0:
                parts.append("  Voir le [Chapitre %d] et la suite.\n" % ((c + 1) % chapters))
            elif n % 7 == 0:
                parts.append("`014Élève`031 : {20*─} déjà vu à l'écran, ligne %d.\n" % n)
            else:
                parts.append("  Une ligne ordinaire du numéro, texte courant numéro %d.\n" % n)
        parts.append("\n")
    parts.append("@@ Sommaire\n[Chapitre 0]\n")
    return "".join(parts)


def run(argv, peak_file):
    """Wall seconds and peak resident MB of one run. The peak comes from /usr/bin/time: a
    child started from this script would count the script's own memory in its peak."""
    start = time.perf_counter()
    subprocess.check_call(["/usr/bin/time", "-q", "-f", "%M", "-o", peak_file] + argv,
                          stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    with open(peak_file) as f:
        return seconds, int(f.read().split()[-1]) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    paginor = os.path.join(args.bin, "paginor")
    reader = os.path.join(args.bin, "volumina-reader")
    cp = shutil.which("cp")
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(work, "issue.pag")
        with open(source, "w") as f:
            f.write(source_text())
        bound = os.path.join(work, "bound")
        copy = os.path.join(work, "copy")
        out = os.path.join(work, "x")
        again = os.path.join(work, "again")
        fresh_bound = os.path.join(work, "fresh-bound")
        fresh_copy = os.path.join(work, "fresh-copy")
        checked = os.path.join(work, "checked")
        # Each step writes over the file it wrote in the round before (what a rebuild does),
        # except the "new" ones, whose output is removed first (outside the time): ext4 writes a
        # file out when it replaces another (at the rename, or at cp's truncation), and the
        # difference shows how much of a step that is.
        steps = {
            "bind": ([paginor, "bind", source, "--reader", reader, "-o", bound], None),
            "extract": ([paginor, "extract", bound, "-o", out], None),
            "cp": ([cp, bound, copy], None),
            "bind-new": ([paginor, "bind", source, "--reader", reader, "-o", fresh_bound],
                         fresh_bound),
            "cp-new": ([cp, bound, fresh_copy], fresh_copy),
            "bind-check": ([paginor, "bind", "--check", source, "--reader", reader, "-o",
                            checked], None),
        }
        figures = {}
        for round_ in range(args.rounds + 1):
            for name, (argv, fresh) in steps.items():
                if fresh and os.path.exists(fresh):
                    os.unlink(fresh)
                seconds, peak = run(argv, os.path.join(work, "peak"))
                if round_ > 0:  # round 0 fills the page cache
                    figures.setdefault(name, []).append((seconds, peak))
        # The work really done: every chapter bound, and the extracted source binds back to the
        # same document.
        listed = subprocess.run([paginor, "list", bound], capture_output=True, text=True,
                                check=True).stdout
        if listed.count('"Chapitre ') != 10000:
            raise RuntimeError("the bound reader does not list every chapter")
        subprocess.check_call([paginor, "bind", os.path.join(out, "document.pag"), "--reader",
                               reader, "-o", again], stderr=subprocess.DEVNULL)
        if not filecmp.cmp(bound, again, shallow=False):
            raise RuntimeError("the extracted source does not bind back to the same document")
        size = os.path.getsize(bound)
        largest = max(len(c) for c in source_text().split("@@ "))
        print("bound reader %.1f MB (document %.1f MB), source %.1f MB, largest chapter %.1f KB; "
              "%d rounds after a warm-up" % (size / 1e6, (size - os.path.getsize(reader)) / 1e6,
                                             os.path.getsize(source) / 1e6, largest / 1e3,
                                             args.rounds))
        print("%-10s %-24s %-22s %-24s %s" % ("step", "time ms med (min-max)", "MB/s of the file",
                                             "peak RSS MB med (min-max)", "time / cp"))
        if not filecmp.cmp(bound, fresh_bound, shallow=False):
            raise RuntimeError("binding to a new name gives another document")
        if not filecmp.cmp(bound, checked, shallow=False):
            raise RuntimeError("bind --check gives another document")
        for name, values in figures.items():
            cp_time = statistics.median(s for s, _ in figures["cp-new" if name.endswith("-new")
                                                               else "cp"])
            times = [s * 1000 for s, _ in values]
            peaks = [p for _, p in values]
            print("%-10s %-24s %-22s %-24s %.1f" % (
                name, "%.1f (%.1f-%.1f)" % (statistics.median(times), min(times), max(times)),
                "%.0f" % (size / 1e6 / (statistics.median(times) / 1000)),
                "%.1f (%.1f-%.1f)" % (statistics.median(peaks), min(peaks), max(peaks)),
                statistics.median(s for s, _ in values) / cp_time))
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
