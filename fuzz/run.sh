#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ and runs each for SECONDS
# (default 60), two at a time, from a copy of the committed seed corpus.
# A crash, leak or time-out fails the run and keeps the input in
# build-fuzz/crashes/TARGET/; add it to fuzz/regressions/TARGET/ once fixed.
#   fuzz/run.sh [SECONDS] [TARGET…]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$root/build-fuzz"
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(zip_ooxml xml exiftool_output xmp pdf cli pictures open_packages sound film)

for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "fuzz/run.sh: $tool ausente (scripts/setup.sh o instala)" >&2; exit 2; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset fuzz >/dev/null)
fi
if ! cmake --build "$build" --parallel 2 --target "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log" >&2
  echo "fuzz/run.sh: a compilação com clang falhou (build-fuzz/build.log)" >&2
  exit 1
fi

max_len() {
  case "$1" in
    zip_ooxml | pdf | open_packages | sound | film) echo 65536 ;;
    *) echo 16384 ;;
  esac
}

run_one() {
  local name="$1" corpus="$build/corpus/$1" crashes="$build/crashes/$1" log="$build/logs/$1.log"
  mkdir -p "$corpus" "$crashes" "$build/logs"
  cp -n "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  local status=0
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    TMPDIR="$build/tmp" "$build/fuzz/fuzz_$name" "$corpus" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2560 -max_len="$(max_len "$name")" -artifact_prefix="$crashes/" -print_final_stats=1 \
    >"$log" 2>&1 || status=$?
  local runs cov
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  cov="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)"
  if [ "$status" -ne 0 ]; then
    echo "$name: FALHOU (status $status) depois de ${runs:-?} execuções; veja $log e $crashes"
    return 1
  fi
  echo "$name: ${runs:-?} execuções em ${seconds} s, $cov, corpus $(ls "$corpus" | wc -l) entradas"
}
export -f run_one max_len
export build root seconds
mkdir -p "$build/tmp"

printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_one {}'
