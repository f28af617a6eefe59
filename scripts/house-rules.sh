#!/usr/bin/env bash
# The rules the compiler does not check, over the sources as they are in the tree. Prints every
# offending line and exits 1 when a rule is broken. scripts/test.sh runs it before building.
set -uo pipefail
cd "$(dirname "$0")/.."
broken=0
fail() {
    echo "$1" >&2
    broken=1
}
sources=(app cli inventory reports scan store toolkit ui tests bench)

# Connections use pointer-to-member syntax only.
grep -rnE '\b(SIGNAL|SLOT)\(' --include='*.cpp' --include='*.h' "${sources[@]}" &&
    fail "string-based connections found"

# Arrows point down only: each layer includes its own headers and those of the layers below it.
declare -A below=(
    [store]=""
    [scan]=""
    [inventory]="scan store"
    [reports]="inventory scan store"
    [cli]="reports inventory scan store"
    [toolkit]="store"
    [ui]="toolkit reports inventory scan store"
    [app]="ui toolkit cli reports inventory scan store"
)
for layer in "${!below[@]}"; do
    allowed="$layer ${below[$layer]}"
    for other in "${!below[@]}"; do
        [[ " $allowed " == *" $other "* ]] && continue
        grep -rnE "#include \"$other/" --include='*.cpp' --include='*.h' "$layer" &&
            fail "$layer/ includes $other/, which is not below it"
    done
done

# The windows and the application hold no SQL and no transaction: they call inventory/.
grep -rnE '"[^"]*\b(SELECT|INSERT INTO|UPDATE [A-Za-z]+ SET|DELETE FROM|BEGIN|COMMIT|ROLLBACK)\b' \
    --include='*.cpp' --include='*.h' ui app &&
    fail "SQL text in ui/ or app/"

# Only the store knows which backend it speaks to.
grep -rnE 'sqlite3|libpq-fe\.h|\bPQ[a-z]+\(' --include='*.cpp' --include='*.h' app cli inventory reports scan toolkit ui &&
    fail "a backend's own API outside store/"

# The tree keeps the format .clang-format gives it.
if command -v clang-format >/dev/null; then
    find app cli inventory reports scan store toolkit ui tests bench -name '*.cpp' -o -name '*.h' |
        xargs clang-format --dry-run --Werror 2>&1 | grep -m 20 'error:' && fail "not formatted: run clang-format -i on the files named"
else
    fail "clang-format is not installed (scripts/deps.sh --test-builds installs it)"
fi

exit "$broken"
