#!/usr/bin/env bash
# The pipelined experiment against runemap itself: the multilingual lipsum
# text (and CJK from the benchmark corpora, if generated) repeated to
# 64 MB, converted from a file to a file, best of 5, once with the other
# core idle and once with it kept busy. See bench/README.md.
#   bench/pipelined.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DRUNEMAP_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target runemap runemap_pipelined >/dev/null
work=$(mktemp -d)
trap 'kill $busy 2>/dev/null || true; rm -rf "$work"' EXIT
busy=
python3 - "$work" <<'PY'
import glob, os, sys
work = sys.argv[1]
parts = [open(p, "rb").read().removeprefix(b"\xef\xbb\xbf")
         for p in sorted(glob.glob("../shared/corpus/lipsum/*-Lipsum.utf8.txt"))]
sources = {"lipsum": b"".join(parts)}
cjk = sorted(glob.glob("build-bench/bench/corpora/*/cjk.txt"))
if cjk:
    sources["cjk"] = open(cjk[-1], "rb").read()
for name, blob in sources.items():
    if not blob:
        continue
    with open(os.path.join(work, name + ".txt"), "wb") as f:
        for _ in range(64_000_000 // len(blob) + 1):
            f.write(blob)
PY
best() {  # best wall time of 5 runs of: $@ (stdin from $in, stdout to a file)
  python3 - "$@" <<'PY'
import subprocess, sys, time
argv, src = sys.argv[1:-1], sys.argv[-1]
times = []
for _ in range(5):
    with open(src, "rb") as i, open(src + ".out", "wb") as o:
        t = time.perf_counter()
        subprocess.run(argv, stdin=i, stdout=o, check=True)
        times.append(time.perf_counter() - t)
print("%.3f" % min(times))
PY
}
printf '| input | other core | runemap | pipelined | gain |\n|---|---|---:|---:|---:|\n'
for state in idle busy; do
  if [ "$state" = busy ]; then
    (while :; do :; done) &
    busy=$!
  fi
  for input in "$work"/*.txt; do
    size=$(stat -c %s "$input")
    a=$(best "$build/bin/runemap" -8 "$input")
    b=$(best "$build/bin/runemap_pipelined" -8 "$input")
    python3 -c "import sys; s,a,b=float(sys.argv[1]),float(sys.argv[2]),float(sys.argv[3]); print('| %s (%.0f MB) | %s | %.0f MB/s | %.0f MB/s | %.2fx |' % (sys.argv[4], s/1e6, sys.argv[5], s/a/1e6, s/b/1e6, a/b))" \
      "$size" "$a" "$b" "$(basename "$input" .txt)" "$state"
  done
  [ -n "$busy" ] && { kill "$busy"; busy=; }
done
