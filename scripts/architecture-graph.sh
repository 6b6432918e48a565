#!/usr/bin/env bash
# Puts the dependency picture of the layers, as the build declares them, into
# docs/architecture.md between its two marker lines. With --check it changes nothing and fails
# when the page's picture differs from the build's (the test suite runs it so).
#
#   scripts/architecture-graph.sh [--check] [BUILD_DIR]
#
# BUILD_DIR is a build tree configured with FLYBY_GUI=ON; configuring writes the picture to
# BUILD_DIR/architecture-graph.md. Without it the script configures build-graph/ itself.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
build=${1:-}
if [ -z "$build" ]; then
    build=$ROOT/build-graph
    cmake -S "$ROOT" -B "$build" -DFLYBY_GUI=ON -DFLYBY_TESTS=OFF -DFLYBY_BENCH=OFF >/dev/null
fi
graph=$build/architecture-graph.md
page=$ROOT/docs/architecture.md
begin='<!-- begin dependency picture: written by scripts/architecture-graph.sh from the build -->'
end='<!-- end dependency picture -->'
[ -f "$graph" ] || { echo "no $graph: configure $build first" >&2; exit 2; }
grep -qxF "$begin" "$page" && grep -qxF "$end" "$page" ||
    { echo "$page lacks the marker lines" >&2; exit 2; }

updated=$(mktemp)
trap 'rm -f "$updated"' EXIT
awk -v begin="$begin" -v end="$end" -v graph="$graph" '
    $0 == begin { print; while ((getline line < graph) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip { print }
' "$page" >"$updated"

if [ $check -eq 1 ]; then
    if ! diff -u "$page" "$updated"; then
        echo "docs/architecture.md: the dependency picture differs from the build;" \
            "run scripts/architecture-graph.sh" >&2
        exit 1
    fi
    echo "docs/architecture.md: dependency picture matches the build"
else
    cp "$updated" "$page"
fi
