#!/usr/bin/env bash
# Builds the Windows primitives with their check program through MinGW-w64
# and runs it under Wine, in a Wine prefix of its own that is removed after.
#   tests/windows/run.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir="$1"
build_dir="$2"
cxx="$(command -v x86_64-w64-mingw32-g++-posix || true)"
wine="$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || true)"
if [ -z "$cxx" ] || [ -z "$wine" ]; then
  echo "MinGW-w64 ou Wine ausente: rode ./test.sh --full" >&2
  exit 1
fi
out="$build_dir/windows"
mkdir -p "$out"
# Static, so Wine needs none of MinGW's DLLs.
"$cxx" -std=c++20 -O1 -Wall -Wextra -Werror -static -o "$out/os_windows_check.exe" \
  -I "$source_dir/skarvelin" -I "$source_dir" \
  "$source_dir/tests/windows/os_windows_check.cpp" \
  "$source_dir/skarvelin/infra/platform/os_windows.cpp" \
  "$source_dir/skarvelin/infra/platform/platform.cpp" \
  -lshell32
prefix="$(mktemp -d)"
trap 'WINEPREFIX="$prefix" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all
"$wine" "$out/os_windows_check.exe"
