#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the whole test suite;
# with no arguments also the sanitizer build and a short run of every fuzzer.
# Arguments go to ctest and run only the normal build's tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh"
cd "$root/build"
ctest --output-on-failure --timeout 1800 -j "$(nproc)" "$@"
if [ "$#" -eq 0 ]; then
  # Everything that reaches ExifTool once more with one ExifTool child per
  # operation, the reference the long-lived sessions must match.
  echo "Testes com o ExifTool em modo de uma execução por operação:" >&2
  SKARVELIN_EXIFTOOL_SESSION=0 ctest --output-on-failure --timeout 600 -j "$(nproc)" -L exiftool
  echo "Núcleo, adaptadores e linha de comando com AddressSanitizer e UndefinedBehaviorSanitizer:" >&2
  "$root/scripts/sanitize.sh"
  echo "Fuzzers, 20 s cada (fuzz/run.sh SEGUNDOS para mais):" >&2
  "$root/fuzz/run.sh" 20
fi
