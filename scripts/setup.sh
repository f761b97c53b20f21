#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs what is missing, links the
# system ExifTool into the development folder and builds into build/.
#   scripts/setup.sh run    what building and running the program needs
#   scripts/setup.sh test   and what the test suite needs; tests are built
#   scripts/setup.sh full   and the sanitizer, fuzzing and Windows tools
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-run}"

run_packages=(
  build-essential cmake ninja-build pkg-config
  libpcre2-dev nlohmann-json3-dev libssl-dev zlib1g-dev libzip-dev
  libexpat1-dev libqpdf-dev libicu-dev libtag1-dev
  libimage-exiftool-perl libarchive-zip-perl
  qt6-base-dev qt6-declarative-dev qt6-svg-dev libgl-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qt6-translations-l10n
)
# Fixtures (qpdf, libjpeg, zip, ffmpeg for films and sound, lame, heif-enc), decoded pixels
# and sound compared (imagemagick, ffmpeg), the
# hostile inputs' timing (time), the
# desktop under a real X server (xvfb) and the package's checks.
test_packages=(
  libgtest-dev libgmock-dev libjpeg-dev qpdf time imagemagick
  xvfb xauth x11-apps
  unzip zip ffmpeg lame libheif-examples
  desktop-file-utils appstream lintian librsvg2-bin dpkg-dev man-db zsh
)
# The sanitizer build and the fuzzers (clang, libFuzzer), the style check
# (clang-format), and the Windows primitives built with MinGW-w64 and run
# under Wine.
full_packages=(
  clang libclang-rt-14-dev clang-format
  g++-mingw-w64-x86-64 wine64
)

packages=("${run_packages[@]}")
case "$mode" in
  run) ;;
  test) packages+=("${test_packages[@]}") ;;
  full) packages+=("${test_packages[@]}" "${full_packages[@]}") ;;
  *) echo "uso: scripts/setup.sh [run|test|full]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Instalando pacotes ausentes: ${missing[*]}" >&2
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The locator looks for ExifTool in vendor/exiftool_complete below the
# development root; point it at Debian's copy instead of shipping one.
vendor="$root/vendor/exiftool_complete"
mkdir -p "$vendor"
if [ ! -e "$vendor/exiftool" ]; then
  ln -sf "$(command -v exiftool || echo /usr/bin/exiftool)" "$vendor/exiftool"
fi

# The Geist fonts come from their npm package (SIL Open Font License); without
# them the desktop keeps the platform's font, so a failure here is not fatal.
fonts="$root/skarvelin/resources/fonts"
if ! ls "$fonts"/Geist-*.ttf >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  tmp="$(mktemp -d)"
  if (cd "$tmp" && npm pack --silent geist@1.7.2 >/dev/null 2>&1 && tar -xzf geist-*.tgz); then
    mkdir -p "$fonts"
    cp "$tmp"/package/dist/fonts/geist-sans/Geist-*.ttf "$tmp"/package/dist/fonts/geist-mono/GeistMono-*.ttf "$fonts"/ 2>/dev/null || true
  fi
  rm -rf "$tmp"
fi

# The program alone for run.sh; the tests once asked for, kept from then on.
options=()
if [ "$mode" != run ]; then
  options=(-DSKARVELIN_TESTS=ON)
elif [ ! -f "$root/build/CMakeCache.txt" ]; then
  options=(-DSKARVELIN_TESTS=OFF)
fi
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset default "${options[@]}" >&2)
elif [ "${#options[@]}" -gt 0 ]; then
  cmake -S "$root" -B "$root/build" "${options[@]}" >&2
fi
cmake --build "$root/build" --parallel "$(nproc)" >&2
