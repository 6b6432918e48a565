#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}"
# build/ is this command's own folder (the test command builds elsewhere); every setting is named,
# so a folder configured differently before is brought back to these.
configure_and_build "$ROOT/build" -DCMAKE_BUILD_TYPE=Release -DFLYBY_WERROR=OFF -DFLYBY_SANITIZE= \
    -DFLYBY_GUI=ON -DFLYBY_TESTS=OFF -DFLYBY_BENCH=OFF
exec "$ROOT/build/flyby" "$@"
