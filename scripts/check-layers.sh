#!/usr/bin/env bash
# Fails when a library includes a header of a library above it (or beside it, for exam and osce, which share a
# rank), or when a library's CMake target links one; run by `make test`.
# The order is DESIGN.md's Layout: util → data → richtext → model → shell → document → bankui →
# {exam, osce} → exchange → app. parse/ is the template tool: it includes none of the others and none includes it.
# The tests of a library (tests/<folder>) keep to the same order as their library.
set -euo pipefail
cd "$(dirname "$0")/.."

# rank folder target; the lowest first.
layers='0 util th_util
1 data th_data
2 richtext th_richtext
3 model th_model
4 shell th_shell
5 document th_document
6 bankui th_bankui
7 exam th_exam
7 osce th_osce
8 exchange th_exchange
9 app th_app
99 parse parse_core'

# Families inside a library: "<path prefix> <rank>" (a family uses none beside it and none above it; the library's
# own top files, rank 9, stand above its families, and the shared piece at rank 0 below them), or
# "<path prefix> entry <header>" for a family the rest of the program reaches through one header only. Tests may
# use every family of the library they test.
families='exchange/ImportSupport. 0
exchange/qti/ 1
exchange/office/ 1
exchange/delivery/ 1
exchange/statistics/ 2
exchange/ 9
bankui/editor/ entry bankui/editor/QuestionEdit.h'

folders=(util data richtext document model shell bankui exam osce exchange app parse)
test_folders=()
for f in util data richtext model shell document bankui exam osce exchange app parse; do
    [ -d "tests/$f" ] && test_folders+=("tests/$f")
done

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files -co --exclude-standard -- "${folders[@]}" "${test_folders[@]}" |
        grep -E '\.(cpp|h)$')
    mapfile -t cmakes < <(git ls-files -co --exclude-standard -- "${folders[@]}" | grep -E '(^|/)CMakeLists\.txt$')
else
    mapfile -t sources < <(find "${folders[@]}" "${test_folders[@]}" \( -name '*.cpp' -o -name '*.h' \) \
        2>/dev/null)
    mapfile -t cmakes < <(find "${folders[@]}" -name CMakeLists.txt 2>/dev/null)
fi
existing=()
for f in "${sources[@]}"; do [ -f "$f" ] && existing+=("$f"); done

# One "<file>:<line>:<text>" per include, read by one awk program that knows the layers.
status=0
{
    grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${existing[@]}" /dev/null | sed 's/^/I:/' || true
    for f in "${cmakes[@]}"; do
        [ -f "$f" ] || continue
        # Comments are not links.
        sed 's/#.*//' "$f" | grep -noE '\b(th_[a-z_]+|parse_core)\b' | sed "s|^|C:$f:|" || true
    done
} | awk -v layers="$layers" -v families="$families" '
    BEGIN {
        n = split(layers, rows, "\n")
        for (i = 1; i <= n; i++) {
            split(rows[i], cols, " ")
            rank[cols[2]] = cols[1] + 0
            folder_of[cols[3]] = cols[2]
        }
        n = split(families, rows, "\n")
        for (i = 1; i <= n; i++) {
            split(rows[i], cols, " ")
            if (cols[2] == "entry")
                entry_of[cols[1]] = cols[3]
            else
                family_rank[cols[1]] = cols[2] + 0
        }
        bad = 0
    }
    # The ranked family a library file belongs to (its longest prefix among them), "" for none.
    function family_of(path,   f, best) {
        best = ""
        for (f in family_rank)
            if (index(path, f) == 1 && length(f) > length(best))
                best = f
        return best
    }
    # Why a library file <file> may not include <inc> of its own library, or "" when it may.
    function family_forbidden(file, inc,   f, from, to) {
        for (f in entry_of)
            if (index(inc, f) == 1 && index(file, f) != 1 && inc != entry_of[f])
                return f " is reached through " entry_of[f] " only"
        from = family_of(file)
        to = family_of(inc)
        if (from == "" || to == "" || from == to)
            return ""
        if (family_rank[to] > family_rank[from])
            return to " stands above " from
        if (family_rank[to] == family_rank[from])
            return to " stands beside " from "; they share only what the library keeps below them"
        return ""
    }
    # The layer of a path: its longest leading folder among the layers, "" for none.
    function layer_of(path,   f, best) {
        best = ""
        for (f in rank)
            if (index(path, f "/") == 1 && length(f) > length(best))
                best = f
        return best
    }
    # The layer a source file belongs to; a test belongs to the layer of the library it tests.
    function owner(file,   rest) {
        if (index(file, "tests/") == 1) {
            rest = substr(file, 7)
            return layer_of(rest)
        }
        return layer_of(file)
    }
    # Why <from> may not use <to>, or "" when it may.
    function forbidden(from, to) {
        if (from == "" || to == "" || from == to)
            return ""
        if (from == "parse" || to == "parse")
            return "the template tool shares no code with the program"
        if (rank[to] > rank[from])
            return to " stands above " from
        if (rank[to] == rank[from])
            return to " stands beside " from "; they meet through the interface bankui owns"
        return ""
    }
    function report(where, what, why) {
        printf "%s: %s (%s)\n", where, what, why
        bad = 1
    }
    /^I:/ {
        line = substr($0, 3)
        match(line, /^[^:]*:[0-9]+:/)
        where = substr(line, 1, RLENGTH - 1)
        file = substr(where, 1, index(where, ":") - 1)
        text = substr(line, RLENGTH + 1)
        match(text, /"[^"]*"/)
        inc = substr(text, RSTART + 1, RLENGTH - 2)
        from = owner(file)
        if (index(inc, "../") == 1 || index(inc, "./") == 1) {
            report(where, "#include \"" inc "\"", "includes name their folder from the project root")
            next
        }
        if (index(inc, "tests/") == 1 && index(file, "tests/") != 1) {
            report(where, "#include \"" inc "\"", "a library never includes a test")
            next
        }
        why = forbidden(from, layer_of(inc))
        if (why == "" && index(file, "tests/") != 1)
            why = family_forbidden(file, inc)
        if (why != "")
            report(where, "#include \"" inc "\"", why)
        next
    }
    /^C:/ {
        line = substr($0, 3)
        match(line, /^[^:]*:[0-9]+:/)
        where = substr(line, 1, RLENGTH - 1)
        file = substr(where, 1, index(where, ":") - 1)
        target = substr(line, RLENGTH + 1)
        from = layer_of(file)
        if (target ~ /^th_test_/) {
            report(where, "links " target, "a library never links a test library")
            next
        }
        if (!(target in folder_of))
            next
        why = forbidden(from, folder_of[target])
        if (why != "")
            report(where, "links " target, why)
        next
    }
    END { exit bad }
' || status=$?

if [ "$status" -ne 0 ]; then
    echo "check-layers: a library reaches above its layer (see DESIGN.md, Layout)" >&2
fi
exit "$status"
