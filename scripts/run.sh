#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}"
configure_and_build "$ROOT/build" -DCMAKE_BUILD_TYPE=Release -DFLYBY_TESTS=OFF -DFLYBY_BENCH=OFF
exec "$ROOT/build/flyby" "$@"
