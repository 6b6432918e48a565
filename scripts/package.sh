#!/usr/bin/env bash
# Installs what is missing, builds a release in build-package/ and makes the Debian package
# flyby_<version>_amd64.deb there (in package/), then checks it with lintian and its desktop
# entry and metainfo with their validators. Prints the package's path at the end.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

DIR="$ROOT/build-package"
configure_and_build "$DIR" -DCMAKE_BUILD_TYPE=Release -DFLYBY_GUI=ON -DFLYBY_TESTS=OFF \
    -DFLYBY_BENCH=OFF
(cd "$DIR" && cpack -G DEB >/dev/null)
DEB=$(ls "$DIR"/package/flyby_*_amd64.deb)

echo "== lintian"
lintian --fail-on error "$DEB"
echo "== desktop entry and metainfo"
desktop-file-validate "$DIR"/packaging/*.desktop
# Without the network: the screenshot's address is checked once the project is published.
appstreamcli validate --no-net "$DIR"/packaging/*.metainfo.xml
echo "$DEB"
