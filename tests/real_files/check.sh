#!/usr/bin/env bash
# Runs the built program on real files from public projects' test data, which
# nobody here made: each row of manifest.tsv is taken from the local mirror of
# its repository (brought with the search tool's fetch, under /work/.mirror or
# $SKARVELIN_MIRRORS), checked against its digest, copied into a folder outside
# the repository, analysed and cleaned. One line per file, then a summary.
#   tests/real_files/check.sh [OUT_DIR] [PATTERN]
# Nothing of these files is committed: only the manifest naming them.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mirrors="${SKARVELIN_MIRRORS:-/work/.mirror}"
out="${1:-${TMPDIR:-/tmp}/skarvelin-real-files}"
pattern="${2:-}"
bin="$root/build/skarvelin"
[ -x "$bin" ] || { echo "build/skarvelin não existe: rode ./run.sh --version antes" >&2; exit 2; }
case "$out" in "$root"/*) echo "a pasta de saída deve ficar fora do repositório" >&2; exit 2 ;; esac
mkdir -p "$out/files" "$out/clean"
results="$out/results.tsv"
: >"$results"
while IFS=$'\t' read -r repo commit path sha why; do
  [ -z "$repo" ] || [ "${repo:0:1}" = "#" ] && continue
  [ -n "$pattern" ] && [[ "$repo/$path" != *$pattern* ]] && continue
  git_dir="$mirrors/${repo/\//+}/repo"
  name="${repo/\//_}__${path//\//_}"
  file="$out/files/$name"
  if [ ! -d "$git_dir" ]; then
    printf 'missing\t%s\t%s\tsem espelho de %s\n' "$name" "$why" "$repo" | tee -a "$results"
    continue
  fi
  git -C "$git_dir" show "$commit:$path" >"$file" 2>/dev/null
  if [ "$(sha256sum "$file" | cut -d' ' -f1)" != "$sha" ]; then
    printf 'missing\t%s\t%s\tconteúdo diferente do manifesto\n' "$name" "$why" | tee -a "$results"
    continue
  fi
  copy="$out/clean/$name"
  rm -f "$copy"
  found="$(timeout 60 "$bin" analyze "$file" 2>&1 | grep -m1 -E 'metadados encontrados|\.$')"
  said="$(timeout 120 "$bin" clean "$file" -o "$copy" 2>&1)"
  code=$?
  if [ $code -eq 0 ]; then
    status="$(sed -n 's/.*Verificação pós-limpeza: \([a-z]*\)\..*/\1/p' <<<"$said")"
    detail="$(sed -n 2p <<<"$said" | cut -d. -f1); $(sed -n '4,$p' <<<"$said" | head -5 | tr '\n' ' ')"
    # What keeps a partial copy partial, as the analysis of the copy shows it.
    if [ "$status" = partial ]; then
      detail+="; fica: $(timeout 60 "$bin" analyze "$copy" 2>&1 | sed -n '/^POTENCIALMENTE\|^LOCALIZA/,/^$/p' |
        grep '^  ' | head -2 | cut -c3-140 | tr '\n' ' ')"
    fi
  else
    status="refused"
    detail="$(tr '\n' ' ' <<<"$said")"
  fi
  printf '%s\t%s\t%s\t%s | %s\n' "${status:-?}" "$name" "$why" "$found" "$detail" | tee -a "$results"
done <"$root/tests/real_files/manifest.tsv"

echo
echo "Resumo por extensão (clean / partial / refused / missing):"
awk -F'\t' '{ n = $2; sub(/.*\./, "", n); n = tolower(n); ext[n] = 1; count[n, $1]++; total[$1]++ }
  END {
    for (e in ext) printf "  %-5s %3d %3d %3d %3d\n", e, count[e, "clean"], count[e, "partial"], count[e, "refused"], count[e, "missing"]
    printf "  total %3d %3d %3d %3d\n", total["clean"], total["partial"], total["refused"], total["missing"]
  }' "$results" | sort -k1,1 | awk '$1 != "total" { print; next } { last = $0 } END { print last }'
echo "Resultados em $results; cópias em $out/clean"
