#!/usr/bin/env bash
# Hostile inputs through the built program: each is refused with the
# Portuguese message of its kind or cleaned, never crashes, leaves the
# original as it was and nothing behind, and stays within a time bound and
# a memory bound (the peak resident set of the program or its largest child,
# measured by /usr/bin/time -v). A file that an XML entity points to never
# shows up. The table printed gives, for analyze and clean, the exit status,
# and the larger of their times and peaks.
#   tests/hostile/run.sh BUILD_DIR [--slow]
set -uo pipefail

build="$(cd "$1" && pwd)"
slow="${2:-}"
program="$build/skarvelin"
# Guards against a hang or a runaway, far above what any case takes (the
# table's figures are what to compare with the targets); a sanitizer build
# sets a larger memory guard (HOSTILE_MAX_MIB), its shadow memory included.
max_seconds=120
max_mib="${HOSTILE_MAX_MIB:-256}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
secret="$work/segredo.txt"
token="TOKEN-$(head -c 8 /dev/urandom | od -An -tx1 | tr -d ' \n')"
echo "$token" >"$secret"

[ -x /usr/bin/time ] || { echo "FALHOU: /usr/bin/time ausente (pacote time)" >&2; exit 1; }
failures=0
fail() { echo "FALHOU: $1: $2" >&2; failures=$((failures + 1)); }

# KiB a file takes on the disk (whatever its name holds: a line feed too).
kib_on_disk() { stat -c '%b %B' -- "$1" | awk '{ print int($1 * $2 / 1024) }'; }

# Runs the program under the bounds; sets status, seconds, mib, out, err.
measured() {
  local log="$work/time.log"
  timeout --kill-after=5 "$max_seconds" /usr/bin/time -v -o "$log" "$program" "$@" >"$work/out" 2>"$work/err"
  status=$?
  seconds="$(sed -n 's/.*Elapsed (wall clock) time.*: //p' "$log" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.1f", s }')"
  local kib
  kib="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")"
  mib=$(( ${kib:-0} / 1024 ))
}

printf '%-28s %-8s %7s %6s %7s  %s\n' "entrada" "esperado" "status" "s" "MiB" "mensagem"
"$build/tests/make_hostile" "$work/inputs" "$secret" $slow >"$work/list" || { echo "FALHOU: gerador" >&2; exit 1; }
while IFS= read -r -d '' expected && IFS= read -r -d '' message && IFS= read -r -d '' file; do
  folder="$(dirname "$file")"
  label="$(basename "$file" | tr -c '[:print:]' '?' | cut -c1-28)"
  before="$(sha256sum <"$file")"
  measured analyze "$file"
  analyze_status=$status analyze_seconds=$seconds analyze_mib=$mib
  cat "$work/out" "$work/err" >"$work/seen"
  measured clean "$file"
  seconds="$(awk -v a="$analyze_seconds" -v b="$seconds" 'BEGIN { print (a > b ? a : b) }')"
  [ "$analyze_mib" -le "$mib" ] || mib=$analyze_mib
  said="$(cat "$work/out" "$work/err")"
  printf '%-28s %-8s %3s/%-3s %6s %7s  %s\n' "$label" "$expected" "$analyze_status" "$status" "$seconds" "$mib" \
    "$(printf '%s' "$said" | head -1 | cut -c1-70)"
  cat "$work/out" "$work/err" >>"$work/seen"
  [ "$(sha256sum <"$file")" = "$before" ] || fail "$label" "o original mudou"
  case "$said" in
    *"$message"*) ;;
    *) fail "$label" "a mensagem não diz \"$message\": $(printf '%s' "$said" | head -c 300)" ;;
  esac
  outputs=$(( $(find "$folder" -mindepth 1 -maxdepth 1 -printf . | wc -c) - 1 ))
  for s in "$analyze_status" "$status"; do
    case "$s" in
      0 | 2) ;;
      124 | 137) fail "$label" "passou de ${max_seconds} s" ;;
      *) fail "$label" "status $s: $(head -c 300 "$work/err")" ;;
    esac
  done
  [ "$mib" -le "$max_mib" ] || fail "$label" "${mib} MiB de memória (limite ${max_mib})"
  if grep -q "Ocorreu um erro inesperado" "$work/seen"; then fail "$label" "erro inesperado"; fi
  if [ "$status" -eq 2 ] && [ ! -s "$work/err" ]; then fail "$label" "recusado sem mensagem"; fi
  case "$expected" in
    refused)
      [ "$status" -eq 2 ] || fail "$label" "não foi recusado (status $status)"
      # What the cleaning refuses the analysis does not read as if whole.
      [ "$analyze_status" -eq 2 ] || fail "$label" "a análise leu o que a limpeza recusa"
      [ "$outputs" -eq 0 ] || fail "$label" "recusado, mas deixou uma cópia" ;;
    cleaned)
      [ "$status" -eq 0 ] || fail "$label" "não foi limpo: $(head -c 300 "$work/err")"
      [ "$outputs" -eq 1 ] || fail "$label" "$outputs cópias ao lado do original"
      # The copy takes on the disk about what the original takes (a sparse
      # file stays sparse).
      copy="$(find "$folder" -mindepth 1 -maxdepth 1 ! -samefile "$file" -print0 -quit | tr -d '\0')"
      if [ -n "$copy" ] && [ "$(kib_on_disk "$copy")" -gt $(( $(kib_on_disk "$file") + 1024 )) ]; then
        fail "$label" "a cópia ocupa $(kib_on_disk "$copy") KiB no disco"
      fi ;;
    bounded)
      if [ "$status" -ne 0 ] && [ "$outputs" -ne 0 ]; then fail "$label" "falhou, mas deixou uma cópia"; fi ;;
  esac
  if grep -rqa "$token" "$work/seen" "$folder"; then fail "$label" "o conteúdo do arquivo da entidade apareceu"; fi
  if [ -n "$(ls -A "$TMPDIR")" ]; then fail "$label" "área de trabalho deixada em $TMPDIR"; rm -rf "${TMPDIR:?}"/*; fi
done <"$work/list"

[ "$failures" -eq 0 ] || { echo "$failures falha(s)" >&2; exit 1; }
echo "todas as entradas hostis recusadas ou limpas dentro dos limites"
