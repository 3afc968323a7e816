#!/usr/bin/env bash
# Fills a generated 20 MB template (500,000 tags over 1,000 keys) with parse and with GNU envsubst
# and prints the best wall time of each.
#   run.sh PARSE_BINARY [WORK_FOLDER]
set -euo pipefail
parse=${1:?usage: run.sh PARSE_BINARY [WORK_FOLDER]}
work=${2:-$(mktemp -d)}
keep=${2:+1}
mkdir -p "$work"
command -v envsubst >/dev/null || { echo "envsubst not found (package gettext-base)" >&2; exit 1; }

keys=1000
tags=500000
runs=${BENCH_RUNS:-3}

# Configuration: one bare key per line. The same names go into the environment for envsubst.
awk -v n=$keys 'BEGIN { for (i = 0; i < n; i++) printf "BENCH_KEY_%04d=value_number_%04d_of_the_set\n", i, i }' \
    >"$work/config.ini"
# Template: 40 bytes per tag, five tags per line, 20 MB in all; no other "$" anywhere.
awk -v n=$tags -v k=$keys 'BEGIN {
    srand(7);
    for (i = 0; i < n; i++) {
        printf "text %06d ${BENCH_KEY_%04d} filler ab", i, int(rand() * k);
        if (i % 5 == 4) printf "\n"; else printf " ";
    }
}' >"$work/template.txt"

echo "template: $(stat -c %s "$work/template.txt") bytes, $tags tags, $keys keys"

# envsubst reads the same keys from the environment.
set -a
# shellcheck disable=SC1091
. "$work/config.ini"
set +a

best() { sort -n | head -n 1; }
seconds() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'; }

parse_times=()
env_times=()
for _ in $(seq 1 "$runs"); do
    parse_times+=("$(seconds "$parse" "$work/template.txt" "$work/config.ini" "$work/parse.out")")
    env_times+=("$(seconds sh -c 'envsubst <"$0" >"$1"' "$work/template.txt" "$work/envsubst.out")")
done

# Same substitutions; parse ends its lines with CR LF.
if tr -d '\r' <"$work/parse.out" | cmp -s - "$work/envsubst.out"; then same=yes; else same=NO; fi

printf 'parse:    %.3f s (best of %d)\n' "$(printf '%s\n' "${parse_times[@]}" | best)" "$runs"
printf 'envsubst: %.3f s (best of %d)\n' "$(printf '%s\n' "${env_times[@]}" | best)" "$runs"
echo "same output: $same"
[ -n "$keep" ] || rm -rf "$work"
[ "$same" = yes ]
