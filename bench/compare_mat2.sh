#!/usr/bin/env bash
# Skarvelin beside mat2 (the cleaner most Linux users would pick) and a bare
# ExifTool, on files generated here. Run after ./test.sh:
#   bench/compare_mat2.sh            (BENCH_RUNS=N for another number of runs)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
missing=()
for p in mat2 python3; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
if [ ! -x "$root/build/bench/make_fixtures" ]; then
  cmake --build "$root/build" --target make_fixtures skarvelin >&2
fi
exec python3 "$root/bench/compare_mat2.py"
