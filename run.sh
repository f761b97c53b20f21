#!/usr/bin/env bash
# Installs what building and running need, builds into build/ and runs
# Skarvelin with the given arguments (none: the desktop window).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" run
exec "$root/build/skarvelin" "$@"
