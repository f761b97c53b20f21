#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the test suite.
#   ./test.sh [CTEST ARGS…]   the normal suite (arguments go to ctest)
#   ./test.sh --full          also every ExifTool test with one ExifTool per
#                             operation, the Windows layer, the sanitizer build
#                             and a short run of every fuzzer (what CI runs)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
full=0
if [ "${1:-}" = "--full" ]; then
  full=1
  shift
fi
"$root/scripts/setup.sh" "$([ "$full" = 1 ] && echo full || echo test)"
cd "$root/build"
if [ "$full" = 0 ]; then
  # Tests labelled "full" need the tools only the full set-up installs.
  ctest --output-on-failure --timeout 1800 -j "$(nproc)" -LE full "$@"
  exit 0
fi
ctest --output-on-failure --timeout 1800 -j "$(nproc)" "$@"
# Everything that reaches ExifTool once more with one ExifTool child per
# operation, the reference the long-lived sessions must match.
echo "Testes com o ExifTool em modo de uma execução por operação:" >&2
SKARVELIN_EXIFTOOL_SESSION=0 ctest --output-on-failure --timeout 600 -j "$(nproc)" -L exiftool
echo "Núcleo, adaptadores e linha de comando com AddressSanitizer e UndefinedBehaviorSanitizer:" >&2
"$root/scripts/sanitize.sh"
echo "Fuzzers, 20 s cada (fuzz/run.sh SEGUNDOS para mais):" >&2
"$root/fuzz/run.sh" 20
