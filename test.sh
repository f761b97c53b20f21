#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh"
cd "$root/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
# Everything that reaches ExifTool once more with one ExifTool child per
# operation, the reference the long-lived sessions must match.
if [ "$#" -eq 0 ]; then
  echo "Testes com o ExifTool em modo de uma execução por operação:" >&2
  SKARVELIN_EXIFTOOL_SESSION=0 ctest --output-on-failure --timeout 600 -j "$(nproc)" -L exiftool
fi
