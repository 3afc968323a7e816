#!/usr/bin/env bash
# Runs every benchmark binary of a release build. The school day runs once for each number of workstations in
# SCHOOLDAY_WORKSTATIONS (default 1 10 25 50), each against a server of its own, each teacher pausing about
# SCHOOLDAY_THINK ms before a step (default 1000) and the days started within SCHOOLDAY_STAGGER ms (default 10000);
# both 0 runs every step back to back, every workstation at once.
set -euo pipefail
build=${1:-build-release}
found=0
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    found=1
    if [ "$(basename "$b")" = bench_schoolday ]; then
        for n in ${SCHOOLDAY_WORKSTATIONS:-1 10 25 50}; do
            echo "== $b --workstations=$n"
            "$b" --workstations="$n" --rounds="${SCHOOLDAY_ROUNDS:-3}" --seconds="${SCHOOLDAY_SECONDS:-120}" \
                --think="${SCHOOLDAY_THINK:-1000}" --stagger="${SCHOOLDAY_STAGGER:-10000}"
        done
        continue
    fi
    echo "== $b"
    "$b"
done
[ $found -eq 1 ] || echo "No benchmarks built yet."
