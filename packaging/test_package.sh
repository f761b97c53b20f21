#!/usr/bin/env bash
# The installed program as a user gets it: validators for the desktop data,
# an install to a prefix that is then moved (nothing of the checkout or the
# build may be needed), and the Debian package built, checked by lintian,
# extracted and run (command line and the desktop on a file argument).
#   packaging/test_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
app_id=io.github.skarvelin.Skarvelin
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
unset XDG_DATA_HOME
mkdir -p "$HOME"

fail() { echo "FALHOU: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "validadores"
desktop-file-validate "$src/packaging/linux/$app_id.desktop"
appstreamcli validate --no-net "$src/packaging/linux/$app_id.metainfo.xml"
bash -n "$src/packaging/linux/completions/skarvelin.bash"
if command -v zsh >/dev/null; then zsh -n "$src/packaging/linux/completions/_skarvelin"; fi

"$build/bench/make_fixtures" "$work/fixtures" >/dev/null
fixtures="$work/fixtures/single"

# Runs an installed program on the fixtures: version, analysis, cleaning.
check_program() {
  local program="$1" out="$work/out-$2"
  mkdir -p "$out"
  local version
  version="$("$program" --version)"
  [ "$version" = "skarvelin $(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$src/packaging/linux/$app_id.metainfo.xml" | head -1)" ] ||
    fail "versão '$version' difere da versão do AppStream"
  "$program" analyze "$fixtures/foto.jpg" | grep -q "Ana Souza" || fail "$2: analyze não mostrou o autor"
  "$program" clean "$fixtures/carta.docx" -o "$out/carta.docx" | grep -q "Limpeza concluída" || fail "$2: clean"
  "$program" clean "$fixtures/documento.pdf" -o "$out/documento.pdf" >/dev/null || fail "$2: clean do PDF"
  if "$program" analyze "$out/carta.docx" | grep -q "Ana Souza"; then fail "$2: o autor ficou na cópia"; fi
}

# Starts the installed desktop offscreen on a file, as a file manager does,
# and waits for the analysis of that file to reach the log.
check_desktop() {
  local program="$1" log="$HOME/.local/share/Skarvelin/logs/skarvelin.log"
  rm -f "$log"
  QT_QPA_PLATFORM=offscreen "$program" "$fixtures/foto.jpg" >"$work/desktop.out" 2>&1 &
  local pid=$! i
  for i in $(seq 1 150); do
    grep -q "analyze .*\.jpg" "$log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/desktop.out" >&2; fail "$2: o desktop terminou sozinho"; }
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  grep -q "analyze .*\.jpg" "$log" 2>/dev/null || { cat "$work/desktop.out" >&2; fail "$2: o desktop não analisou o arquivo"; }
  if grep -qi "qml.*error\|is not a type\|module .* is not installed" "$work/desktop.out"; then
    cat "$work/desktop.out" >&2
    fail "$2: erro de QML"
  fi
}

# No path of the checkout or of the build inside what is installed.
check_no_build_paths() {
  local root="$1"
  local found
  found="$(find "$root" -type f \( -perm -u+x -o -name '*.so' \) -exec strings {} + | grep -F -e "$src" -e "$build" | head -3 || true)"
  [ -z "$found" ] || fail "caminho do código-fonte no programa instalado: $found"
  if grep -rlF -e "$src" -e "$build" "$root" >/dev/null 2>&1; then fail "caminho do código-fonte em $(grep -rlF -e "$src" -e "$build" "$root" | head -1)"; fi
}

step "cmake --install num prefixo que depois é movido"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mv "$work/prefix" "$work/moved"
check_no_build_paths "$work/moved"
check_program "$work/moved/bin/skarvelin" prefix
check_desktop "$work/moved/bin/skarvelin" prefix

if ! command -v dpkg-deb >/dev/null || ! command -v cpack >/dev/null; then
  echo "dpkg-deb ou cpack ausente: pacote não testado"
  exit 0
fi

step "pacote Debian"
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb="$(ls "$work"/package/*.deb)"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Recommends\): /  \1: /p'
depends="$(dpkg-deb --field "$deb" Depends)"
for needed in libimage-exiftool-perl libarchive-zip-perl libqt6quick6 libqpdf29 libtag1v5 qml6-module-qtquick-controls xdg-utils; do
  case "$depends" in *"$needed"*) ;; *) fail "Depends sem $needed" ;; esac
done
if command -v lintian >/dev/null; then
  step "lintian"
  lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian encontrou erros"
fi
dpkg-deb -x "$deb" "$work/root"
check_no_build_paths "$work/root"
[ "$(readlink "$work/root/usr/share/skarvelin/exiftool_complete/exiftool")" = "../../../bin/exiftool" ] ||
  fail "o vínculo do ExifTool não é relativo"
# In the scratch root, the ExifTool that the dependency installs in /usr/bin.
mkdir -p "$work/root/usr/bin"
ln -s "$(command -v exiftool)" "$work/root/usr/bin/exiftool"
check_program "$work/root/usr/bin/skarvelin" deb
check_desktop "$work/root/usr/bin/skarvelin" deb
echo "pacote: $(basename "$deb")"
