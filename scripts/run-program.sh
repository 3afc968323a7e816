#!/usr/bin/env bash
# Starts the program from a release build.
set -euo pipefail
build=${1:-build-release}
if [ -x "$build/shell/app/tollhaven" ]; then
    exec "$build/shell/app/tollhaven" "${@:2}"
fi
echo "The Tollhaven window is not built yet; what exists so far:"
[ -x "$build/parse/parse" ] && echo "  $build/parse/parse  (the template tool; run it without arguments for its usage)"
echo "Run 'make test' to exercise the libraries."
