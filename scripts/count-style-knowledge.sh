#!/bin/bash
# Counts, in the examination half (exam/, osce/, exchange/), the lines that name a question style's enumerator
# (a comparison, a case label or a list of styles) and the casts that reach a style's own classes. Knowledge of a
# style belongs on the style; these are the places that still spell it outside.
#   scripts/count-style-knowledge.sh          totals
#   scripts/count-style-knowledge.sh -v       every counted line
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=(exam osce exchange)
styles='\bqs(None|SingleCA|MultipleCA|MultipleTF|SingleTF|Extended|Essay|ShortEssay|OSCE|PMP)\b'
casts='(dynamic|static)_cast<(const )?T(SCA|MTF|STF|EM|Essay|SWA|OSCE|CustomOSCE)[A-Za-z]* *[*&]'
list() { grep -rnE --include='*.cpp' --include='*.h' "$1" "${dirs[@]}" || true; }
if [[ "${1:-}" == -v ]]; then
    echo "== style comparisons"; list "$styles"
    echo "== casts to style classes"; list "$casts"
fi
echo "style comparisons: $(list "$styles" | wc -l)"
echo "casts to style classes: $(list "$casts" | wc -l)"
