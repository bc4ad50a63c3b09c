#!/usr/bin/env python3
"""Figures for the Python module (not a test: it prints, never fails on a
figure).

  1. one call on the mixed corpus (40 MiB of generated European prose with
     emoji and CJK words) with ascii.map: Converter.convert() on the file's
     bytes (reading the file and writing the output included) and
     Converter.convert_file(), beside `runemap -8 -f ascii.map` on the file;
  2. 1,000,000 short strings (10-30 characters, mixed scripts): unidecode one
     by one, Converter.convert one by one, and Converter.convert_batch, with
     the markers each leaves for what it cannot spell;
  3. examples/dask_convert.py on 2 workers beside the program on the corpus
     (the output checked identical).

Run with Debian's python3 (unidecode, dask and distributed from its
packages), the library and program of a build:

  RUNEMAP_LIBRARY=build/lib/librunemap.so.1 /usr/bin/python3 bench/python_bench.py \\
      --runemap build/bin/runemap [--size 40M] [--strings 1000000] [--skip-dask]

The corpus is generated into --work-dir (default build-bench/python/), and
made again only when missing or of another size.
"""

import argparse
import os
import random
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(1, os.path.join(REPO, "python"))

import gencorpus  # noqa: E402
import runemap  # noqa: E402


def best(fn, reps):
    times = []
    for _ in range(reps):
        t = time.perf_counter()
        result = fn()
        times.append(time.perf_counter() - t)
    return min(times), result


def mixed_corpus(work, size):
    path = os.path.join(work, "mixed-%d.txt" % size)
    if not os.path.exists(path):
        os.makedirs(work, exist_ok=True)
        rng = random.Random("%d/mixed" % gencorpus.DEFAULT_SEED)
        with open(path + ".part", "wb") as f:
            gencorpus.write_prose(f, rng, size, gencorpus.mixed_sentence_factory())
        os.replace(path + ".part", path)
    return path


def short_strings(count, seed=5):
    rng = random.Random(seed)
    scripts = [
        [chr(c) for c in range(0x61, 0x7B)] * 3 + list("áéíóúàèçñöüßøåæœłšžčřěő"),
        [chr(c) for c in range(0x430, 0x450)] + list("ЖШЩЮЯіїєґў"),
        [chr(c) for c in range(0x3B1, 0x3CA)] + list("άέήίόύώ"),
        list("“”‘’–—…€£©®™°±×÷½¼→≠≤≥•"),
        [chr(c) for c in range(0x4E00, 0x4E80)],
        ["\U0001F600", "\U0001F44D", "\u2764", "\U0001F389"],
    ]
    weights = [50, 20, 12, 10, 5, 3]
    out = []
    for _ in range(count):
        n = rng.randint(10, 30)
        chars = []
        while len(chars) < n:
            script = rng.choices(scripts, weights)[0]
            chars.extend(rng.choices(script, k=rng.randint(1, 6)))
            chars.append(" ")
        out.append("".join(chars[:n]))
    return out


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runemap", default=os.environ.get("RUNEMAP_BIN", "runemap"))
    ap.add_argument("--work-dir", default=os.path.join(REPO, "build-bench", "python"))
    ap.add_argument("--size", default="40M")
    ap.add_argument("--strings", type=int, default=1000000)
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--skip-dask", action="store_true")
    args = ap.parse_args(argv)
    size = gencorpus.parse_size(args.size)
    corpus = mixed_corpus(args.work_dir, size)
    out_program = os.path.join(args.work_dir, "out-program.txt")
    out_python = os.path.join(args.work_dir, "out-python.txt")
    print("library %s (%s), Python %s" % (runemap.library_version(), runemap._c._name,
                                          sys.version.split()[0]))

    # 1. one call on the corpus
    def program():
        with open(out_program, "wb") as out:
            subprocess.run([args.runemap, "-8", "-f", "ascii.map", corpus], stdout=out, check=True)

    def python_call():
        conv = runemap.Converter(["ascii.map"])
        with open(corpus, "rb") as f:
            data = f.read()
        with open(out_python, "wb") as out:
            out.write(conv.convert(data))

    def python_file():
        runemap.Converter(["ascii.map"]).convert_file(corpus, out_python)

    # Interleaved, best of each: the machine's load moves all alike.
    t_program = t_python = t_file = float("inf")
    same = True
    for _ in range(args.reps):
        t_program = min(t_program, best(program, 1)[0])
        t_python = min(t_python, best(python_call, 1)[0])
        same = same and open(out_program, "rb").read() == open(out_python, "rb").read()
        t_file = min(t_file, best(python_file, 1)[0])
        same = same and open(out_program, "rb").read() == open(out_python, "rb").read()
    mb = os.path.getsize(corpus) / 1e6
    print("\n| one call, %.1f MB mixed corpus, ascii.map | seconds | MB/s | ratio to program |" % mb)
    print("|---|---:|---:|---:|")
    print("| runemap -8 -f ascii.map | %.3f | %.0f | 1.00 |" % (t_program, mb / t_program))
    print("| Converter.convert (map load, read, convert, write) | %.3f | %.0f | %.2f |"
          % (t_python, mb / t_python, t_python / t_program))
    print("| Converter.convert_file (map load, file to file, streamed) | %.3f | %.0f | %.2f |"
          % (t_file, mb / t_file, t_file / t_program))
    print("output identical: %s" % same)

    # 2. short strings
    strings = short_strings(args.strings)
    conv = runemap.Converter(["ascii.map"])
    rows = []
    try:
        from unidecode import unidecode
        t_uni, uni = best(lambda: [unidecode(s) for s in strings], 1)
        dropped = sum(1 for s in strings for c in s if c != " " and unidecode(c) == "")
        rows.append(("unidecode, one by one", t_uni,
                     "%d `[?]`, %d characters dropped" % (sum(u.count("[?]") for u in uni), dropped)))
    except ImportError:
        t_uni = None
        print("unidecode is not installed (python3-unidecode): no peer row")
    convert = conv.convert
    t_one, one = best(lambda: [convert(s) for s in strings], 1)
    rows.append(("runemap Converter.convert, one by one", t_one,
                 "%d `[U+XXXX]`" % sum(o.count(b"[U+") for o in one)))
    t_batch, batch = best(lambda: conv.convert_batch(strings), args.reps)
    rows.append(("runemap Converter.convert_batch", t_batch,
                 "%d `[U+XXXX]`" % sum(o.count(b"[U+") for o in batch)))
    print("\n| %d strings of 10-30 characters | seconds | us/string | unidecode / this | markers |"
          % len(strings))
    print("|---|---:|---:|---:|---|")
    for name, t, markers in rows:
        ratio = "%.1f" % (t_uni / t) if t_uni else "-"
        print("| %s | %.3f | %.2f | %s | %s |" % (name, t, t / len(strings) * 1e6, ratio, markers))
    print("batch identical to one by one: %s" % (batch == one))

    # 3. the Dask example
    if not args.skip_dask:
        out_dask = os.path.join(args.work_dir, "out-dask.txt")
        t_dask, _ = best(lambda: subprocess.run(
            [sys.executable, os.path.join(REPO, "examples", "dask_convert.py"), "--workers", "2",
             "-f", "ascii.map", "-o", out_dask, corpus], check=True,
            env=dict(os.environ, PYTHONPATH=os.path.join(REPO, "python"))), 1)
        same = open(out_program, "rb").read() == open(out_dask, "rb").read()
        print("\n| %.1f MB mixed corpus, ascii.map | seconds |" % mb)
        print("|---|---:|")
        print("| runemap -8 -f ascii.map | %.3f |" % t_program)
        print("| examples/dask_convert.py, 2 worker processes (cluster start included) | %.3f |"
              % t_dask)
        print("output identical: %s" % same)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
