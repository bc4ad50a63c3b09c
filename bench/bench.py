#!/usr/bin/env python3
"""Benchmark of runemap against iconv, uconv, cat and sort.

One command: builds a Release tree, generates the corpora (see gencorpus.py),
times runemap and each peer on the same input, checks runemap's output on a
slice of every corpus, counts instructions per input byte under callgrind,
and prints a Markdown report with the machine description.

    bench/run.sh            full figures (64 MiB corpora, 1 GiB pipe)
    bench/run.sh --quick    small corpora, for CI: only checks that it works

It never fails on a speed figure. The exit status is 1 only when the
benchmark itself breaks: the build fails, runemap exits non-zero, runemap's
output on a slice differs from the expected text, or a corpus cannot be
made. A missing peer (iconv, uconv, valgrind) is skipped with a note.
"""

import argparse
import datetime
import json
import os
import platform
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import gencorpus  # noqa: E402

MB = 1e6  # throughput and sizes in the report: MB = 10^6 bytes
MEMORY_GOAL_BYTES = 5_000_000  # "<= 5 MB resident", read strictly


class BenchError(Exception):
    """The benchmark itself broke (not a slow figure)."""


def log(message):
    print("[bench] " + message, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------
# Running one command and measuring it


class Measure:
    """Wall time, CPU time and peak RSS of one process."""

    def __init__(self, seconds, cpu, maxrss_kb, status):
        self.seconds = seconds
        self.cpu = cpu
        self.maxrss_kb = maxrss_kb
        self.status = status


# How commands are measured: through bench/measure.cc (compiled on the fly),
# else /usr/bin/time, else without RSS (see measure.cc for why the harness
# cannot simply wait4 its own children).
MEASURE = {"tool": None, "path": None}


def setup_measure(build_dir, notes):
    src = os.path.join(HERE, "measure.cc")
    binary = os.path.join(build_dir, "bench-measure")
    compilers = []
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            m = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", f.read(), re.M)
            if m:
                compilers.append(m.group(1).strip())
    except OSError:
        pass
    compilers += [c for c in (shutil.which("c++"), shutil.which("g++"),
                              shutil.which("clang++")) if c]
    if os.path.exists(binary) and os.path.getmtime(binary) >= os.path.getmtime(src):
        MEASURE.update(tool="measure", path=binary)
        return
    for cc in compilers:
        res = subprocess.run([cc, "-O2", "-o", binary, src], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
        if res.returncode == 0:
            MEASURE.update(tool="measure", path=binary)
            return
    time_bin = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
    if time_bin:
        MEASURE.update(tool="time", path=time_bin)
        notes.append("bench/measure.cc could not be compiled: RSS from /usr/bin/time, "
                     "wall time from the harness.")
    else:
        notes.append("neither bench/measure.cc nor /usr/bin/time available: RSS not measured.")


def run_measured(argv, out_path, feeder=None, env=None):
    """Runs argv with stdout to out_path and stdin from a feeder command's
    stdout (or /dev/null); returns a Measure of argv's process alone."""
    if os.path.exists(out_path):
        os.remove(out_path)  # untimed: truncating a big file costs time
    err_path = out_path + ".err"
    report = out_path + ".measure"
    if MEASURE["tool"] == "measure":
        cmd = [MEASURE["path"], report] + argv
    elif MEASURE["tool"] == "time":
        cmd = [MEASURE["path"], "-f", "%M %x", "-o", report] + argv
    else:
        cmd = argv
    feed = None
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        stdin = subprocess.DEVNULL
        start = time.perf_counter()
        if feeder is not None:
            feed = subprocess.Popen(feeder, stdout=subprocess.PIPE,
                                    stdin=subprocess.DEVNULL, env=env)
            stdin = feed.stdout
        proc = subprocess.Popen(cmd, stdin=stdin, stdout=out, stderr=err, env=env)
        if feed is not None:
            feed.stdout.close()
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if feed is not None:
            feed.wait()
    cpu = usage.ru_utime + usage.ru_stime
    maxrss = None
    code = proc.returncode
    if MEASURE["tool"] == "measure":
        if code != 0:
            raise BenchError("measure failed (%d) on %s: %s" % (code, argv,
                                                               read_tail(err_path, 300)))
        with open(report) as f:
            wall, user, system, maxrss, code = f.read().split()
        seconds, cpu, maxrss, code = float(wall), float(user) + float(system), int(maxrss), int(code)
    elif MEASURE["tool"] == "time":
        try:
            with open(report) as f:
                fields = f.read().split()
            maxrss = int(fields[-2])
        except (OSError, ValueError, IndexError):
            maxrss = None
    return Measure(seconds, cpu, maxrss, code)


def read_tail(path, limit=2000):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return ""
    return data[-limit:].decode("utf-8", "replace")


# ---------------------------------------------------------------------------
# Build and machine


def build(build_dir):
    log("building Release tree in %s" % build_dir)
    configure = ["cmake", "-S", REPO, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                 "-DRUNEMAP_BUILD_TESTS=OFF"]
    compile_ = ["cmake", "--build", build_dir, "-j2", "--target", "runemap"]
    for cmd in (configure, compile_):
        res = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if res.returncode != 0:
            sys.stderr.write(res.stdout.decode("utf-8", "replace"))
            raise BenchError("build failed: %s" % " ".join(cmd))
    binary = os.path.join(build_dir, "bin", "runemap")
    if not os.access(binary, os.X_OK):
        raise BenchError("no runemap binary at %s" % binary)
    return binary


def first_line(cmd):
    try:
        res = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=20)
    except (OSError, subprocess.TimeoutExpired):
        return None
    lines = res.stdout.decode("utf-8", "replace").strip().splitlines()
    return lines[0].strip() if lines else None


def machine_description(build_dir, tools):
    cpu = None
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    os_name = None
    try:
        with open("/etc/os-release") as f:
            for line in f:
                if line.startswith("PRETTY_NAME="):
                    os_name = line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    os_name = "%s, kernel %s" % (os_name or platform.system(), platform.release())
    compiler = None
    flags = None
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            cache = f.read()
        m = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", cache, re.M)
        if m:
            compiler = first_line([m.group(1), "--version"])
        m = re.search(r"^CMAKE_CXX_FLAGS_RELEASE:\w+=(.*)$", cache, re.M)
        if m:
            flags = m.group(1).strip()
    except OSError:
        pass
    try:
        with open("/proc/meminfo") as f:
            mem_kb = int(f.readline().split()[1])
        memory = "%.0f GiB RAM" % (mem_kb / (1 << 20))
    except (OSError, ValueError, IndexError):
        memory = "RAM unknown"
    revision = first_line(["git", "-C", REPO, "rev-parse", "--short", "HEAD"]) or "?"
    dirty = subprocess.run(["git", "-C", REPO, "status", "--porcelain", "--",
                            "runemap", "common", "CMakeLists.txt"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    if dirty.strip():
        revision += " + uncommitted changes"
    versions = []
    for name, cmd in (("iconv", ["iconv", "--version"]), ("uconv", ["uconv", "--version"]),
                      ("valgrind", ["valgrind", "--version"])):
        if tools.get(name):
            versions.append(first_line(cmd) or name)
    return {
        "cpu": cpu or platform.machine(),
        "cores": os.cpu_count(),
        "memory": memory,
        "os": os_name,
        "compiler": compiler or "unknown compiler",
        "flags": flags,
        "revision": revision,
        "peers": versions,
        "python": platform.python_version(),
    }


# ---------------------------------------------------------------------------
# What runemap should write: the default tables, with optional single
# mappings on top. Used to check runemap's output on a slice of each corpus.

DIRECT = re.compile("[^\t\n\f\r\x20-\x7e\xa0-\xff]")


def expected_output(text, mapping=None, split_surrogates=False):
    def replace(m):
        c = ord(m.group(0))
        if mapping is not None and c in mapping:
            return mapping[c]
        if c >= 0x10000 and split_surrogates:  # UTF-7: 16-bit units, not paired
            c -= 0x10000
            return "[U+%04X][U+%04X]" % (0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF))
        return "[U+%04X]" % c if c < 0x10000 else "[U+%08X]" % c

    if mapping is not None:
        keys = set(mapping)
        # Mapped code points may be direct ones too (not in these corpora).
        assert not any(k < 0x100 for k in keys)
    return DIRECT.sub(replace, text).encode("latin-1")


def read_single_map(path):
    mapping = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            number, text = line.split(None, 1)
            mapping[int(number, 0)] = text
    return mapping


def head_slice(src, dst, limit):
    """Copies whole lines of src into dst, at most `limit` bytes (at least
    one line)."""
    with open(src, "rb") as f:
        data = f.read(limit + 1)
    if len(data) > limit:
        cut = data.rfind(b"\n", 0, limit)
        data = data[:cut + 1] if cut > 0 else data[:limit]
    with open(dst, "wb") as f:
        f.write(data)
    return len(data)


# ---------------------------------------------------------------------------
# The rows


def fmt_rate(bytes_, seconds):
    if not seconds:
        return "–"
    rate = bytes_ / seconds / MB
    return "%.0f MB/s" % rate if rate >= 100 else "%.3g MB/s" % rate


def fmt_mb(kb):
    if kb is None:
        return "n/a"
    return "%.1f MB" % (kb * 1024 / MB)


def fmt_size(bytes_):
    if bytes_ >= 10 * MB:
        return "%.0f MB" % (bytes_ / MB)
    if bytes_ >= 0.1 * MB:
        return "%.2g MB" % (bytes_ / MB)
    return "%.0f kB" % (bytes_ / 1e3) if bytes_ >= 1000 else "%d bytes" % bytes_


class Case:
    """One input, runemap's command and the peers to compare with."""

    def __init__(self, key, title, input_path, runemap_args, peers, input_bytes=None,
                 feeder=None):
        self.key = key
        self.title = title
        self.input_path = input_path
        self.runemap_args = runemap_args
        self.peers = peers  # list of dicts: name, argv, goal, goal_text, note
        self.input_bytes = input_bytes
        self.feeder = feeder


def best(measures):
    return min(measures, key=lambda m: m.seconds)


def max_or_none(values):
    return None if any(v is None for v in values) else max(values)


def median(values):
    values = sorted(values)
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2


def run_case(case, runemap, reps, out_dir, env, results):
    """Runs runemap and each available peer `reps` times, interleaved."""
    log("%s: %d x (runemap%s)" % (case.key, reps,
                                    "".join(" + " + p["name"] for p in case.peers
                                            if p.get("argv"))))
    commands = [("runemap", [runemap] + case.runemap_args)]
    for peer in case.peers:
        if peer.get("argv"):
            commands.append((peer["name"], peer["argv"]))
    times = {name: [] for name, _ in commands}
    failed = {}
    for _ in range(reps):
        for name, argv in commands:
            if name in failed:
                continue
            out = os.path.join(out_dir, "%s.%s.out" % (case.key, re.sub(r"\W", "_", name)))
            # Inputs are named on the command line; the memory rows pipe them in.
            m = run_measured(argv, out, feeder=case.feeder, env=env)
            if m.status != 0:
                failed[name] = "exit status %d: %s" % (m.status, read_tail(out + ".err", 300))
                if name == "runemap":
                    raise BenchError("runemap failed on %s: %s" % (case.key, failed[name]))
                continue
            times[name].append(m)
    record = {"key": case.key, "title": case.title, "input_bytes": case.input_bytes,
              "commands": {}}
    for name, argv in commands:
        ms = times[name]
        entry = {"argv": argv, "failed": failed.get(name)}
        if ms:
            b = best(ms)
            entry.update(best_s=b.seconds, median_s=median([m.seconds for m in ms]),
                         cpu_s=b.cpu, maxrss_kb=max_or_none([m.maxrss_kb for m in ms]),
                         mb_per_s=case.input_bytes / b.seconds / MB if b.seconds else None)
        record["commands"][name] = entry
    results["cases"].append(record)
    return record


def ratio_row(case, record, peer):
    rm = record["commands"]["runemap"]
    name = peer["name"]
    row = {"work": case.title, "input": fmt_size(case.input_bytes),
           "runemap": fmt_rate(case.input_bytes, rm.get("best_s")),
           "peer": peer.get("label", name), "peer_rate": "–", "ratio": "–",
           "goal": peer.get("goal_text", "(none)"), "met": "–",
           "rss_runemap": fmt_mb(rm["maxrss_kb"]) if "maxrss_kb" in rm else "–",
           "rss_peer": "–"}
    if not peer.get("argv"):
        row["peer_rate"] = "skipped: %s" % peer.get("note", "not installed")
        return row
    pe = record["commands"].get(name, {})
    if pe.get("failed") or "best_s" not in pe:
        row["peer_rate"] = "failed (%s)" % (pe.get("failed") or "no run").split(":")[0]
        return row
    row["peer_rate"] = fmt_rate(case.input_bytes, pe["best_s"])
    row["rss_peer"] = fmt_mb(pe["maxrss_kb"])
    ratio = pe["best_s"] / rm["best_s"]
    row["ratio"] = "%.2f×" % ratio
    row["ratio_value"] = ratio
    if peer.get("goal") is not None:
        row["met"] = "yes" if ratio >= peer["goal"] else "**no**"
    return row


# ---------------------------------------------------------------------------
# Callgrind


def callgrind_ir(valgrind, argv, out_dir, tag, in_path):
    cg_out = os.path.join(out_dir, "callgrind.%s.out" % tag)
    cmd = [valgrind, "--tool=callgrind", "--callgrind-out-file=" + cg_out] + argv
    with open(in_path, "rb") as fin, open(os.path.join(out_dir, "cg.%s.txt" % tag), "wb") as fout:
        res = subprocess.run(cmd, stdin=fin, stdout=fout, stderr=subprocess.PIPE)
    if res.returncode != 0:
        raise BenchError("callgrind run failed (%s): %s" % (
            tag, res.stderr.decode("utf-8", "replace")[-500:]))
    total = None
    with open(cg_out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                total = int(line.split()[1])
                if line.startswith("totals:"):
                    break
    if total is None:
        raise BenchError("no summary/totals line in %s" % cg_out)
    return total, cg_out


# ---------------------------------------------------------------------------


def main(argv):
    ap = argparse.ArgumentParser(
        description="Benchmark runemap against its peers; prints a Markdown report.")
    ap.add_argument("--quick", action="store_true",
                    help="small corpora (1 MiB), few repetitions: for CI, figures mean little")
    ap.add_argument("--size", help="bytes per text corpus (default 64M, quick 1M)")
    ap.add_argument("--map-lines", type=int,
                    help="lines of the big map file (default 1000000, quick 50000)")
    ap.add_argument("--pipe-size", help="bytes piped in for the memory row (default 1G, quick 16M)")
    ap.add_argument("--reps", type=int, help="repetitions per command, best taken (default 5, quick 2)")
    ap.add_argument("--callgrind-slice",
                    help="bytes of each corpus run under callgrind (default 4M, quick 256K)")
    ap.add_argument("--no-callgrind", action="store_true", help="skip the callgrind counts")
    ap.add_argument("--callgrind-only", action="store_true",
                    help="only check outputs and count instructions (no timings)")
    ap.add_argument("--only", help="comma-separated row keys to time (ascii,mixed,cjk,cjkmap,cjkrange,notes,"
                    "utf7,emoji,lipsum,memory,mapload)")
    ap.add_argument("--build-dir", default=os.environ.get("RUNEMAP_BENCH_BUILD_DIR"),
                    help="Release build tree (default $RUNEMAP_BENCH_BUILD_DIR or build-bench/)")
    ap.add_argument("--work-dir", default=os.environ.get("RUNEMAP_BENCH_WORK_DIR"),
                    help="scratch directory for corpora and outputs (default BUILD_DIR/bench)")
    ap.add_argument("--runemap", help="time this runemap binary instead of building one")
    ap.add_argument("--lipsum-dir", default=os.environ.get("RUNEMAP_BENCH_LIPSUM"),
                    help="optional extra corpus: a directory of *-Lipsum.utf8.txt files "
                    "(default ../shared/corpus/lipsum beside the repository, if present)")
    ap.add_argument("--compare", metavar="RESULTS_JSON",
                    help="a results.json of an earlier run: show its instruction counts "
                    "beside these (copy build-bench/bench/results.json away first)")
    ap.add_argument("--keep-outputs", action="store_true", help="keep the converted outputs")
    ap.add_argument("--output", help="also write the Markdown report to this file")
    args = ap.parse_args(argv)

    quick = args.quick
    # The corpora are generated front to back, so the first bytes are the
    # same at every size: callgrind slices agree across sizes.
    default_size = "1M" if quick else ("8M" if args.callgrind_only else "64M")
    size = gencorpus.parse_size(args.size or default_size)
    map_lines = args.map_lines or (50000 if quick else 1000000)
    pipe_size = gencorpus.parse_size(args.pipe_size or ("16M" if quick else "1G"))
    reps = args.reps or (2 if quick else 5)
    cg_slice = gencorpus.parse_size(args.callgrind_slice or ("256K" if quick else "4M"))
    only = set(args.only.split(",")) if args.only else None

    build_dir = os.path.abspath(args.build_dir or os.path.join(REPO, "build-bench"))
    work_dir = os.path.abspath(args.work_dir or os.path.join(build_dir, "bench"))
    corpus_dir = os.path.join(work_dir, "corpora", "%s-%d" % (
        "quick" if quick else "full", size))
    out_dir = os.path.join(work_dir, "out")
    os.makedirs(out_dir, exist_ok=True)

    tools = {name: shutil.which(name) for name in ("iconv", "uconv", "valgrind")}
    env = dict(os.environ, LC_ALL="C.UTF-8")

    results = {"date": datetime.datetime.now().isoformat(timespec="seconds"),
               "mode": "quick" if quick else "full", "reps": reps,
               "cases": [], "callgrind": [], "notes": []}
    notes = results["notes"]
    if args.runemap:
        runemap = os.path.abspath(args.runemap)
        if not os.access(runemap, os.X_OK):
            raise BenchError("not an executable: %s" % runemap)
        os.makedirs(build_dir, exist_ok=True)
    else:
        runemap = build(build_dir)
    setup_measure(build_dir, notes)

    log("corpora in %s" % corpus_dir)
    manifest = gencorpus.generate(corpus_dir, size, map_lines, log=log)
    results["corpora"] = manifest

    def corpus(name):
        return os.path.join(corpus_dir, name)

    def nbytes(path):
        return os.path.getsize(path)

    for name in ("iconv", "uconv"):
        if not tools[name]:
            notes.append("%s is not installed: its rows are skipped." % name)

    # -- output check on a slice of every corpus -------------------------------
    log("checking runemap's output on a slice of each corpus")
    slice_dir = os.path.join(work_dir, "slices", os.path.basename(corpus_dir))
    os.makedirs(slice_dir, exist_ok=True)
    cjk_map = read_single_map(corpus("cjk20k.map"))
    checks = [
        ("ascii", "ascii.txt", ["-8"], lambda b: expected_output(b.decode("utf-8"))),
        ("mixed", "mixed.txt", ["-8"], lambda b: expected_output(b.decode("utf-8"))),
        ("cjk", "cjk.txt", ["-8"], lambda b: expected_output(b.decode("utf-8"))),
        ("cjkmap", "cjk.txt", ["-8", "-f", corpus("cjk20k.map")],
         lambda b: expected_output(b.decode("utf-8"), cjk_map)),
        ("emoji", "emoji.txt", ["-8"], lambda b: expected_output(b.decode("utf-8"))),
        ("utf7", "mixed.utf7", ["-7"],
         lambda b: expected_output(b.decode("utf-7"), split_surrogates=True)),
        # utf8.map writes valid UTF-8 back byte for byte.
        ("utf8map", "mixed.txt", ["-8", "-f", os.path.join(REPO, "maps", "utf8.map")],
         lambda b: b),
    ]
    slices = {}
    for key, name, rargs, expect in checks:
        sl = os.path.join(slice_dir, name + ".slice")
        if name not in slices:
            slices[name] = head_slice(corpus(name), sl, max(cg_slice, min(size, 1 << 20)))
        with open(sl, "rb") as f:
            data = f.read()
        want = expect(data)
        got_path = os.path.join(out_dir, "check.%s.out" % key)
        m = run_measured([runemap] + rargs + [sl], got_path, env=env)
        if m.status != 0:
            raise BenchError("runemap %s failed on the %s slice: %s" % (
                " ".join(rargs), key, read_tail(got_path + ".err", 500)))
        with open(got_path, "rb") as f:
            got = f.read()
        if got != want:
            at = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]),
                      min(len(got), len(want)))
            raise BenchError(
                "runemap's output on the %s slice differs from the expected text at byte %d "
                "(got %r, want %r); see %s" % (key, at, got[at:at + 40], want[at:at + 40],
                                              got_path))
        os.remove(got_path)
    log("outputs match")

    # -- timed rows -------------------------------------------------------------
    rows = []

    def peer(name, argv_fn, goal=None, goal_text=None, label=None):
        tool = {"iconv": tools["iconv"], "uconv": tools["uconv"]}.get(name, shutil.which(name))
        p = {"name": name, "label": label or name, "goal": goal,
             "goal_text": goal_text or "(none)"}
        if tool:
            p["argv"] = argv_fn(tool)
        else:
            p["note"] = "%s not installed" % name
        return p

    def iconv8(path):
        return lambda t: [t, "-f", "UTF-8", "-t", "ISO-8859-1//TRANSLIT", path]

    def iconv7(path):
        return lambda t: [t, "-f", "UTF-7", "-t", "ISO-8859-1//TRANSLIT", path]

    def uconv8(path):
        return lambda t: [t, "-f", "utf-8", "-t", "iso-8859-1", "--callback",
                          "escape-unicode", path]

    def same_program(label, args, goal=None, goal_text=None):
        """runemap itself with other arguments, as the peer to compare with."""
        return {"name": re.sub(r"\W", "_", label), "label": label, "goal": goal,
                "goal_text": goal_text or "(none)", "argv": [runemap] + args}

    ic_label = "iconv UTF-8→Latin-1//TRANSLIT"
    uc_label = "uconv → Latin-1, escape-unicode"
    cases = []
    a, mx, cj, em, u7 = (corpus(n) for n in ("ascii.txt", "mixed.txt", "cjk.txt",
                                              "emoji.txt", "mixed.utf7"))
    ranges = corpus("cjk20k-ranges.map")
    if not os.path.exists(ranges):
        with open(ranges, "w") as f:  # one range line per ideograph, 20,000 of them
            for i in range(20000):
                f.write("D 0x%X 0x%X unsigned <%%X>\n" % (0x4E00 + i, 0x4E00 + i))
    cases.append(Case("ascii", "`-8`, English ASCII", a, ["-8", a], [
        peer("iconv", iconv8(a), None, None, ic_label),
        peer("cat", lambda t: [t, a], 0.8, "≥ 0.8×", "cat file > out")], nbytes(a)))
    cases.append(Case("mixed", "`-8`, mixed European", mx, ["-8", mx], [
        peer("iconv", iconv8(mx), None, None, ic_label),
        peer("uconv", uconv8(mx), None, None, uc_label)], nbytes(mx)))
    cases.append(Case("cjk", "`-8`, CJK, default `[U+%04X]`", cj, ["-8", cj], [
        peer("uconv", uconv8(cj), 13, "≥ 13×", uc_label),
        peer("iconv", iconv8(cj), None, None, ic_label)], nbytes(cj)))
    cases.append(Case("cjkmap", "`-8 -f` 20,000-mapping file, CJK", cj,
                      ["-8", "-f", corpus("cjk20k.map"), cj], [
                          peer("uconv", uconv8(cj), 12, "≥ 12×", uc_label)], nbytes(cj)))
    cases.append(Case("cjkrange", "`-8 -f` 20,000 range lines, CJK", cj,
                      ["-8", "-f", ranges, cj], [
                          same_program("runemap -8, default tables", ["-8", cj], 0.95,
                                       "≥ 0.95×")], nbytes(cj)))
    utf8_map = os.path.join(REPO, "maps", "utf8.map")
    cases.append(Case("utf8map", "`-8 -f utf8.map`, mixed European back to UTF-8", mx,
                      ["-8", "-f", utf8_map, mx], [
                          same_program("runemap -8, default tables", ["-8", mx], 0.8,
                                       "≥ 0.8×"),
                          peer("cat", lambda t: [t, mx], None, None, "cat file > out")],
                      nbytes(mx)))
    cases.append(Case("notes", "`-8 -w`, CJK, every character noted", cj, ["-8", "-w", cj], [
        same_program("runemap -8 without -w", ["-8", cj], 1 / 3, "≥ 0.33× (≤ 3× slower)")],
        nbytes(cj)))
    cases.append(Case("utf7", "`-7`, mixed European as UTF-7", u7, ["-7", u7], [
        peer("iconv", iconv7(u7), None, None, "iconv UTF-7→Latin-1//TRANSLIT")], nbytes(u7)))
    cases.append(Case("emoji", "`-8`, emoji-heavy", em, ["-8", em], [
        peer("iconv", iconv8(em), None, None, ic_label),
        peer("uconv", uconv8(em), None, None, uc_label)], nbytes(em)))

    lipsum_dir = args.lipsum_dir or os.path.join(os.path.dirname(REPO), "shared", "corpus",
                                                 "lipsum")
    lipsum_files = []
    if os.path.isdir(lipsum_dir):
        lipsum_files = sorted(os.path.join(lipsum_dir, n) for n in os.listdir(lipsum_dir)
                              if n.endswith("-Lipsum.utf8.txt"))
    if lipsum_files:
        lp = os.path.join(corpus_dir, "lipsum.txt")  # scratch only, never committed
        if not os.path.exists(lp) or nbytes(lp) < size:
            parts = []
            for path in lipsum_files:
                with open(path, "rb") as f:
                    parts.append(f.read().removeprefix(b"\xef\xbb\xbf"))
            blob = b"".join(parts)
            with open(lp, "wb") as f:
                written = 0
                while written < size:
                    f.write(blob)
                    written += len(blob)
        cases.append(Case("lipsum", "`-8`, multilingual lipsum (optional)", lp, ["-8", lp], [
            peer("iconv", iconv8(lp), 10, "≥ 10×", ic_label),
            peer("uconv", uconv8(lp), None, None, uc_label)], nbytes(lp)))
        lp7 = os.path.join(corpus_dir, "lipsum.utf7")
        if not os.path.exists(lp7) or os.path.getmtime(lp7) < os.path.getmtime(lp):
            with open(lp, "rb") as f, open(lp7, "wb") as g:
                g.write(f.read().decode("utf-8").encode("utf-7"))
        cases.append(Case("lipsum7", "`-7`, multilingual lipsum as UTF-7 (optional)", lp7,
                          ["-7", lp7], [peer("iconv", iconv7(lp7), 9, "≥ 9×",
                                             "iconv UTF-7→Latin-1//TRANSLIT")], nbytes(lp7)))
    else:
        notes.append("optional lipsum corpus not found (%s): row skipped." % lipsum_dir)

    if not args.callgrind_only:
        for case in cases:
            if only and case.key not in only:
                continue
            record = run_case(case, runemap, reps, out_dir, env, results)
            for p in case.peers:
                rows.append(ratio_row(case, record, p))

        # -- memory: a large input piped in --------------------------------------
        if not only or "memory" in only:
            # Whole copies of the mixed corpus, so that no tool sees a cut
            # sequence at the end.
            copies_large = max(1, round(pipe_size / nbytes(mx)))
            copies_small = max(1, copies_large // 64)
            mem = {}
            for label, copies in (("small", copies_small), ("large", copies_large)):
                n = copies * nbytes(mx)
                feeder = ["bash", "-c", 'for ((i = 0; i < $2; i++)); do cat "$1" || exit; done',
                          "feed", mx, str(copies)]
                case = Case("memory-%s" % label, "`-8`, %s piped in" % fmt_size(n), None,
                            ["-8"], [], n, feeder)
                if label == "large":
                    case.peers = [peer("iconv", lambda t: [t, "-f", "UTF-8", "-t",
                                                           "ISO-8859-1//TRANSLIT"],
                                       None, None, ic_label + " (same pipe)")]
                mem[label] = run_case(case, runemap, 1 if label == "large" else 2, out_dir,
                                      env, results)
                for name in mem[label]["commands"]:
                    p = os.path.join(out_dir, "%s.%s.out" % (case.key, name))
                    if os.path.exists(p) and not args.keep_outputs:
                        os.remove(p)
            rm_l = mem["large"]["commands"]["runemap"]
            rm_s = mem["small"]["commands"]["runemap"]
            ic = mem["large"]["commands"].get("iconv")
            if rm_l["maxrss_kb"] is None or rm_s["maxrss_kb"] is None:
                met = "n/a"
            else:
                flat = rm_l["maxrss_kb"] <= rm_s["maxrss_kb"] * 1.25 + 256
                small_enough = rm_l["maxrss_kb"] * 1024 <= MEMORY_GOAL_BYTES
                met = "yes" if small_enough and flat else "**no**"
            row = {"work": "`-8`, mixed text piped in: peak memory",
                   "input": fmt_size(copies_large * nbytes(mx)),
                   "runemap": fmt_rate(copies_large * nbytes(mx), rm_l.get("best_s")),
                   "peer": ic_label + ", same pipe", "peer_rate": "–", "ratio": "–",
                   "goal": "RSS ≤ 5 MB, flat",
                   "met": met,
                   "rss_runemap": "%s (%s with %s in)" % (
                       fmt_mb(rm_l["maxrss_kb"]), fmt_mb(rm_s["maxrss_kb"]),
                       fmt_size(copies_small * nbytes(mx))),
                   "rss_peer": "–"}
            if not tools["iconv"]:
                row["peer_rate"] = "skipped: iconv not installed"
            elif ic and "best_s" in ic:
                row["peer_rate"] = fmt_rate(copies_large * nbytes(mx), ic["best_s"])
                row["ratio"] = "%.2f×" % (ic["best_s"] / rm_l["best_s"])
                row["rss_peer"] = fmt_mb(ic["maxrss_kb"])
            elif ic:
                row["peer_rate"] = "failed (%s)" % (ic.get("failed") or "no run").split(":")[0]
            rows.append(row)

        # -- map loading ---------------------------------------------------------
        if not only or "mapload" in only:
            big = corpus("big.map")
            one = corpus("oneline.txt")
            case = Case("mapload", "load a %s-line map file, one-line input" % (
                "{:,}".format(map_lines)), None, ["-8", "-f", big, one], [
                    peer("sort", lambda t: [t, "-n", big], 1, "faster (> 1×)", "sort -n map > out")],
                nbytes(big))
            record = run_case(case, runemap, reps, out_dir, env, results)
            row = ratio_row(case, record, case.peers[0])
            rm = record["commands"]["runemap"]
            row["runemap"] = "%.3f s" % rm["best_s"]
            pe = record["commands"].get("sort", {})
            if "best_s" in pe:
                row["peer_rate"] = "%.3f s" % pe["best_s"]
                ratio = pe["best_s"] / rm["best_s"]
                row["met"] = "yes" if ratio > 1 else "**no**"
            rows.append(row)

    # -- callgrind --------------------------------------------------------------
    cg_rows = []
    if args.no_callgrind:
        notes.append("callgrind counts not taken (--no-callgrind).")
    elif not tools["valgrind"]:
        notes.append("valgrind is not installed: callgrind counts skipped.")
    else:
        empty = os.path.join(slice_dir, "empty")
        open(empty, "wb").close()
        cg_dir = os.path.join(work_dir, "callgrind")
        os.makedirs(cg_dir, exist_ok=True)
        # Every code point once (all planes, the generous forms of the UTF-8
        # decoder, newlines aside) and one character on every page: what
        # making entries costs.
        every_code = corpus("every_code_point.txt")
        every_page = corpus("every_page.txt")
        if not os.path.exists(every_code) or not os.path.exists(every_page):
            def utf8(c):
                return chr(c).encode("utf-8", "surrogatepass")
            with open(every_code, "wb") as f:
                f.write(b"".join(utf8(c) for c in range(0x110000) if c != 0x0A))
            with open(every_page, "wb") as f:
                f.write(b"".join(utf8(page * 256 + 0x41) for page in range(0x1100)))
        cg_cases = [("ascii", "ascii.txt", ["-8"]),
                    ("mixed", "mixed.txt", ["-8"]),
                    ("cjk", "cjk.txt", ["-8"]),
                    ("cjkmap", "cjk.txt", ["-8", "-f", corpus("cjk20k.map")]),
                    ("cjkrange", "cjk.txt", ["-8", "-f", ranges]),
                    ("emoji", "emoji.txt", ["-8"]),
                    ("utf7", "mixed.utf7", ["-7"]),
                    ("notes", "cjk.txt", ["-8", "-w"]),
                    ("utf8map", "mixed.txt", ["-8", "-f", os.path.join(REPO, "maps", "utf8.map")]),
                    ("allcodes", "every_code_point.txt", ["-8"]),
                    ("allpages", "every_page.txt", ["-8"])]
        if lipsum_files:
            cg_cases += [("lipsum", "lipsum.txt", ["-8"]), ("lipsum7", "lipsum.utf7", ["-7"])]
        for key, name, rargs in cg_cases:
            sl = os.path.join(slice_dir, "%s.cg%d" % (name, cg_slice))
            n = head_slice(corpus(name), sl, cg_slice)
            log("callgrind: %s (%s)" % (key, fmt_size(n)))
            base, _ = callgrind_ir(tools["valgrind"], [runemap] + rargs, cg_dir,
                                   key + ".empty", empty)
            total, cg_file = callgrind_ir(tools["valgrind"], [runemap] + rargs, cg_dir, key, sl)
            cg_rows.append({"key": key, "command": "runemap " + " ".join(
                a if not a.startswith("/") else os.path.basename(a) for a in rargs),
                "bytes": n, "ir": total, "ir_startup": base,
                "ir_per_byte": (total - base) / n, "file": cg_file})
        results["callgrind"] = cg_rows

    # -- report -----------------------------------------------------------------
    machine = machine_description(build_dir, tools)
    results["machine"] = machine
    lines = []
    add = lines.append
    add("### runemap benchmark (%s mode, %s)" % (results["mode"], results["date"][:10]))
    add("")
    add("Machine: %s, %s cores, %s; %s; %s%s. runemap %s." % (
        machine["cpu"], machine["cores"], machine["memory"], machine["os"],
        machine["compiler"], " (%s)" % machine["flags"] if machine["flags"] else "",
        machine["revision"]))
    if machine["peers"]:
        add("Peers: %s; `cat`, `sort` from the system." % "; ".join(machine["peers"]))
    add("")
    sizes = manifest["sizes"]
    if not args.callgrind_only:
        add("Timings: wall clock of the whole process (start-up included), best of %d runs, "
            "input from a file and output to a file (the memory row: from a pipe), "
            "LC_ALL=C.UTF-8. Taken on a shared 2-core machine with other builds and "
            "fuzzers running, so expect noise of ±20%% and more. MB = 10^6 bytes; "
            "ratio = peer time / runemap time; RSS = peak resident set size (getrusage)." % reps)
        if quick:
            add("")
            add("**Quick mode: %s corpora, start-up dominates; these figures say nothing "
                "about speed.**" % fmt_size(size))
        add("")
        add("| work | input | runemap | compared with | peer | ratio | goal | met | "
            "RSS runemap | RSS peer |")
        add("|---|---:|---:|---|---:|---:|---|---|---:|---:|")
        for r in rows:
            add("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                r["work"], r["input"], r["runemap"], r["peer"], r["peer_rate"], r["ratio"],
                r["goal"], r["met"], r["rss_runemap"], r["rss_peer"]))
        add("")
        add("Corpora (generated, seed %d): %s." % (
            manifest["params"]["seed"], ", ".join("%s %s" % (n, fmt_size(s))
                                                  for n, s in sizes.items())))
    before = {}
    if args.compare:
        try:
            with open(args.compare) as f:
                before = {c["key"]: c for c in json.load(f).get("callgrind", [])}
        except (OSError, ValueError) as e:
            notes.append("--compare %s unreadable: %s" % (args.compare, e))
    if cg_rows:
        if lines[-1]:
            add("")
        add("Instructions (callgrind Ir) per input byte, on the first %s of each corpus; "
            "start-up (the same command on empty input) subtracted:" % fmt_size(cg_slice))
        add("")
        head = "| corpus | command | slice | Ir total | Ir start-up | Ir / byte |"
        rule = "|---|---|---:|---:|---:|---:|"
        if before:
            head += " before | change |"
            rule += "---:|---:|"
        add(head)
        add(rule)
        for c in cg_rows:
            line = "| %s | `%s` | %s | %s | %s | %.2f |" % (
                c["key"], c["command"], "{:,}".format(c["bytes"]), "{:,}".format(c["ir"]),
                "{:,}".format(c["ir_startup"]), c["ir_per_byte"])
            if before:
                b = before.get(c["key"])
                if b and b.get("bytes") == c["bytes"] and b.get("ir_per_byte"):
                    line += " %.2f | %+.1f %% |" % (
                        b["ir_per_byte"], 100.0 * (c["ir_per_byte"] / b["ir_per_byte"] - 1))
                else:
                    line += " – | (other slice) |"
            add(line)
    if notes:
        add("")
        for n in notes:
            add("Note: " + n)
    report = "\n".join(lines) + "\n"
    sys.stdout.write(report)
    with open(os.path.join(work_dir, "results.md"), "w") as f:
        f.write(report)
    with open(os.path.join(work_dir, "results.json"), "w") as f:
        json.dump(results, f, indent=1, default=str)
    if args.output:
        with open(args.output, "w") as f:
            f.write(report)
    log("report also in %s (and results.json)" % os.path.join(work_dir, "results.md"))

    if not args.keep_outputs:
        for n in os.listdir(out_dir):
            if n.endswith((".out", ".err", ".measure")):
                os.remove(os.path.join(out_dir, n))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except BenchError as e:
        log("ERROR: %s" % e)
        sys.exit(1)
