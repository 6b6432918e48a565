#!/bin/bash
# Regenerates src/screen/font_data.cpp, the built-in glyph tables, from the console fonts of
# Debian's console-data package (made with console-data 2:1.12-9):
#   - 8 x 16: default8x16, the VGA font in code page 437 order;
#   - 8 x 8: cp865-8x8, which is code page 437 except for 0x9B, 0x9D and 0xAF (o slash, O slash
#     and currency sign in code page 865); the code page 437 glyphs of those codes (cent, yen,
#     right guillemet) are taken from cp850-8x8, where they sit at 0xBD, 0xBE and 0xAF.
# The 8 x 14 font is not stored: it is rows 1-14 of the 8 x 16 glyphs.
#
#   scripts/make-font-tables.sh           rewrite src/screen/font_data.cpp
#   scripts/make-font-tables.sh --check   compare instead; exit 1 when the committed file differs
#   scripts/make-font-tables.sh --sheets DIR   also draw PNG sheets of the committed tables
#
# BUILD_DIR (default build-font-tables) is the CMake build directory used for the tools.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-font-tables}
fonts=/usr/share/consolefonts
target=$root/src/screen/font_data.cpp

mode=write
sheets=
while [ $# -gt 0 ]; do
    case $1 in
        --check) mode=check ;;
        --sheets) sheets=${2:?--sheets needs a directory}; shift ;;
        *) echo "usage: $0 [--check] [--sheets DIR]" >&2; exit 2 ;;
    esac
    shift
done

for f in default8x16.psf.gz cp865-8x8.psf.gz cp850-8x8.psf.gz; do
    if [ ! -e "$fonts/$f" ]; then
        echo "$fonts/$f is missing: apt-get install console-data" >&2
        exit 2
    fi
done

if [ -e "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" >/dev/null  # keep the options the directory was made with
else
    cmake -S "$root" -B "$build" -DFLYBY_GUI=OFF -DFLYBY_BENCH=OFF -DFLYBY_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target make-font-tables -j2 >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/make-font-tables" "$out" "$fonts/default8x16.psf.gz" "$fonts/cp865-8x8.psf.gz" \
    "$fonts/cp850-8x8.psf.gz" 0xBD:0x9B 0xBE:0x9D 0xAF:0xAF

if [ "$mode" = check ]; then
    if cmp -s "$out" "$target"; then
        echo "font_data.cpp matches the console fonts"
    else
        echo "font_data.cpp differs from what the console fonts give" >&2
        exit 1
    fi
else
    cp "$out" "$target"
    echo "wrote $target"
fi

if [ -n "$sheets" ]; then
    mkdir -p "$sheets"
    cmake --build "$build" --target draw-font-sheets -j2 >/dev/null  # with the new tables
    "$build/draw-font-sheets" "$sheets"
fi
