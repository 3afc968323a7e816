#!/usr/bin/env bash
# Fails when a project source file is not in the tree's clang-format style; run by `make test`.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.h')
else
    mapfile -t files < <(find util data richtext model document shell bankui exam osce exchange app parse tests bench \
        \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null)
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
clang-format --dry-run -Werror "${existing[@]}"
