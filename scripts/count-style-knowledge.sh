#!/bin/bash
# Counts, in every library folder, the places that still spell a question style's knowledge outside the style:
# the lines that compare or switch on a style (a comparison with, or a case label of, a style's enumerator, or a
# list of several styles), the lines that name a style's enumerator at all (also
# defaults and arguments), and the casts that reach a style's own classes.
# The style classes themselves (model/'s question, item, response and statistics classes of each style) and the
# visitors' dispatch are where that knowledge belongs, so they are not counted.
#   scripts/count-style-knowledge.sh          totals
#   scripts/count-style-knowledge.sh -v       every counted line
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=(util data richtext model shell document bankui exam osce exchange app parse bench)
own='^model/((SCA|MTF|STF|EM|Essay|SWA|OSCE)[A-Za-z]*\.(cpp|h)|StatsVisitor\.h|StyleVisitor\.h):'
st='qs(None|SingleCA|MultipleCA|MultipleTF|SingleTF|Extended|Essay|ShortEssay|OSCE|PMP)\b'
styles="\\b$st"
# A style is compared by its enumerator (also as an int), or by its number in a variable named for it.
compares="([=!<>]=|[<>]) *((int|TQuestionStyle)\\( *)?$st|\\b$st\\)? *([=!<>]=|[<>])|case $st|\\b$st.*\\b$st"
compares+="|(^|[^.>A-Za-z_])f?[sS]tyle *([=!]=) *[0-9]+\\b|Style\\(\\) *([=!]=) *[0-9]+\\b"
casts='((dynamic|static|reinterpret|const|qobject)_cast|(dynamic|static)_pointer_cast)<(const )?T(SCA|MTF|STF|EM|Essay|SWA|OSCE|CustomOSCE)[A-Za-z]* *([*&]|>)'
list() { grep -rnE --include='*.cpp' --include='*.h' "$1" "${dirs[@]}" | grep -vE "$own" || true; }
if [[ "${1:-}" == -v ]]; then
    echo "== style comparisons"; list "$compares"
    echo "== lines naming a style"; list "$styles"
    echo "== casts to style classes"; list "$casts"
fi
echo "style comparisons: $(list "$compares" | wc -l)"
echo "lines naming a style: $(list "$styles" | wc -l)"
echo "casts to style classes: $(list "$casts" | wc -l)"
