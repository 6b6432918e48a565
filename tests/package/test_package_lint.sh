#!/usr/bin/env bash
# The package as Debian's checker sees it (no error), and its desktop entry and AppStream
# metainfo as their validators do (the metainfo without network access: the screenshot's
# address can only be reached once the project is published).
#   test_package_lint.sh PACKAGE.deb DESKTOP_FILE METAINFO_FILE
set -uo pipefail
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
DEB="$1"
DESKTOP="$2"
METAINFO="$3"
[ -f "$DEB" ] || fail "no package $DEB"

lintian --info --fail-on error "$DEB" || fail "lintian reports errors on $DEB"
desktop-file-validate "$DESKTOP" || fail "desktop-file-validate rejects $DESKTOP"
appstreamcli validate --no-net "$METAINFO" || fail "appstreamcli rejects $METAINFO"

# What the package must hold, wherever CPack puts things.
contents=$(dpkg-deb -c "$DEB" | awk '{ print $6 }')
for path in ./usr/bin/flyby ./usr/bin/flyby-headless \
    "./usr/share/applications/$(basename "$DESKTOP")" "./usr/share/metainfo/$(basename "$METAINFO")" \
    ./usr/share/man/man1/flyby.1.gz ./usr/share/man/man1/flyby-headless.1.gz \
    ./usr/share/doc/flyby/copyright; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
icons=$(grep -c '^\./usr/share/icons/hicolor/[0-9]*x[0-9]*/apps/.*\.png$' <<<"$contents")
[ "$icons" -ge 4 ] || fail "the package holds $icons hicolor icons, expected several sizes"
# The dependencies were worked out from the programs: the libraries they link are there.
depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libc6 libgif7 libpng16-16 libx11-6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
echo "PASS"
