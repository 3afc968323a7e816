#!/usr/bin/env bash
# Fills generated templates with parse and with GNU envsubst, the two in turn, and prints the best wall time of
# each, the median of the ratios parse / envsubst of the pairs, and parse's peak memory. Four kinds of 20 MB
# template: many short lines with one tag each, or long lines with many tags each; the keys taken from the
# configuration, or from the environment (option e). envsubst always reads the environment. The short-line
# configuration template is filled a second time at a quarter of its size, so that the two peaks show whether
# memory grows with the template. A fifth, of 32 MB, has one environment tag with its option on each line and
# short key names (K0 to K999), so that finding the value is a large share of each tag's cost. A sixth is the
# 20 MB of tags on one line, as a template holding a picture or a minified page has it.
#   run.sh PARSE_BINARY [WORK_FOLDER]
set -euo pipefail
parse=${1:?usage: run.sh PARSE_BINARY [WORK_FOLDER]}
work=${2:-$(mktemp -d)}
keep=${2:+1}
mkdir -p "$work"
command -v envsubst >/dev/null || { echo "envsubst not found (package gettext-base)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not found (package time)" >&2; exit 1; }

keys=1000
runs=${BENCH_RUNS:-5}

# Configuration: one bare key per line. The same names go into the environment for envsubst and option e.
awk -v n=$keys 'BEGIN { for (i = 0; i < n; i++) printf "BENCH_KEY_%04d=value_number_%04d_of_the_set\n", i, i }' \
    >"$work/config.ini"
set -a
# shellcheck disable=SC1091
. "$work/config.ini"
set +a

# template NAME TAGS TAGS_PER_LINE OPTION: NAME.txt for parse, NAME.env.txt for envsubst. 40 bytes per tag and
# no other "$" anywhere.
template() {
    awk -v n="$2" -v per="$3" -v k=$keys -v opt="$4" 'BEGIN {
        srand(7);
        for (i = 0; i < n; i++) {
            printf "text %06d ${BENCH_KEY_%04d%s} filler ab", i % 1000000, int(rand() * k), opt;
            if (i % per == per - 1) printf "\n"; else printf " ";
        }
    }' >"$work/$1.txt"
    if [ -n "$4" ]; then sed "s/$4}/}/g" "$work/$1.txt" >"$work/$1.env.txt"; else ln -sf "$1.txt" "$work/$1.env.txt"; fi
}

# 500,000 lines of one "${Kn:e}" tag each, 67 bytes a line on average; the copy for envsubst without the option.
short_key_template() {
    awk -v k=$keys 'BEGIN {
        srand(7);
        for (i = 0; i < 500000; i++)
            printf "text %06d some filler words here ${K%d:e} more filler to end ab\n", i, int(rand() * k);
    }' >"$work/$1.txt"
    sed 's/:e}/}/g' "$work/$1.txt" >"$work/$1.env.txt"
}

best() { sort -n | head -n 1; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { local t0 t1; t0=$(date +%s.%N); "$@"; t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'; }
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

status=0
measure() {
    local name=$1 parse_times=() env_times=() ratios=() p e
    for _ in $(seq 1 "$runs"); do
        p=$(seconds "$parse" "$work/$name.txt" "$work/config.ini" "$work/$name.out")
        e=$(seconds sh -c 'envsubst <"$0" >"$1"' "$work/$name.env.txt" "$work/$name.envsubst")
        parse_times+=("$p")
        env_times+=("$e")
        ratios+=("$(awk -v a="$p" -v b="$e" 'BEGIN { printf "%.3f", a / b }')")
    done
    local kib
    kib=$(peak "$parse" "$work/$name.txt" "$work/config.ini" "$work/$name.out")
    # Same substitutions; parse ends its lines with CR LF.
    local same=yes
    tr -d '\r' <"$work/$name.out" | cmp -s - "$work/$name.envsubst" || { same=NO; status=1; }
    printf '%-14s %9d bytes  parse %.3f s  envsubst %.3f s  ratio %.2f  parse peak %6d KiB  same output: %s\n' \
        "$name" "$(stat -c %s "$work/$name.txt")" "$(printf '%s\n' "${parse_times[@]}" | best)" \
        "$(printf '%s\n' "${env_times[@]}" | best)" "$(printf '%s\n' "${ratios[@]}" | median)" "$kib" "$same"
}

echo "best of $runs runs (ratio: the median of the runs' parse / envsubst), $keys keys"
template short-config 500000 1 ""
template short-env 500000 1 ":e"
template long-config 500000 100 ""
template long-env 500000 100 ":e"
template short-quarter 125000 1 ""
template one-line 500000 500000 ""
short_key_template short-key-env
for name in short-config short-env long-config long-env short-quarter one-line; do
    measure "$name"
done
# The short keys, and only they, in the environment of both.
(
    while IFS= read -r line; do unset "${line%%=*}"; done <"$work/config.ini"
    for ((i = 0; i < keys; i++)); do export "K$i=value_number_$(printf %04d $i)_of_the_set"; done
    measure short-key-env
    exit $status
) || status=1
[ -n "$keep" ] || rm -rf "$work"
exit $status
