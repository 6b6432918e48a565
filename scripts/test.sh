#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit and end-to-end
# tests, then the unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# concurrency tests under ThreadSanitizer.
#
# Every build here goes to a folder of its own (build-test, build-asan, build-tsan) and names all
# of its settings, so whatever the run command (build/) or an earlier run left behind cannot
# change what is built or tested.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

echo "== build and run all tests"
configure_and_build "$ROOT/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLYBY_WERROR=ON \
    -DFLYBY_SANITIZE= -DFLYBY_TESTS=ON -DFLYBY_BENCH=ON -DFLYBY_GUI=ON
(cd "$ROOT/build-test" && ctest --output-on-failure -j2)

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_and_build "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLYBY_WERROR=OFF \
    -DFLYBY_SANITIZE=address,undefined -DFLYBY_TESTS=ON -DFLYBY_GUI=OFF -DFLYBY_BENCH=OFF
(cd "$ROOT/build-asan" && ctest --output-on-failure -j2 -L unit)

echo "== concurrency tests under ThreadSanitizer"
configure_and_build "$ROOT/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLYBY_WERROR=OFF \
    -DFLYBY_SANITIZE=thread -DFLYBY_TESTS=ON -DFLYBY_GUI=OFF -DFLYBY_BENCH=OFF
(cd "$ROOT/build-tsan" && ctest --output-on-failure -j2 -L unit -R Concurrency)
# The whole program with its four threads: one short pass (mass 30) at four times the speed,
# which draws, prints, scrolls and fills while frames are produced. Any race ends it with 66.
(cd "$ROOT/build-tsan" &&
    TSAN_OPTIONS="halt_on_error=1" ./flyby-headless --keys '30\rn\rx' --speed 4 --timeout 120)
