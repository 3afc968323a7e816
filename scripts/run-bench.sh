#!/usr/bin/env bash
# Runs every benchmark binary of a release build.
set -euo pipefail
build=${1:-build-release}
found=0
for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    found=1
    echo "== $b"
    "$b"
done
[ $found -eq 1 ] || echo "No benchmarks built yet."
