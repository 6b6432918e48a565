#!/usr/bin/env bash
# Builds a libFuzzer target with clang (AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs it for a given time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET] [-- extra libFuzzer options]
#
# SECONDS defaults to 300, TARGET to field_validation (tests/fuzz/fuzz_TARGET.cpp). The run
# starts from the committed corpus tests/fuzz/corpus/TARGET and writes what it finds to the
# working corpus build-fuzz/corpus/TARGET; a failing input lands in build-fuzz/artifacts/.
# Interesting inputs worth keeping are copied into the committed corpus by hand (a few dozen
# small files), where the unit tests replay them.
#
# A target may add libFuzzer options of its own in tests/fuzz/TARGET.options, one per line
# (they come after the defaults, so they win; e.g. a larger -max_len). FUZZ_BUILD_DIR puts the
# build, the working corpus and the artifacts somewhere else than build-fuzz/, so that two
# targets can be built and run at the same time.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

seconds=${1:-300}
target=${2:-field_validation}
shift $(($# < 2 ? $# : 2))
[ "${1:-}" = "--" ] && shift

if [ ! -f "$ROOT/tests/fuzz/fuzz_$target.cpp" ]; then
    echo "no fuzz target tests/fuzz/fuzz_$target.cpp" >&2
    exit 2
fi

# The runtime's layer libraries, built by clang with the same sanitizers and coverage
# instrumentation; the linker takes from them only what the target calls.
layers=(app present files input graphics screen values core platform)
out=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
echo "== building the runtime libraries in $out/runtime"
cmake -S "$ROOT" -B "$out/runtime" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
    -DFLYBY_SANITIZE=address,undefined -DFLYBY_GUI=OFF -DFLYBY_TESTS=OFF -DFLYBY_BENCH=OFF \
    >/dev/null
cmake --build "$out/runtime" --target "${layers[@]/#/flyby_}" -j2 >/dev/null
archives=()
for layer in "${layers[@]}"; do
    archives+=("$out/runtime/src/$layer/libflyby_$layer.a")
done

mkdir -p "$out/corpus/$target" "$out/artifacts"
binary=$out/fuzz_$target
echo "== building $binary"
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=all -I "$ROOT/src" -I "$ROOT/tests" -o "$binary" \
    "$ROOT/tests/fuzz/fuzz_$target.cpp" "${archives[@]}" \
    $(pkg-config --libs x11 xft xtst freetype2 zlib libpng) -lpthread

options=(-max_len=300 -max_total_time="$seconds" -print_final_stats=1
    -artifact_prefix="$out/artifacts/")
[ -f "$ROOT/tests/fuzz/$target.dict" ] && options+=(-dict="$ROOT/tests/fuzz/$target.dict")
if [ -f "$ROOT/tests/fuzz/$target.options" ]; then
    while read -r option; do
        [ -n "$option" ] && options+=("$option")
    done <"$ROOT/tests/fuzz/$target.options"
fi
echo "== fuzzing $target for $seconds s"
"$binary" "${options[@]}" "$@" "$out/corpus/$target" "$ROOT/tests/fuzz/corpus/$target"
