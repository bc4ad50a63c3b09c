#!/usr/bin/env bash
# Builds the fuzz targets and fuzzes each one from its seed corpus.
#
#   fuzz/run.sh [-t SECONDS] [-r RUNS] [-B BUILD_DIR] [TARGET...]
#
#   -t SECONDS  time per target (default 30); 0: no time limit
#   -r RUNS     stop a target after this many executions (default: none)
#   -B DIR      build directory (default build-fuzz in the source tree)
#   TARGET      any of: utf8_decoder_fuzz utf7_decoder_fuzz mixed_decoder_fuzz
#               map_loader_fuzz template_fuzz runeform_fuzz (default: all six
#               in turn)
#
# Each target runs as one process (no -jobs/-workers: one core). Inputs that
# add coverage go to DIR/fuzz-corpus/TARGET, which is kept between runs;
# fuzz/corpus/TARGET (the seeds and the regression cases) is only read.
# A finding (crash, failed check, sanitizer report, leak, timeout, memory
# over the limit) is saved in DIR/fuzz-findings/TARGET (emptied when the
# target starts; the log is DIR/fuzz-logs/TARGET.log) and makes the script
# exit 1 after all targets have run. One summary line per target:
#   TARGET executions=N seconds=S exec/s=E peak_rss_mb=M findings=F
set -uo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
seconds=30
runs=-1
build_dir="$source_dir/build-fuzz"
while getopts "t:r:B:" option; do
  case "$option" in
    t) seconds="$OPTARG" ;;
    r) runs="$OPTARG" ;;
    B) build_dir="$OPTARG" ;;
    *) sed -n '2,20p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(utf8_decoder_fuzz utf7_decoder_fuzz mixed_decoder_fuzz template_fuzz runeform_fuzz
           map_loader_fuzz)

mkdir -p "$build_dir/fuzz-logs"
build_log="$build_dir/fuzz-logs/build.log"
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ \
  -DRUNEMAP_FUZZ=ON -DRUNEMAP_BUILD_TESTS=OFF >"$build_log" 2>&1 &&
  cmake --build "$build_dir" -j2 --target "${targets[@]}" >>"$build_log" 2>&1 ||
  { tail -n 30 "$build_log" >&2; exit 2; }

# Per target: the longest input.
max_len() {
  case "$1" in
    map_loader_fuzz) echo 4096 ;;
    template_fuzz | runeform_fuzz) echo 512 ;;
    *) echo 2048 ;;
  esac
}

failed=0
for target in "${targets[@]}"; do
  corpus="$build_dir/fuzz-corpus/$target"
  findings="$build_dir/fuzz-findings/$target"
  log="$build_dir/fuzz-logs/$target.log"
  rm -rf "$findings"  # the findings of this run only
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  args=(-max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048
        -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$findings/"
        -max_total_time="$seconds" -runs="$runs")
  dict="$source_dir/fuzz/dict/$target.dict"
  [ -f "$dict" ] && args+=(-dict="$dict")
  start=$(date +%s)
  # A small quarantine, given back to the system, keeps the peak memory
  # of millions of inputs near that of one.
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:quarantine_size_mb=32:allocator_release_to_os_interval_ms=500" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build_dir/bin/$target" "${args[@]}" "$corpus" "$source_dir/fuzz/corpus/$target" \
    >"$log" 2>&1
  status=$?
  elapsed=$(( $(date +%s) - start ))
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)
  count=$(find "$findings" -type f | wc -l)
  if [ "$status" -ne 0 ] && [ "$count" -eq 0 ]; then count=1; fi
  echo "$target executions=${executions:-?} seconds=$elapsed" \
       "exec/s=$(( ${executions:-0} / (elapsed > 0 ? elapsed : 1) ))" \
       "peak_rss_mb=${rss:-?} findings=$count"
  if [ "$count" -ne 0 ]; then
    failed=1
    echo "  log: $log" >&2
    grep -E 'ERROR|SUMMARY|^[^ ]*fuzz[^ ]*\.(cc|h):|decoder call|expected|reference' "$log" \
      | head -n 20 >&2
  fi
done
exit $failed
