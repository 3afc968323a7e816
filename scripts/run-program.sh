#!/usr/bin/env bash
# Starts the program from a release build, on the embedded SQLite database unless the data link file says
# otherwise (the file and the database are made on first start).
set -euo pipefail
build=${1:-build-release}
exec "$build/app/tollhaven" "${@:2}"
