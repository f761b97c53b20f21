#!/usr/bin/env bash
# The core, the adapters and the command line built with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (the desktop left out: Qt is not
# instrumented), then their unit and end-to-end tests, which must pass with no
# report. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-asan"
if [ ! -f "$build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset asan >&2)
fi
cmake --build "$build" --parallel "$(nproc)" >&2
cd "$build"
# Any report ends the process with an error, so the test that ran it fails.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@"
