#!/usr/bin/env bash
# Runs the whole test suite against a throwaway PostgreSQL server, which is stopped even when tests fail.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
pgdir=$(mktemp -d /tmp/tollhaven-pg.XXXXXX)
rmdir "$pgdir"
trap '"$here/pg-test-server.sh" stop "$pgdir" || true' EXIT
"$here/pg-test-server.sh" start "$pgdir"
# shellcheck disable=SC1091
source "$pgdir/env"
export TOLLHAVEN_TEST_PG
# The throwaway server offers no GSS encryption; asking for it loads and unloads Kerberos plugins, whose
# thread-local storage the leak checker then trips over at exit.
export PGGSSENCMODE=disable
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
