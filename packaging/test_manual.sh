#!/usr/bin/env bash
# The manual page and the completions say what --help says: every command
# with its description and synopsis, and every option of every command.
#   packaging/test_manual.sh PROGRAM MANUAL SOURCE_DIR
set -euo pipefail

program="$1"
manual="$2"
completions="$3/packaging/linux/completions"
rendered="$(MANWIDTH=250 man --no-hyphenation --no-justification -l "$manual" 2>/dev/null | col -b)"
[ -n "$rendered" ] || { echo "FALHOU: o manual não foi renderizado" >&2; exit 1; }
warnings="$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$manual" 2>&1 >/dev/null || true)"
[ -z "$warnings" ] || { echo "FALHOU: avisos do groff: $warnings" >&2; exit 1; }

failures=0
missing() { echo "FALHOU: $1 não tem: $2" >&2; failures=$((failures + 1)); }
has() { grep -qF -- "$2" <<<"$1"; }

commands="$("$program" --help | sed -n 's/^uso: .*{\(.*\)}.*/\1/p' | tr ',' ' ')"
[ -n "$commands" ] || { echo "FALHOU: nenhum comando na ajuda" >&2; exit 1; }
for command in $commands; do
  help="$("$program" "$command" --help)"
  synopsis="$(sed -n 's/^uso: //p' <<<"$help")"
  has "$rendered" "$synopsis" || missing "o manual" "$synopsis"
  description="$("$program" --help | sed -n "s/^    $command  *//p")"
  has "$rendered" "$description" || missing "o manual" "$description"
  has "$(cat "$completions/skarvelin.bash")" "$command" || missing "o completar do bash" "$command"
  has "$(cat "$completions/_skarvelin")" "'$command:$description'" || missing "o completar do zsh" "$command:$description"
  for flag in $(grep -oE '(^|[ ,])--?[a-z][a-z-]*' <<<"$(sed -n '/^opções:/,$p' <<<"$help")" | tr -d ' ,' | sort -u); do
    has "$rendered" "$flag" || missing "o manual ($command)" "$flag"
    has "$(sed -n "/^        $command) options=/p" "$completions/skarvelin.bash")" "$flag" ||
      missing "o completar do bash ($command)" "$flag"
    has "$(sed -n "/^  $command)/,/;;/p" "$completions/_skarvelin")" "$flag" || missing "o completar do zsh ($command)" "$flag"
  done
done
for flag in --version --help; do has "$rendered" "$flag" || missing "o manual" "$flag"; done
[ "$failures" -eq 0 ] || exit 1
echo "manual e completar de acordo com --help: $commands"
