# Shared by the run and test commands: package installation and the build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The compiler cache stores paths relative to the clone, so the build folders of one clone and
# other clones of the project on the same machine share what they compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"

BUILD_PACKAGES=(cmake g++ make pkg-config freeglut3-dev libglew-dev libglu1-mesa-dev
    libgl1-mesa-dri libx11-dev libxft-dev libxtst-dev fonts-dejavu-core zlib1g-dev libpng-dev
    libgtest-dev libgmock-dev libbenchmark-dev libgif-dev ccache)
# Building the Debian package and checking it.
PACKAGE_PACKAGES=(dpkg-dev lintian desktop-file-utils appstream)
TEST_PACKAGES=(xvfb xauth xdotool x11-apps x11-utils clang libclang-rt-14-dev python3
    "${PACKAGE_PACKAGES[@]}")

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs whichever of the given packages are missing (nothing happens when all are there).
ensure_packages() {
    local missing=()
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    fi
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}
